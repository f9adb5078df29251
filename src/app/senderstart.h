#pragma once

#include <QString>

// Starts the SMS sender for the shop in shopFolder, without waiting for it. Installed (the
// sender's systemd user unit lies in the package's place beside programFolder), the user's systemd
// runs it, once per shop folder; otherwise, or when systemd will not, the shop's own ./SendMSG or
// else the SendMSG in programFolder is started directly.
void startSender(const QString &shopFolder, const QString &programFolder);
