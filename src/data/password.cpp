#include "data/password.h"

#include "data/dberror.h"

#include <sodium.h>

namespace {
void ensureSodium()
{
    static const int rc = sodium_init();
    if (rc < 0)
        throw AppError(QStringLiteral("无法初始化加密库"));
}
} // namespace

QString Password::hash(const QString &plain)
{
    ensureSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw AppError(QStringLiteral("内存不足，无法保存密码"));
    return QString::fromLatin1(out);
}

bool Password::verify(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!stored.startsWith(QLatin1String("$argon2")))
        return false;
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}
