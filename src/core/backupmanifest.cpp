/*
 * Builds, writes and reads backup manifests. of() streams a file through Blake2b in 1 MiB chunks
 * to get its size and 64-byte hash, then adds this build's version and the current time. toText()
 * writes five key=value lines, and parse() accepts only text in exactly that form. Blake2b wraps
 * libsodium's incremental generic hash at its maximum output length.
 */
#include "core/backupmanifest.h"

#include "data/clock.h"
#include "data/dberror.h"
#include "data/sodiumapi.h"

#include <QFile>
#include <QList>

#ifndef CARWASH_VERSION
// Builds that do not define a version still produce a valid manifest line.
#define CARWASH_VERSION "unknown"
#endif

namespace {

const QByteArray kFirstLine = "carwash backup manifest";

} // namespace

Blake2b::Blake2b()
{
    if (sodium().generichashInit(&state_, nullptr, 0, crypto_generichash_BYTES_MAX) != 0)
        throw AppError(QStringLiteral("无法初始化加密库"));
}

void Blake2b::add(const QByteArray &bytes)
{
    sodium().generichashUpdate(
        &state_, reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
}

QByteArray Blake2b::result()
{
    QByteArray out(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    sodium().generichashFinal(&state_, reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()));
    return out;
}

BackupManifest BackupManifest::of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("cannot read ") + path);
    Blake2b hash;
    qint64 size = 0;
    QByteArray chunk;
    // read() returns empty both at the end and on failure, so the error check after the loop keeps
    // a failed read from passing as a short file.
    while (!(chunk = f.read(1 << 20)).isEmpty()) {
        hash.add(chunk);
        size += chunk.size();
    }
    if (f.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("cannot read ") + path);
    return { QStringLiteral(CARWASH_VERSION), DbTime::format(Clock::now()), size, hash.result() };
}

QByteArray BackupManifest::toText() const
{
    return kFirstLine + "\nversion=" + version.toUtf8() + "\ntime=" + time.toUtf8()
        + "\nsize=" + QByteArray::number(size) + "\nblake2b=" + hash.toHex() + '\n';
}

std::optional<BackupManifest> BackupManifest::parse(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    // The trailing newline from toText() makes a sixth, empty piece, so the text must end with
    // exactly one newline.
    if (lines.size() != 6 || lines[0] != kFirstLine || !lines[5].isEmpty())
        return std::nullopt;
    const auto value = [&](int at, const char *key) -> std::optional<QByteArray> {
        const QByteArray prefix = QByteArray(key) + '=';
        if (!lines[at].startsWith(prefix))
            return std::nullopt;
        return lines[at].mid(prefix.size());
    };
    const auto version = value(1, "version");
    const auto time = value(2, "time");
    const auto size = value(3, "size");
    const auto hash = value(4, "blake2b");
    if (!version || !time || !size || !hash)
        return std::nullopt;
    bool ok = false;
    BackupManifest m { QString::fromUtf8(*version), QString::fromUtf8(*time), size->toLongLong(&ok),
        QByteArray::fromHex(*hash) };
    // Re-encoding each value must give back the text, so any other spelling is refused. For
    // example, size "007" parses to 7, but 7 prints as "7", so it is rejected. Uppercase hex is
    // refused the same way.
    if (!ok || QByteArray::number(m.size) != *size || m.hash.size() != crypto_generichash_BYTES_MAX
        || m.hash.toHex() != *hash)
        return std::nullopt;
    return m;
}
