#include "core/audit.h"

#include "data/clock.h"
#include "data/dmcode.h"

#include <QStringList>

namespace Audit {

std::optional<CardState> cardState(const QVariant &id)
{
    QSqlQuery q = dm().exec(QStringLiteral("select sycs,ye,jf,zt from hyda where id=:id"), { { "id", id } });
    if (!q.next())
        return std::nullopt;
    return CardState { q.value(0).toLongLong(), Money::fromDbOrZero(q.value(1)), Money::fromDbOrZero(q.value(2)),
        q.value(3).toString() };
}

QString join(const QStringList &pieces) { return pieces.join(QStringLiteral("；")); }

QString describe(const CardState &s)
{
    return join(
        { QStringLiteral("可用次数:") + QString::number(s.visits), QStringLiteral("余额:") + s.balance.toPlainString(),
            QStringLiteral("积分:") + s.points.toPlainString(), QStringLiteral("状态:") + s.status });
}

QString describe(const std::optional<CardState> &state) { return state ? describe(*state) : QStringLiteral(""); }

void record(
    const QSqlDatabase &db, const QString &action, const QString &cardNo, const QString &before, const QString &after)
{
    const auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    Sql::run(db, QStringLiteral("insert into czrz(rq,czy,dz,hykh,xgq,xgh) values(:rq,:czy,:dz,:hykh,:xgq,:xgh)"),
        { { "rq", DbTime::format(Clock::now()) }, { "czy", text(dm().operatorName()) }, { "dz", action },
            { "hykh", text(cardNo) }, { "xgq", text(before) }, { "xgh", text(after) } });
}

void record(const QString &action, const QString &cardNo, const QString &before, const QString &after)
{
    record(dm().db(), action, cardNo, before, after);
}

} // namespace Audit
