/*
 * Works out amounts due under the shop's rounding setting and settles orders, against a member
 * card (ChargeCard) or by a payment method (SettleWalkIn). Each settlement goes through
 * Operation::run with an operation id. The matching Once function opens a transaction and returns
 * the stored result when that id was recorded already. Otherwise it locks, rechecks the order and
 * card, writes the order, records and trail, records the operation under the id and commits. The
 * recorded* functions rebuild a result from the stored map, so a retried call answers "结帐已记录。"
 * instead of settling twice.
 */
#include "core/checkout.h"

#include "core/audit.h"
#include "core/cardrules.h"
#include "core/operation.h"
#include "core/orders.h"
#include "core/payments.h"
#include "core/settings.h"
#include "core/sms.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"

namespace {
// A null QString is bound as an empty text, so lookups and inserts never compare or store NULL for
// these fields.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
} // namespace

namespace Checkout {

namespace {
// Kept in xtsz by name, as the settings write it.
const QString kRoundingSetting = QStringLiteral("jeqz");
} // namespace

QString roundingName(Rounding r)
{
    // ToYuan leaves the switch and reaches the final return, which also serves any value outside
    // the three cases.
    switch (r) {
    case Rounding::None:
        return QStringLiteral("不取整");
    case Rounding::DownToYuan:
        return QStringLiteral("抹零");
    case Rounding::ToYuan:
        break;
    }
    return QStringLiteral("四舍五入到元");
}

const QList<Rounding> &roundings()
{
    // ToYuan is listed first; it is also the fallback of roundingNamed.
    static const QList<Rounding> all = { Rounding::ToYuan, Rounding::None, Rounding::DownToYuan };
    return all;
}

Rounding roundingNamed(const QString &name)
{
    // An empty or unknown name matches none of the three and falls through to ToYuan.
    for (Rounding r : roundings())
        if (roundingName(r) == name)
            return r;
    return Rounding::ToYuan;
}

Rounding rounding()
{
    // Reads xtsz directly under the jeqz key; with no row the scalar gives an empty text and so
    // ToYuan.
    return roundingNamed(
        dm().scalar(QStringLiteral("select csz from xtsz where csm=:csm"), { { "csm", kRoundingSetting } }).toString());
}

void SetRounding(Rounding r)
{
    // Reads every setting and writes them all back, so only the rounding changes.
    SystemSettings s = Settings::read();
    s.rounding = r;
    Settings::write(s);
}

std::optional<Money> rounded(Money amount, Rounding r)
{
    if (amount < Money())
        throw AppError(QStringLiteral("折后金额不能小于零！"));
    // None rounds to a hundredth of a unit (Scale / 100); the other two round to a whole unit
    // (Scale).
    const qint64 step = r == Rounding::None ? Money::Scale / 100 : Money::Scale;
    // DownToYuan adds nothing and so cuts the fraction off; the others add half a step, rounding
    // half up. Example with scale S: 120.50 is 120.5S raw; ToYuan gives 121S minus a zero
    // remainder, 121; DownToYuan keeps 120.5S, minus the remainder 0.5S, 120.
    const qint64 half = r == Rounding::DownToYuan ? 0 : step / 2;
    qint64 raw = 0;
    // An amount near the top of qint64 would overflow when half is added; that case gives nothing
    // instead of a wrapped value.
    if (__builtin_add_overflow(amount.raw(), half, &raw))
        return std::nullopt;
    // The remainder is never negative, because negative amounts were refused above, so this always
    // rounds toward zero.
    return Money::fromRaw(raw - raw % step);
}

std::optional<Money> amountDue(Money total, Money discount, Rounding r)
{
    // The total is rounded as the screen shows it before the discount is applied. Example under
    // ToYuan: a total of 99.60 shows as 100, times 0.85 gives 85.00, rounded again to 85.
    const std::optional<Money> shown = rounded(total, r);
    if (!shown)
        return std::nullopt;
    // times returns nothing when the product does not fit; that is passed on as nothing.
    const std::optional<Money> product = shown->times(discount);
    if (!product)
        return std::nullopt;
    return rounded(*product, r);
}

// None shows two decimals; both whole-unit settings show no decimals.
QString dueText(Money due, Rounding r) { return r == Rounding::None ? due.format00() : due.format0(); }

std::optional<Card> findCard(const QString &cardNo)
{
    // Card numbers are unique by the issue screen's rule only; with several rows the oldest one counts.
    QSqlQuery q = dm().exec(
        QStringLiteral("select * from hyda where hykh=:hykh order by id limit 1"), { { "hykh", text(cardNo) } });
    if (!q.next())
        return std::nullopt;
    // Fields are read by name from select *, so the order of hyda's columns does not matter.
    const auto v = [&](const char *field) { return q.value(QString::fromLatin1(field)); };
    // A balance or points value that cannot be read becomes zero, not a refusal.
    return Card { v("id"), v("hykh").toString(), v("klx").toString(), v("xm").toString(), v("sj").toString(),
        v("zt").toString(), Money::fromDbOrZero(v("ye")), Money::fromDbOrZero(v("jf")), v("yxq").toString() };
}

Money CardDiscount(const QString &cardType)
{
    QSqlQuery q = dm().exec(
        QStringLiteral("select zk from hyklx where hyklx=:hyklx order by id limit 1"), { { "hyklx", text(cardType) } });
    // A type with no row and a row whose factor cannot be read both give 1, that is no discount.
    if (!q.next())
        return Money::fromUnits(1);
    return Money::fromDb(q.value(0)).value_or(Money::fromUnits(1));
}

Money pointsFor(Money amount)
{
    // Settings are read on every call. An overflowing product is refused with AppError rather than
    // returned as nothing.
    const std::optional<Money> points = amount.times(Settings::read().pointsRate);
    if (!points)
        throw AppError(QStringLiteral("本次积分超出允许的范围，未能结帐！"));
    return *points;
}

namespace {
Settlement recordedSettlement(const QVariantMap &stored)
{
    // chargeOnce stores ye and jf as the text of their raw integers, so toLongLong gives back the
    // exact amounts.
    return { DbTime::parse(stored.value(QStringLiteral("rq")).toString()),
        Money::fromRaw(stored.value(QStringLiteral("ye")).toLongLong()),
        Money::fromRaw(stored.value(QStringLiteral("jf")).toLongLong()), QStringLiteral("结帐已记录。") };
}

Settlement chargeOnce(const Charge &c, const QString &opId)
{
    Transaction tx(dm().db());
    // Checked inside the transaction, before any lock or write, so a replayed id writes nothing
    // and returns the first result.
    if (const std::optional<QVariantMap> stored = Operation::recorded(dm().db(), opId))
        return recordedSettlement(*stored);
    const SystemSettings settings = Settings::read();
    // The card lock comes before the order update, so the card row read below cannot change under
    // this transaction.
    Lock::card(dm().db(), c.cardNo);

    // Only an unsettled order is settled: a second desk that settled it first leaves nothing to change here.
    QSqlQuery settle = dm().exec(QStringLiteral("update yydj set hykh=:hykh,xm=:xm,klx=:klx,ssje=:ssje,zt=:settled "
                                                "where yybh=:yybh and zt=:unsettled"),
        { { "hykh", text(c.cardNo) }, { "xm", text(c.name) }, { "klx", text(c.cardType) }, { "ssje", c.amount.toDb() },
            { "settled", QStringLiteral("已结算") }, { "yybh", text(c.orderNo) },
            { "unsettled", Orders::unsettled() } });
    // No row changed means the order number did not match an unsettled order. The throw leaves
    // before commit, so nothing of this attempt is kept.
    if (settle.numRowsAffected() < 1)
        throw AppError(QStringLiteral("该单据已结帐或已作废，不能结帐！"));
    // The car model comes from the order row just settled and is copied onto the consumption
    // record.
    const QString carModel
        = dm().scalar(QStringLiteral("select cx from yydj where yybh=:yybh"), { { "yybh", text(c.orderNo) } })
              .toString();

    // Looked up after the lock, so a card removed by another desk is caught here.
    const std::optional<Card> card = findCard(c.cardNo);
    if (!card)
        throw AppError(QStringLiteral("没有些会员卡号！"));
    // Read inside the write lock: another desk may have marked it lost or reissued since the lookup.
    if (card->zt != QStringLiteral("正常"))
        throw AppError(QStringLiteral("卡号") + card->hykh + QStringLiteral("状态为") + card->zt);
    const QDateTime now = Clock::now();
    // The date comes from Clock::now; an empty or unreadable yxq passes, since expiredRefusal
    // returns empty for it.
    if (const QString refused = CardRules::expiredRefusal(card->yxq, now.date()); !refused.isEmpty())
        throw AppError(refused);
    // The stored balance decides, not the whole number the screen showed.
    if (card->ye < c.amount)
        throw AppError(QStringLiteral("该会员卡余额不足！"));
    // This is never negative, because a balance below the amount was refused just above.
    const Money balance = card->ye - c.amount;
    // checkedAdd gives nothing on overflow, and that case refuses the whole settlement.
    const std::optional<Money> points = Money::checkedAdd(card->jf, c.points);
    if (!points)
        throw AppError(QStringLiteral("结帐后积分超出允许的范围，未能结帐！"));

    // The consumption row takes the name and mobile from the Charge as the screen sent them, not
    // from the card row.
    dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,klx,xm,sj,cx,yybh,xfje,jf)"
                             "values(:rq,:hykh,:klx,:xm,:sj,:cx,:yybh,:xfje,:jf)"),
        { { "rq", DbTime::format(now) }, { "hykh", text(c.cardNo) }, { "klx", text(c.cardType) },
            { "xm", text(c.name) }, { "sj", text(c.mobile) }, { "cx", text(carModel) }, { "yybh", text(c.orderNo) },
            { "xfje", c.amount.toDb() }, { "jf", c.points.toDb() } });
    // The card's state is read before the update so the trail row can show both sides.
    const std::optional<Audit::CardState> before = Audit::cardState(card->id);
    dm().exec(QStringLiteral("update hyda set ye=:ye,jf=:jf where id=:id"),
        { { "ye", balance.toDb() }, { "jf", points->toDb() }, { "id", card->id } });
    Audit::record(QStringLiteral("结帐"), card->hykh, Audit::describe(before),
        Audit::join({ Audit::describe(Audit::cardState(card->id)), QStringLiteral("单号:") + c.orderNo }));

    // The switch comes from the settings read at the start of this transaction. The message
    // carries the balance and points after this settlement.
    if (settings.consumeSms) {
        const QString message = Sms::fillTemplate(
            settings.consumeTemplate, Sms::consumeValues(c.cardNo, now, c.amount, balance, c.points, *points));
        Sms::QueueSms(QStringLiteral("消费"), message, c.mobile, 1, 1, 1);
    }
    // Amounts as text: exact whatever their size.
    Operation::record(dm().db(), opId, QStringLiteral("结帐"), card->hykh,
        { { QStringLiteral("rq"), DbTime::format(now) }, { QStringLiteral("ye"), QString::number(balance.raw()) },
            { QStringLiteral("jf"), QString::number(points->raw()) }, { QStringLiteral("yybh"), c.orderNo } });
    // Commit is the last step; the empty notice in the result marks a settlement made by this
    // call.
    tx.commit();
    return { now, balance, *points, QString() };
}
} // namespace

namespace {
WalkInSettlement recordedWalkIn(const QVariantMap &stored)
{
    // The amount comes back from je, the raw integer stored as text by walkInOnce.
    return { DbTime::parse(stored.value(QStringLiteral("rq")).toString()),
        Money::fromRaw(stored.value(QStringLiteral("je")).toLongLong()), QStringLiteral("结帐已记录。") };
}

WalkInSettlement walkInOnce(const WalkIn &w, const QString &opId)
{
    Transaction tx(dm().db());
    if (const std::optional<QVariantMap> stored = Operation::recorded(dm().db(), opId))
        return recordedWalkIn(*stored);
    // Locks the order number, so two desks settling the same walk-in order run one after the
    // other.
    Lock::order(dm().db(), w.orderNo);
    // Only the oldest row of the number is read; the update below targets that row by its id.
    QSqlQuery order = dm().exec(QStringLiteral("select id,hjje,zt from yydj where yybh=:yybh order by id limit 1"),
        { { "yybh", text(w.orderNo) } });
    if (!order.next() || order.value(2).toString() != Orders::unsettled())
        throw AppError(QStringLiteral("该单据已结帐或已作废，不能结帐！"));
    const QVariant orderId = order.value(0);
    // The amount due is recomputed from the stored total under the current rounding setting, not
    // taken from the screen.
    const std::optional<Money> due = rounded(Money::fromDbOrZero(order.value(1)), rounding());
    // Releases the select before further statements run on the connection.
    order.finish();
    // A line added at another desk since the screen showed the total is paid for too, or not at all.
    if (!due || *due != w.shown)
        throw AppError(QStringLiteral("单据金额已改变，请重新结帐！"));
    // zt is tested again in the update, so a row settled in the meantime changes nothing and is
    // refused below.
    QSqlQuery settle
        = dm().exec(QStringLiteral("update yydj set ssje=:ssje,zt=:settled where id=:id and zt=:unsettled"),
            { { "ssje", due->toDb() }, { "settled", QStringLiteral("已结算") }, { "id", orderId },
                { "unsettled", Orders::unsettled() } });
    if (settle.numRowsAffected() < 1)
        throw AppError(QStringLiteral("该单据已结帐或已作废，不能结帐！"));
    const QDateTime now = Clock::now();
    const QString rq = DbTime::format(now);
    // The payment row carries the operation id along with the order's id and number.
    Payments::record(rq, { w.methodId, *due, Payments::walkInKind(), orderId, QString(), w.orderNo, opId });
    // The method's name is used only for the trail text; an unknown id gives an empty name.
    const QString method
        = dm().scalar(QStringLiteral("select mc from skfs where id=:id"), { { "id", w.methodId } }).toString();
    Audit::record(QStringLiteral("散客结帐"), QString(), QString(),
        Audit::join({ QStringLiteral("单号:") + w.orderNo, QStringLiteral("金额:") + due->toPlainString(),
            QStringLiteral("收款方式:") + method }));
    // rq and je are stored so that recordedWalkIn can rebuild the result of a retried call.
    Operation::record(dm().db(), opId, QStringLiteral("散客结帐"), QString(),
        { { QStringLiteral("rq"), rq }, { QStringLiteral("je"), QString::number(due->raw()) },
            { QStringLiteral("yybh"), w.orderNo } });
    tx.commit();
    return { now, *due, QString() };
}
} // namespace

WalkInSettlement SettleWalkIn(const WalkIn &w, const QString &opId)
{
    // idOr supplies a new id when none was given. The same id goes to walkInOnce and to run, so
    // both look up the same record.
    const QString id = Operation::idOr(opId);
    return Operation::run(
        dm().db(), id, [&] { return walkInOnce(w, id); }, recordedWalkIn,
        [] { return QStringLiteral("本次结帐未记录，请重新结帐。"); });
}

Settlement ChargeCard(const Charge &c, const QString &opId)
{
    // Refused before any transaction; a negative amount would raise the card's balance.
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
