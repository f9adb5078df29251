#include "core/frontdesk.h"

#include "core/audit.h"

#include "data/clock.h"
#include "data/dberror.h"
#include "data/password.h"
#include "data/sql.h"

#include <QTextBoundaryFinder>

namespace FrontDesk {

namespace {
Card readCard(const QSqlQuery &q)
{
    Card c;
    c.id = q.value(0).toLongLong();
    c.hykh = q.value(1).toString();
    c.xm = q.value(2).toString();
    c.sj = q.value(3).toString();
    c.zt = q.value(4).toString();
    c.xfmm = q.value(5).toString();
    c.sycs = q.value(6).toInt();
    return c;
}
} // namespace

std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo)
{
    std::optional<Card> card;
    Sql::run(db, QStringLiteral("select id, hykh, xm, sj, zt, xfmm, sycs from hyda where hykh=:hykh"),
        { { "hykh", cardNo } }, [&](QSqlQuery &q) {
            if (q.next())
                card = readCard(q);
        });
    return card;
}

std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo, const QString &typedPassword)
{
    std::optional<Card> card = findCard(db, cardNo);
    if (card && !Password::verify(card->xfmm, typedPassword))
        card.reset();
    return card;
}

bool deskPasswordOn(const QSqlDatabase &db)
{
    bool on = true;
    // Read at every swipe: another desk may have changed it.
    Sql::run(db, QStringLiteral("select usepsw from xtcs"), {}, [&](QSqlQuery &q) {
        if (q.next())
            on = q.value(0).toInt() != 0;
    });
    return on;
}

Deduction deductVisit(const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime)
{
    Deduction result;
    Transaction tx(db);
    // One guarded statement lowers the first card of that number while visits are left and
    // hands back what the record needs, so no second desk can slip in between read and write.
    bool taken = false;
    qint64 id = 0;
    Audit::CardState after;
    Sql::run(db,
        QStringLiteral(
            "update hyda set sycs=sycs-1 where id=(select id from hyda where hykh=:hykh order by id limit 1) "
            "and sycs>0 returning id, sycs, xm, ye, jf, zt"),
        { { "hykh", cardNo } }, [&](QSqlQuery &q) {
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
        result.outcome = findCard(db, cardNo) ? Outcome::NoVisits : Outcome::NoCard;
        return result;
    }
    // Name and mobile are copied inside the database, byte for byte as the card holds them.
    Sql::run(db,
        QStringLiteral(
            "insert into hyxfjl(rq, hykh, xm, sj, kycs) select :rq, :hykh, xm, sj, sycs from hyda where id=:id"),
        { { "rq", DbTime::format(visitTime) }, { "hykh", cardNo }, { "id", id } });
    Audit::CardState before = after;
    ++before.visits;
    Audit::record(db, QStringLiteral("刷卡消费"), cardNo, Audit::describe(before), Audit::describe(after));
    tx.commit();
    result.outcome = Outcome::Taken;
    return result;
}

QString maskName(const QString &name)
{
    // A grapheme, not a UTF-16 unit: a name may start with a character outside the BMP.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = name.isEmpty() ? 0 : finder.toNextBoundary();
    return name.left(end > 0 ? end : 0) + QStringLiteral("**");
}

} // namespace FrontDesk
