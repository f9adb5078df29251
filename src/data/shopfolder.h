#pragma once

#include <QString>

// The folder that holds a shop's Database/, as the installed program finds it.
namespace ShopFolder {

// The folder for this start: the one given (--shop), else the one used at the last start while it
// is still there, else the user's own data folder. That last one is made owner-only on a first
// start, with its database made as carwash-initdb makes one. Throws AppError when it cannot be made.
QString choose(const QString &given);

// $XDG_DATA_HOME/carwash (~/.local/share/carwash when unset).
QString standard();

// The folder used at the last start; empty when none was.
QString remembered();
void remember(const QString &folder);

// The systemd user unit that runs the sender in that folder (an instance of carwash-sendmsg@).
QString senderUnit(const QString &folder);

} // namespace ShopFolder
