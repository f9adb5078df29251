#include "support/seed.h"
#include "data/dberror.h"

#include "data/dmcode.h"
#include "data/password.h"

#include <QHash>

#include <QSqlRecord>

namespace {
QVariantMap fields(const QSqlQuery &q)
{
    QVariantMap out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i), q.value(i));
    return out;
}
} // namespace

qint64 seedCard(const SeedCard &card)
{
    const std::pair<const char *, const QVariant *> columns[]
        = { { "hykh", &card.hykh }, { "klx", &card.klx }, { "xm", &card.xm }, { "sj", &card.sj }, { "cx", &card.cx },
              { "cphm", &card.cphm }, { "zt", &card.zt }, { "xfmm", &card.xfmm }, { "sycs", &card.sycs },
              { "ye", &card.ye }, { "jf", &card.jf }, { "bkrq", &card.bkrq } };
    QStringList names;
    QStringList places;
    Params params;
    for (const auto &[name, value] : columns) {
        if (!value->isValid())
            continue;
        names << QString::fromLatin1(name);
        places << u':' + QString::fromLatin1(name);
        params.insert(QString::fromLatin1(name), *value);
    }
    return Sql::insert(dm().db(),
        QStringLiteral("insert into hyda(") + names.join(u',') + QStringLiteral(") values(") + places.join(u',') + u')',
        params)
        .toLongLong();
}

QVariantMap rowOf(const QString &sql, const Params &params)
{
    QSqlQuery q = dm().exec(sql, params);
    return q.next() ? fields(q) : QVariantMap();
}

QList<QVariantMap> rowsOf(const QString &sql, const Params &params)
{
    QList<QVariantMap> out;
    QSqlQuery q = dm().exec(sql, params);
    while (q.next())
        out << fields(q);
    return out;
}

QString cachedHash(const QString &password)
{
    static QHash<QString, QString> cache;
    if (password.isEmpty())
        return QString();
    if (!cache.contains(password))
        cache.insert(password, Password::hash(password));
    return cache.value(password);
}

QString refusalOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const AppError &e) {
        return e.text();
    }
    return QString();
}
