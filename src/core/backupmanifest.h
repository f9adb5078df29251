#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <sodium.h>

// What a backup says about its copy, in a small text file beside it (`<copy>.manifest`): the
// program's version, when it was made, and the copy's size and BLAKE2b-512 hash (what `b2sum`
// prints), so a restore can tell a copy that changed since from the one that was written.
struct BackupManifest {
    QString version;
    QString time;
    qint64 size = 0;
    QByteArray hash; // 64 bytes

    static QString pathFor(const QString &copy) { return copy + QStringLiteral(".manifest"); }

    // The manifest of the file as it is now: its size and hash, this program's version, the time now.
    static BackupManifest of(const QString &path);

    QByteArray toText() const;
    // Nothing when the text is not a whole manifest.
    static std::optional<BackupManifest> parse(const QByteArray &text);
};

// BLAKE2b-512 of bytes fed in pieces.
class Blake2b {
public:
    Blake2b();
    void add(const QByteArray &bytes);
    QByteArray result();

private:
    crypto_generichash_state state_;
};
