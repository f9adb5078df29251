/*
 * Seals short texts with libsodium's secretbox under a per-user key file and opens them back. Both
 * seal and open load the key into a Key that wipes itself when it leaves scope. loadKey reads the
 * key file, or creates it once through a temporary file that is then linked into place. A stored
 * value is the prefix followed by base64 of the nonce and then the MAC with the ciphertext. open
 * returns a value without the prefix unchanged. A non-empty g_keyPath replaces the default key
 * location.
 */
#include "data/secret.h"

#include "data/files.h"

#include "data/dberror.h"
#include "data/sodiumapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("sb1:");
QString g_keyPath;

// Wipes the key when it goes out of scope.
struct Key {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    Key() = default;
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    ~Key() { sodium().memzero(bytes, sizeof bytes); }
};

bool readKey(const QByteArray &path, Key &key)
{
    // O_NOFOLLOW makes open fail on a symlink, and that failure throws. Only ENOENT means there is
    // no key yet and returns false.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw AppError(QStringLiteral("无法读取密钥文件：") + QString::fromLocal8Bit(path));
    }
    ssize_t got = 0;
    unsigned char extra;
    // Loops over short reads and stops at end of file or on an error, so a short file leaves got
    // below the key size.
    while (got < ssize_t(sizeof key.bytes)) {
        const ssize_t n = ::read(fd, key.bytes + got, sizeof key.bytes - size_t(got));
        if (n <= 0)
            break;
        got += n;
    }
    // One more byte is read to catch a file longer than the key: a 33-byte file for a 32-byte key
    // counts as damaged.
    const bool longer = ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (got != ssize_t(sizeof key.bytes) || longer)
        throw AppError(QStringLiteral("密钥文件已损坏：") + QString::fromLocal8Bit(path));
    return true;
}

// Reads the key, making it on first use. The new key is written to a private temporary file and
// linked into place, so a second program starting at the same moment reads one whole key.
void loadKey(Key &key)
{
    const QString path = Secret::keyPath();
    const QByteArray native = QFile::encodeName(path);
    if (readKey(native, key))
        return;
    makePrivateFolder(QFileInfo(path).absolutePath());
    QByteArray tmp = native + ".XXXXXX";
    // mkstemp rewrites the XXXXXX in tmp's own buffer, so tmp then names the file it made.
    const int fd = ::mkstemp(tmp.data()); // mode 0600
    if (fd < 0)
        throw AppError(QStringLiteral("无法创建密钥文件：") + path);
    sodium().randombytesBuf(key.bytes, sizeof key.bytes);
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0
        && ::write(fd, key.bytes, sizeof key.bytes) == ssize_t(sizeof key.bytes) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails with EEXIST when the target exists, so a key already in place is never replaced.
    // errno is saved before unlink can change it.
    const bool linked = written && ::link(tmp.constData(), native.constData()) == 0;
    const int linkErrno = errno;
    ::unlink(tmp.constData());
    if (linked)
        return;
    // The program that lost the race reads the winner's key, overwriting its own random bytes in
    // key.
    if (written && linkErrno == EEXIST && readKey(native, key))
        return; // another program made it first
    throw AppError(QStringLiteral("无法创建密钥文件：") + path);
}

} // namespace

QString Secret::keyPath()
{
    if (!g_keyPath.isEmpty())
        return g_keyPath;
    // The generic folder, not the per-application one: the companion program reads the same key.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("carwash/secret.key"));
}

void Secret::setKeyPath(const QString &path) { g_keyPath = path; }

bool Secret::isSealed(const QString &stored) { return stored.startsWith(kPrefix); }

QString Secret::seal(const QString &plain)
{
    if (plain.isEmpty())
        return QStringLiteral(""); // empty text, never NULL
    const SodiumApi &api = sodium();
    Key key;
    loadKey(key);
    QByteArray message = plain.toUtf8();
    // The box holds the nonce followed by the MAC and ciphertext. A 5-byte UTF-8 text gives 24 +
    // 16 + 5 = 45 bytes.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    api.randombytesBuf(nonce, crypto_secretbox_NONCEBYTES);
    api.secretboxEasy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()), nonce, key.bytes);
    // Wipes the UTF-8 copy of the clear text once it has been sealed.
    api.memzero(message.data(), size_t(message.size()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> Secret::open(const QString &stored)
{
    if (stored.isEmpty())
        return QStringLiteral("");
    if (!isSealed(stored))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Bad base64, or a box too short for a nonce and a MAC, gives nothing before the key is even
    // loaded.
    if (!decoded || decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const SodiumApi &api = sodium();
    Key key;
    loadKey(key);
    const QByteArray &box = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype cipherSize = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray message(cipherSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // A nonzero result means the MAC did not match, because the value was altered or sealed with
    // another key.
    if (api.secretboxOpenEasy(reinterpret_cast<unsigned char *>(message.data()),
            nonce + crypto_secretbox_NONCEBYTES, quint64(cipherSize), nonce, key.bytes)
        != 0)
        return std::nullopt;
    QString plain = QString::fromUtf8(message);
    api.memzero(message.data(), size_t(message.size()));
    return plain;
}
