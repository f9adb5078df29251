/*
 * Hashes passwords with libsodium's pwhash string form at its interactive limits and checks typed
 * text against a stored hash.
 */
#include "data/password.h"

#include "data/dberror.h"
#include "data/sodiumapi.h"

QString Password::hash(const QString &plain)
{
    const SodiumApi &api = sodium();
    const QByteArray bytes = plain.toUtf8();
    // crypto_pwhash_STRBYTES holds the whole NUL-terminated hash text.
    char out[crypto_pwhash_STRBYTES];
    if (api.pwhashStr(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw AppError(QStringLiteral("内存不足，无法保存密码"));
    return QString::fromLatin1(out);
}

bool Password::verify(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    // Stored text without the Argon2 prefix never matches and is never passed to libsodium.
    if (!stored.startsWith(QLatin1String("$argon2")))
        return false;
    const SodiumApi &api = sodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return api.pwhashStrVerify(h.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}
