/*
 * Redeems points on a member card. RedeemPoints refuses negative points, settles on an operation
 * id and hands redeemOnce to Operation::run. Along with it go recordedRedemption, which rebuilds
 * an outcome from a stored record, and the message for a redemption that did not land. redeemOnce
 * does the card lookup, the deduction, the audit row, the optional SMS and the operation record in
 * one transaction. A retry under the same id therefore returns the recorded points left instead of
 * deducting again.
 */
#include "core/points.h"

#include "core/audit.h"
#include "core/checkout.h"
#include "core/operation.h"
#include "core/settings.h"
#include "core/sms.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"

namespace Points {

bool CardExists(const QString &cardNo)
{
    // An exact match on hykh; the caller's text is not trimmed.
    return dm().exists(QStringLiteral("select id from hyda where hykh=:hykh limit 1"), { { "hykh", cardNo } });
}

// Negative stored points propose 0: -5 gives 0, while 120 gives 120.
Money proposedRedemption(Money stored) { return stored < Money() ? Money() : stored; }

namespace {
Outcome recordedRedemption(const QVariantMap &stored)
{
    // The "jf" value is the raw points left, as redeemOnce stored them with raw(); the notice
    // tells the desk it had been recorded.
    return { Outcome::Done, Money::fromRaw(stored.value(QStringLiteral("jf")).toLongLong()),
        QStringLiteral("积分兑换已记录。") };
}

Outcome redeemOnce(const Redemption &r, const QString &opId)
{
    Transaction tx(dm().db());
    // Checked first: an opId already recorded is answered from its record without touching the
    // card.
    if (const std::optional<QVariantMap> stored = Operation::recorded(dm().db(), opId))
        return recordedRedemption(*stored);
    Lock::card(dm().db(), r.cardNo);
    const std::optional<Checkout::Card> card = Checkout::findCard(r.cardNo);
    if (!card)
        return { Outcome::NoCard, {} };
    // Equal points are allowed: with 100 on the card, redeeming 100 leaves 0, while 101 gives
    // Exceeds.
    if (card->jf < r.points)
        return { Outcome::Exceeds, {} };
    const Money left = card->jf - r.points;
    const std::optional<Audit::CardState> before = Audit::cardState(card->id);
    dm().exec(QStringLiteral("update hyda set jf=:jf where id=:id"), { { "jf", left.toDb() }, { "id", card->id } });
    Audit::record(QStringLiteral("积分兑换"), card->hykh, Audit::describe(before),
        Audit::join({ Audit::describe(Audit::cardState(card->id)), QStringLiteral("礼品:") + r.gift }));

    const SystemSettings settings = Settings::read();
    if (settings.redeemSms) {
        const QString message = Sms::fillTemplate(
            settings.redeemTemplate, Sms::redeemValues(r.cardNoAsTyped, Clock::now(), r.gift, r.pointsAsTyped, left));
        Sms::QueueSms(QStringLiteral("兑换"), message, r.mobile, 1, 1, 1);
    }
    Operation::record(dm().db(), opId, QStringLiteral("积分兑换"), card->hykh,
        { { QStringLiteral("jf"), QString::number(left.raw()) } });
    tx.commit();
    return { Outcome::Done, left, QString() };
}
} // namespace

Outcome RedeemPoints(const Redemption &r, const QString &opId)
{
    // Negative points would put points on the card.
    if (r.points < Money())
        throw AppError(QStringLiteral("请按格式输入兑换积分！"));
    const QString id = Operation::idOr(opId);
    return Operation::run(
        dm().db(), id, [&] { return redeemOnce(r, id); }, recordedRedemption,
        [] { return QStringLiteral("本次积分兑换未记录，请重新兑换。"); });
}

} // namespace Points
