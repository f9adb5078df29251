/*
 * Creates owner-only scratch files beside a target, each announced first by a marker in a private
 * .unfinished folder next to the database. The marker holds the file's path and is synced before
 * the file exists, so a killed program always leaves a marker that removeLeftovers later reads to
 * delete the file and its SQLite side files. replace or moveTo renames the file over its target
 * and marks it kept; otherwise the destructor deletes it. The destructor deletes the marker in
 * both cases.
 */
#include "core/markedtempfile.h"

#include "data/dberror.h"
#include "data/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kLeftoverTag = QStringLiteral(".carwash-");

QString randomTag()
{
    // The tag takes 8 characters from these 36; sizeof also counts the closing NUL, hence the
    // minus one.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 8; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return tag;
}

QString markerFolder(const QString &database)
{
    return QFileInfo(database).absoluteDir().filePath(QStringLiteral(".unfinished"));
}

// A file that did not exist before, owner-only, holding data.
bool writeNew(const QString &path, const QByteArray &data)
{
    // O_EXCL makes the open fail if the path already exists, so an existing file is never taken
    // over; fsync makes the marker durable before the file it names is made.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data.constData(), size_t(data.size())) == ssize_t(data.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace

MarkedTempFile::MarkedTempFile(const QString &beside, const QString &database)
{
    const QString markers = markerFolder(database);
    if (!makePrivateFolder(markers))
        throw AppError(QStringLiteral("cannot create ") + markers);
    // Up to 16 tags are tried: a marker that cannot be written, or a file name already taken,
    // moves on to a new tag, while any other open failure of the file ends the attempts.
    for (int attempt = 0; attempt < 16 && path_.isEmpty(); ++attempt) {
        const QString tag = randomTag();
        const QString path = beside + kLeftoverTag + tag;
        const QString marker = QDir(markers).filePath(tag + QStringLiteral(".copy"));
        if (!writeNew(marker, QFile::encodeName(path)))
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            QFile::remove(marker);
            if (errno == EEXIST)
                continue;
            break;
        }
        ::close(fd);
        path_ = path;
        marker_ = marker;
    }
    if (path_.isEmpty())
        throw AppError(QStringLiteral("cannot create a file beside ") + beside);
}

MarkedTempFile::~MarkedTempFile()
{
    // After a rename the path names the target, which must stay; the file goes before its marker,
    // so a kill in between still leaves a marker pointing at it.
    if (!kept_)
        removeWithSideFiles(path_);
    QFile::remove(marker_);
}

void MarkedTempFile::replace(const QString &target)
{
    // rename swaps the target in one step on the same file system, so readers see either the old
    // file or the new one.
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0)
        throw AppError(QStringLiteral("cannot replace ") + target);
    kept_ = true;
    syncFolderOf(target);
}

void MarkedTempFile::moveTo(const QString &target)
{
    removeSideFiles(target);
    replace(target);
}

void MarkedTempFile::syncFolderOf(const QString &path)
{
    const int fd
        = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is not synced; the rename has already happened either way.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void MarkedTempFile::removeSideFiles(const QString &db)
{
    for (const char *suffix : { "-wal", "-shm", "-journal" })
        QFile::remove(db + QLatin1String(suffix));
}

void MarkedTempFile::removeWithSideFiles(const QString &db)
{
    removeSideFiles(db);
    QFile::remove(db);
}

void MarkedTempFile::removeLeftovers(const QString &databaseFolder)
{
    const QDir markers(QDir(databaseFolder).filePath(QStringLiteral(".unfinished")));
    for (const QFileInfo &marker : markers.entryInfoList({ QStringLiteral("*.copy") }, QDir::Files | QDir::Hidden)) {
        QFile f(marker.absoluteFilePath());
        // A marker that cannot be read gives an empty path, and then only the marker is deleted.
        const QString path = f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.read(4096)) : QString();
        f.close();
        // Only a name this program makes is removed, whatever a marker says.
        const QString tag = marker.completeBaseName();
        if (!path.isEmpty() && path.endsWith(kLeftoverTag + tag))
            removeWithSideFiles(path);
        QFile::remove(marker.absoluteFilePath());
    }
}
