#include "app/senderstart.h"

#include "data/shopfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

void startSender(const QString &shopFolder, const QString &programFolder)
{
    // A shop started from the source folder has none beside its database, so the one built with the
    // program stands in.
    QString sender = QDir(shopFolder).filePath(QStringLiteral("SendMSG"));
    if (!QFileInfo(sender).isFile())
        sender = QDir(programFolder).filePath(QStringLiteral("SendMSG"));
    const auto direct = [sender, shopFolder] { QProcess::startDetached(sender, {}, shopFolder); };
    const QString unit = QDir(programFolder).filePath(QStringLiteral("../lib/systemd/user/carwash-sendmsg@.service"));
    if (!QFileInfo(unit).isFile()) {
        direct();
        return;
    }
    // Without a user session systemctl fails at once; the sender then starts as it always did.
    auto *systemctl = new QProcess(QCoreApplication::instance());
    QObject::connect(
        systemctl, &QProcess::finished, systemctl, [systemctl, direct](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                direct();
            systemctl->deleteLater();
        });
    QObject::connect(systemctl, &QProcess::errorOccurred, systemctl, [systemctl, direct](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        direct();
        systemctl->deleteLater();
    });
    systemctl->start(QStringLiteral("systemctl"),
        { QStringLiteral("--user"), QStringLiteral("--no-block"), QStringLiteral("start"),
            ShopFolder::senderUnit(shopFolder) });
}
