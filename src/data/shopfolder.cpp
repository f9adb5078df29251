#include "data/shopfolder.h"

#include "data/dberror.h"
#include "data/files.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Beside the SMS key, in the folder that stays the user's alone.
QString configFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("carwash"));
}

QString settingsPath() { return QDir(configFolder()).filePath(QStringLiteral("carwash.conf")); }

constexpr auto kFolderKey = "shop/folder";

// systemd's escaping of a path into a unit's instance name (systemd-escape --path).
QString escapedPath(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QByteArray bytes = clean.toUtf8();
    while (bytes.startsWith('/'))
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return QStringLiteral("-");
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':'
            || c == '_' || (c == '.' && i > 0);
        if (c == '/')
            out += u'-';
        else if (plain)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

QString ShopFolder::standard()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("carwash"));
}

QString ShopFolder::remembered()
{
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    return settings.value(QLatin1String(kFolderKey)).toString();
}

void ShopFolder::remember(const QString &folder)
{
    // Every start remembers its folder: the file is written only when the folder changed.
    if (QFileInfo(configFolder()).isDir() && remembered() == folder)
        return;
    // QSettings would make the folder with the umask's mode, and the key's folder must stay private.
    if (!makePrivateFolder(configFolder()))
        return;
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kFolderKey), folder);
}

QString ShopFolder::choose(const QString &given)
{
    if (!given.isEmpty())
        return QDir::cleanPath(QDir(given).absolutePath());
    // A folder since moved or on a drive not plugged in is passed over, not recreated empty.
    const QString last = remembered();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString folder = standard();
    if (!makePrivateFolder(folder))
        throw AppError(QStringLiteral("无法创建目录：") + folder);
    const QDir database(QDir(folder).filePath(QStringLiteral("Database")));
    // A desk of a server shop keeps only server.conf there.
    if (!database.exists(QStringLiteral("data.mdb")) && !database.exists(QStringLiteral("server.conf")))
        Schema::createFile(database.filePath(QStringLiteral("data.mdb")));
    return folder;
}

QString ShopFolder::senderUnit(const QString &folder)
{
    return QStringLiteral("carwash-sendmsg@") + escapedPath(folder) + QStringLiteral(".service");
}
