/*
 * Stores operation ids in the czbs table, keyed by bs, with the write's result kept as compact
 * JSON text. record and recorded run on the caller's connection inside the write's transaction;
 * recordedAfterBreak reopens the connection first.
 */
#include "core/operation.h"

#include "data/clock.h"
#include "data/engine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace Operation {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString idOr(const QString &given) { return given.isEmpty() ? newId() : given; }

std::optional<QVariantMap> recorded(const QSqlDatabase &db, const QString &id)
{
    std::optional<QVariantMap> found;
    Sql::run(db, QStringLiteral("select jg from czbs where bs=:bs"), { { QStringLiteral("bs"), id } }, [&](Rows &q) {
        // A row whose text does not parse as a JSON object still counts as recorded, with an empty
        // map.
        if (q.next())
            found = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object().toVariantMap();
    });
    return found;
}

void record(
    const QSqlDatabase &db, const QString &id, const QString &action, const QString &cardNo, const QVariantMap &result)
{
    const QString jg
        = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(result)).toJson(QJsonDocument::Compact));
    Sql::run(db, QStringLiteral("insert into czbs(bs,rq,dz,hykh,jg) values(:bs,:rq,:dz,:hykh,:jg)"),
        { { QStringLiteral("bs"), id }, { QStringLiteral("rq"), DbTime::format(Clock::now()) },
            { QStringLiteral("dz"), action }, { QStringLiteral("hykh"), cardNo.isNull() ? QStringLiteral("") : cardNo },
            { QStringLiteral("jg"), jg } });
}

std::optional<QVariantMap> recordedAfterBreak(const QSqlDatabase &db, const QString &id)
{
    // The connection is reopened before the transaction starts, because the old session's
    // transaction went with the break.
    Engines::reopen(db);
    // The write lock: no write of the old session can still be under way.
    Transaction tx(db);
    std::optional<QVariantMap> found = recorded(db, id);
    tx.commit();
    return found;
}

} // namespace Operation
