/*
 * Looks up member cards by number and takes one visit off a card, inside a transaction, with a
 * consumption record for it. deductVisit reads the card through findCard in that transaction,
 * decrements sycs only while it is positive, and records the count left. Each early return leaves
 * the transaction uncommitted. maskName keeps a name's first grapheme and hides the rest.
 */
#include "app/frontdesk.h"

#include "data/clock.h"
#include "data/dberror.h"
#include "data/sql.h"

#include <QTextBoundaryFinder>

namespace FrontDesk {

namespace {
// Columns are read by position, so the select in findCard must keep this order.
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
    QSqlQuery q = Sql::exec(db, QStringLiteral("select id, hykh, xm, sj, zt, xfmm, sycs from hyda where hykh=:hykh"),
        { { "hykh", cardNo } });
    // If several cards share a number, only the first row returned is used.
    if (!q.next())
        return std::nullopt;
    return readCard(q);
}

Deduction deductVisit(const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime)
{
    Deduction result;
    Transaction tx(db);
    const std::optional<Card> card = findCard(db, cardNo);
    // An unknown card returns with outcome left as Deduction starts it.
    if (!card)
        return result;
    QSqlQuery dec
        = Sql::exec(db, QStringLiteral("update hyda set sycs=sycs-1 where id=:id and sycs>0"), { { "id", card->id } });
    // The sycs>0 guard changes no row for an empty card, so it yields NoVisits and writes no
    // record.
    if (dec.numRowsAffected() != 1) {
        result.outcome = Outcome::NoVisits;
        return result;
    }
    // The write lock has been ours since the transaction began, so nobody moved sycs in between.
    result.visitsLeft = card->sycs - 1;
    result.xm = card->xm;
    Sql::exec(db, QStringLiteral("insert into hyxfjl(rq, hykh, xm, sj, kycs) values(:rq, :hykh, :xm, :sj, :kycs)"),
        { { "rq", DbTime::format(visitTime) }, { "hykh", cardNo }, { "xm", card->xm }, { "sj", card->sj },
            { "kycs", result.visitsLeft } });
    tx.commit();
    result.outcome = Outcome::Taken;
    return result;
}

QString maskName(const QString &name)
{
    // A grapheme, not a UTF-16 unit: a name may start with a character outside the BMP.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // An empty name gives end 0 and the result "**"; "张三" gives "张**".
    const qsizetype end = name.isEmpty() ? 0 : finder.toNextBoundary();
    return name.left(end > 0 ? end : 0) + QStringLiteral("**");
}

} // namespace FrontDesk
