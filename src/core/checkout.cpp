#include "core/checkout.h"

#include "core/audit.h"
#include "core/cardrules.h"
#include "core/operation.h"
#include "core/orders.h"
#include "core/settings.h"
#include "core/sms.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"

namespace {
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
} // namespace

namespace Checkout {

std::optional<Card> findCard(const QString &cardNo)
{
    // Card numbers are unique by the issue screen's rule only; with several rows the oldest one counts.
    QSqlQuery q = dm().exec(
        QStringLiteral("select * from hyda where hykh=:hykh order by id limit 1"), { { "hykh", text(cardNo) } });
    if (!q.next())
        return std::nullopt;
    const auto v = [&](const char *field) { return q.value(QString::fromLatin1(field)); };
    return Card { v("id"), v("hykh").toString(), v("klx").toString(), v("xm").toString(), v("sj").toString(),
        v("zt").toString(), Money::fromDbOrZero(v("ye")), Money::fromDbOrZero(v("jf")), v("yxq").toString() };
}

Money CardDiscount(const QString &cardType)
{
    QSqlQuery q = dm().exec(
        QStringLiteral("select zk from hyklx where hyklx=:hyklx order by id limit 1"), { { "hyklx", text(cardType) } });
    if (!q.next())
        return Money::fromUnits(1);
    return Money::fromDb(q.value(0)).value_or(Money::fromUnits(1));
}

Money pointsFor(Money amount)
{
    const std::optional<Money> points = amount.times(Settings::read().pointsRate);
    if (!points)
        throw AppError(QStringLiteral("本次积分超出允许的范围，未能结帐！"));
    return *points;
}

namespace {
Settlement recordedSettlement(const QVariantMap &stored)
{
    return { DbTime::parse(stored.value(QStringLiteral("rq")).toString()),
        Money::fromRaw(stored.value(QStringLiteral("ye")).toLongLong()),
        Money::fromRaw(stored.value(QStringLiteral("jf")).toLongLong()), QStringLiteral("结帐已记录。") };
}

Settlement chargeOnce(const Charge &c, const QString &opId)
{
    Transaction tx(dm().db());
    if (const std::optional<QVariantMap> stored = Operation::recorded(dm().db(), opId))
        return recordedSettlement(*stored);
    const SystemSettings settings = Settings::read();
    Lock::card(dm().db(), c.cardNo);

    // Only an unsettled order is settled: a second desk that settled it first leaves nothing to change here.
    QSqlQuery settle = dm().exec(QStringLiteral("update yydj set hykh=:hykh,xm=:xm,klx=:klx,ssje=:ssje,zt=:settled "
                                                "where yybh=:yybh and zt=:unsettled"),
        { { "hykh", text(c.cardNo) }, { "xm", text(c.name) }, { "klx", text(c.cardType) }, { "ssje", c.amount.toDb() },
            { "settled", QStringLiteral("已结算") }, { "yybh", text(c.orderNo) },
            { "unsettled", Orders::unsettled() } });
    if (settle.numRowsAffected() < 1)
        throw AppError(QStringLiteral("该单据已结帐或已作废，不能结帐！"));
    const QString carModel
        = dm().scalar(QStringLiteral("select cx from yydj where yybh=:yybh"), { { "yybh", text(c.orderNo) } })
              .toString();

    const std::optional<Card> card = findCard(c.cardNo);
    if (!card)
        throw AppError(QStringLiteral("没有些会员卡号！"));
    // Read inside the write lock: another desk may have marked it lost or reissued since the lookup.
    if (card->zt != QStringLiteral("正常"))
        throw AppError(QStringLiteral("卡号") + card->hykh + QStringLiteral("状态为") + card->zt);
    const QDateTime now = Clock::now();
    if (const QString refused = CardRules::expiredRefusal(card->yxq, now.date()); !refused.isEmpty())
        throw AppError(refused);
    // The stored balance decides, not the whole number the screen showed.
    if (card->ye < c.amount)
        throw AppError(QStringLiteral("该会员卡余额不足！"));
    const Money balance = card->ye - c.amount;
    const std::optional<Money> points = Money::checkedAdd(card->jf, c.points);
    if (!points)
        throw AppError(QStringLiteral("结帐后积分超出允许的范围，未能结帐！"));

    dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,klx,xm,sj,cx,yybh,xfje,jf)"
                             "values(:rq,:hykh,:klx,:xm,:sj,:cx,:yybh,:xfje,:jf)"),
        { { "rq", DbTime::format(now) }, { "hykh", text(c.cardNo) }, { "klx", text(c.cardType) },
            { "xm", text(c.name) }, { "sj", text(c.mobile) }, { "cx", text(carModel) }, { "yybh", text(c.orderNo) },
            { "xfje", c.amount.toDb() }, { "jf", c.points.toDb() } });
    const std::optional<Audit::CardState> before = Audit::cardState(card->id);
    dm().exec(QStringLiteral("update hyda set ye=:ye,jf=:jf where id=:id"),
        { { "ye", balance.toDb() }, { "jf", points->toDb() }, { "id", card->id } });
    Audit::record(QStringLiteral("结帐"), card->hykh, Audit::describe(before),
        Audit::join({ Audit::describe(Audit::cardState(card->id)), QStringLiteral("单号:") + c.orderNo }));

    if (settings.consumeSms) {
        const QString message = Sms::fillTemplate(
            settings.consumeTemplate, Sms::consumeValues(c.cardNo, now, c.amount, balance, c.points, *points));
        Sms::QueueSms(QStringLiteral("消费"), message, c.mobile, 1, 1, 1);
    }
    // Amounts as text: exact whatever their size.
    Operation::record(dm().db(), opId, QStringLiteral("结帐"), card->hykh,
        { { QStringLiteral("rq"), DbTime::format(now) }, { QStringLiteral("ye"), QString::number(balance.raw()) },
            { QStringLiteral("jf"), QString::number(points->raw()) }, { QStringLiteral("yybh"), c.orderNo } });
    tx.commit();
    return { now, balance, *points, QString() };
}
} // namespace

Settlement ChargeCard(const Charge &c, const QString &opId)
{
    if (c.amount < Money())
        throw AppError(QStringLiteral("折后金额不能小于零！"));
    // A negative rate once stored would take points off the card with every checkout.
    if (c.points < Money())
        throw AppError(QStringLiteral("本次积分不能为负数，未能结帐！"));
    const QString id = Operation::idOr(opId);
    return Operation::run(
        dm().db(), id, [&] { return chargeOnce(c, id); }, recordedSettlement,
        [] { return QStringLiteral("本次结帐未记录，请重新结帐。"); });
}

} // namespace Checkout
