/*
 * Reads a card's visits, balance, points and status, turns them into the trail's text form, and
 * writes one czrz row per change. The record() overloads all end in recordAt(), filling in the
 * current clock time and, if not given, the default connection.
 */
#include "core/audit.h"

#include "data/clock.h"
#include "data/dmcode.h"

#include <QStringList>

namespace Audit {

std::optional<CardState> cardState(const QVariant &id)
{
    QSqlQuery q = dm().exec(QStringLiteral("select sycs,ye,jf,zt from hyda where id=:id"), { { "id", id } });
    // No row with that id yields nothing, which describe() turns into an empty text.
    if (!q.next())
        return std::nullopt;
    return CardState { q.value(0).toLongLong(), Money::fromDbOrZero(q.value(1)), Money::fromDbOrZero(q.value(2)),
        q.value(3).toString() };
}

QString join(const QStringList &pieces) { return pieces.join(QStringLiteral("；")); }

QString describe(const CardState &s)
{
    // Appended in place, as join() would put them: a swipe describes its card twice.
    QString out;
    // The fixed labels and the numbers fit in about 40 characters, so usually one allocation
    // suffices.
    out.reserve(40 + s.status.size());
    out += QStringLiteral("可用次数:");
    out += QString::number(s.visits);
    out += QStringLiteral("；余额:");
    out += s.balance.toPlainString();
    out += QStringLiteral("；积分:");
    out += s.points.toPlainString();
    out += QStringLiteral("；状态:");
    out += s.status;
    return out;
}

QString describe(const std::optional<CardState> &state) { return state ? describe(*state) : QStringLiteral(""); }

void recordAt(const QSqlDatabase &db, const QString &rq, const QString &action, const QString &cardNo,
    const QString &before, const QString &after)
{
    // Null strings become empty text, so the trail stores '' rather than NULL for an absent card
    // number or state.
    const auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    Sql::run(db, QStringLiteral("insert into czrz(rq,czy,dz,hykh,xgq,xgh) values(:rq,:czy,:dz,:hykh,:xgq,:xgh)"),
        { { QStringLiteral("rq"), rq }, { QStringLiteral("czy"), text(dm().operatorName()) },
            { QStringLiteral("dz"), action }, { QStringLiteral("hykh"), text(cardNo) },
            { QStringLiteral("xgq"), text(before) }, { QStringLiteral("xgh"), text(after) } });
}

void record(
    const QSqlDatabase &db, const QString &action, const QString &cardNo, const QString &before, const QString &after)
{
    // The time is taken once here and stored in the database's text format.
    recordAt(db, DbTime::format(Clock::now()), action, cardNo, before, after);
}

void record(const QString &action, const QString &cardNo, const QString &before, const QString &after)
{
    record(dm().db(), action, cardNo, before, after);
}

} // namespace Audit
