/*
 * Helpers that put test rows into the shop database, read them back as column-name maps or text,
 * and make writes fail on purpose. seedCard builds its insert from the set fields only, rowOf,
 * rowsOf and tablesAsText all go through fields() to read rows, and refuseWrites and allowWrites
 * add and drop a trigger that aborts writes on the server or the file engine.
 */
#include "support/seed.h"
#include "support/tempdb.h"
#include "data/dberror.h"

#include "data/dmcode.h"
#include "data/password.h"

#include <QHash>

#include <QSqlRecord>

namespace {
// Copies the current row into a map keyed by column name; because QVariantMap is sorted by key,
// the columns come out in alphabetical order, not select order.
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
    // Unset fields are left out of the column list altogether, so the row gets whatever the table
    // gives an omitted column; e.g. a card with only hykh and sycs set yields insert into
    // hyda(hykh,sycs) values(:hykh,:sycs).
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

QString tablesAsText(std::initializer_list<const char *> tables)
{
    QStringList out;
    for (const char *table : tables)
        for (const QVariantMap &row :
            rowsOf(QStringLiteral("select * from %1 order by id").arg(QLatin1String(table)))) {
            QStringList values;
            // Map order lists each row's columns alphabetically, so two snapshots of the same data
            // give the same text whatever the table's column order.
            for (auto it = row.begin(); it != row.end(); ++it)
                values << it.key() + u'=' + it.value().toString();
            out << QString::fromLatin1(table) + u':' + values.join(u',');
        }
    return out.join(u'\n');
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

void refuseWrites(const QString &name, const QString &timing, const QString &table, const QString &when)
{
    // On the server the trigger calls a plpgsql function that raises; create or replace lets every
    // refusal share that one function. The file engine's trigger aborts inline with raise(abort)
    // instead.
    if (testOnServer()) {
        dm().exec(QStringLiteral("create or replace function carwash_refuse() returns trigger language plpgsql as "
                                 "$f$ begin raise exception 'refused'; end $f$"));
        dm().exec(QStringLiteral("create trigger %1 %2 on %3 for each row %4 execute function carwash_refuse()")
                      .arg(name, timing, table, when.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(when)));
        return;
    }
    dm().exec(QStringLiteral("create trigger %1 %2 on %3 %4 begin select raise(abort,'refused'); end")
                  .arg(name, timing, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when));
}

void allowWrites(const QString &name, const QString &table)
{
    dm().exec(testOnServer() ? QStringLiteral("drop trigger %1 on %2").arg(name, table)
                             : QStringLiteral("drop trigger %1").arg(name));
}
