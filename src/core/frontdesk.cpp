#include "core/frontdesk.h"

#include "core/audit.h"
#include "core/operation.h"
#include "core/settings.h"

#include "data/clock.h"
#include "data/dberror.h"
#include "data/password.h"
#include "data/sql.h"

#include <QTextBoundaryFinder>

namespace FrontDesk {

namespace {
// The card from the columns from `at` on.
Card readCard(const Rows &q, int at)
{
    Card c;
    c.id = q.value(at).toLongLong();
    c.hykh = q.value(at + 1).toString();
    c.xm = q.value(at + 2).toString();
    c.sj = q.value(at + 3).toString();
    c.zt = q.value(at + 4).toString();
    c.xfmm = q.value(at + 5).toString();
    c.sycs = q.value(at + 6).toInt();
    return c;
}
} // namespace

Lookup lookUp(const QSqlDatabase &db, const QString &cardNo)
{
    // One read where there were two: a read of its own costs a swipe more than the columns do.
    static const QString sql = QStringLiteral("select s.*, h.id, h.hykh, h.xm, h.sj, h.zt, h.xfmm, h.sycs from (")
        + Settings::deskSettingsTable()
        + QStringLiteral(") s left join hyda h on h.id=(select id from hyda where hykh=:hykh order by id limit 1)");
    Lookup found;
    Sql::run(db, sql, { { QStringLiteral("hykh"), cardNo } }, [&](Rows &q) {
        if (!q.next())
            return;
        found.settings = Settings::deskSettingsFrom(q);
        if (!q.value(4).isNull())
            found.card = readCard(q, 4);
    });
    return found;
}

std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo) { return lookUp(db, cardNo).card; }

std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo, const QString &typedPassword)
{
    std::optional<Card> card = findCard(db, cardNo);
    if (card && !Password::verify(card->xfmm, typedPassword))
        card.reset();
    return card;
}

// Read at every swipe: another desk may have changed it.
bool deskPasswordOn(const QSqlDatabase &db) { return Settings::desk(db).askPassword; }

namespace {
Deduction recordedVisit(const QVariantMap &stored)
{
    Deduction d;
    d.outcome = Outcome::Taken;
    d.xm = stored.value(QStringLiteral("xm")).toString();
    d.visitsLeft = stored.value(QStringLiteral("sycs")).toInt();
    d.time = stored.value(QStringLiteral("rq")).toString();
    d.notice = QStringLiteral("刷卡已记录。");
    return d;
}

Deduction deductOnce(const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime, const QString &opId)
{
    Deduction result;
    Transaction tx(db);
    if (const std::optional<QVariantMap> stored = Operation::recorded(db, opId))
        return recordedVisit(*stored);
    // One guarded statement lowers the first card of that number while visits are left and
    // hands back what the record needs, so no second desk can slip in between read and write.
    bool taken = false;
    qint64 id = 0;
    Audit::CardState after;
    Sql::run(db,
        QStringLiteral(
            "update hyda set sycs=sycs-1 where id=(select id from hyda where hykh=:hykh order by id limit 1) "
            "and sycs>0 and zt=:normal returning id, sycs, xm, ye, jf, zt"),
        { { QStringLiteral("hykh"), cardNo }, { QStringLiteral("normal"), QStringLiteral("正常") } }, [&](Rows &q) {
            if (!q.next())
                return;
            taken = true;
            id = q.value(0).toLongLong();
            result.visitsLeft = q.value(1).toInt();
            result.xm = q.value(2).toString();
            after = { q.value(1).toLongLong(), Money::fromDbOrZero(q.value(3)), Money::fromDbOrZero(q.value(4)),
                q.value(5).toString() };
        });
    if (!taken) {
        // Another desk may have marked the card lost or reissued since its preview.
        const std::optional<Card> card = findCard(db, cardNo);
        result.outcome = !card ? Outcome::NoCard
            : card->zt != QStringLiteral("正常") ? Outcome::NotUsable
                                                 : Outcome::NoVisits;
        return result;
    }
    result.time = DbTime::format(visitTime);
    // Name and mobile are copied inside the database, byte for byte as the card holds them.
    Sql::run(db,
        QStringLiteral(
            "insert into hyxfjl(rq, hykh, xm, sj, kycs) select :rq, :hykh, xm, sj, sycs from hyda where id=:id"),
        { { QStringLiteral("rq"), result.time }, { QStringLiteral("hykh"), cardNo }, { QStringLiteral("id"), id } });
    Audit::CardState before = after;
    ++before.visits;
    Audit::recordAt(
        db, result.time, QStringLiteral("刷卡消费"), cardNo, Audit::describe(before), Audit::describe(after));
    Operation::record(db, opId, QStringLiteral("刷卡消费"), cardNo,
        { { QStringLiteral("xm"), result.xm }, { QStringLiteral("sycs"), result.visitsLeft },
            { QStringLiteral("rq"), result.time } });
    tx.commit();
    result.outcome = Outcome::Taken;
    return result;
}
} // namespace

Deduction deductVisit(const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime, const QString &opId)
{
    const QString id = Operation::idOr(opId);
    return Operation::run(
        db, id, [&] { return deductOnce(db, cardNo, visitTime, id); }, recordedVisit,
        [] { return QStringLiteral("本次刷卡未记录，请重新刷卡。"); });
}

QString maskName(const QString &name)
{
    // A grapheme, not a UTF-16 unit: a name may start with a character outside the BMP.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = name.isEmpty() ? 0 : finder.toNextBoundary();
    return name.left(end > 0 ? end : 0) + QStringLiteral("**");
}

} // namespace FrontDesk
