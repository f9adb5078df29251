#pragma once

#include "core/rounding.h"
#include "data/money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// Settling a service order against a member card, or paid without one.
namespace Checkout {

// The stored setting; 四舍五入到元 when none is stored or the stored text is not one of the three.
Rounding rounding();
// The setting changed alone, as the parameters screen saves it with the rest (Settings::write).
void SetRounding(Rounding rounding);

// An amount due, rounded; AppError for a negative amount, nothing when it would not fit.
std::optional<Money> rounded(Money amount, Rounding rounding);
// The amount due of an order's total at a card's discount, as the screen shows both: the total
// rounded, times the discount, rounded again; nothing when it would not fit.
std::optional<Money> amountDue(Money total, Money discount, Rounding rounding);
// As the checkout shows it: "121" to the yuan, "120.50" to the fen.
QString dueText(Money due, Rounding rounding);

// A member card as the checkout and the redemption read it: the oldest row of the number.
struct Card {
    QVariant id;
    QString hykh;
    QString klx;
    QString xm;
    QString sj;
    QString zt;
    Money ye;
    Money jf;
    QString yxq; // valid until, yyyy-MM-dd; empty for no expiry
};
std::optional<Card> findCard(const QString &cardNo);

// The discount factor of the type's first row; 1 for a type that is not listed or has no factor.
Money CardDiscount(const QString &cardType);

// The points an amount earns at the stored rate (1 without a parameter row), not rounded.
Money pointsFor(Money amount);

struct Charge {
    QString cardNo;
    QString cardType;
    QString orderNo;
    Money points;
    Money amount;
    QString mobile;
    QString name;
};

// What a settlement left: when it was recorded, and the card's balance and points after it.
struct Settlement {
    QDateTime at;
    Money balance;
    Money points;
    // "结帐已记录。" when the settlement had been recorded under the same operation id before this
    // call (tried again, or the connection broke after the commit was sent); empty otherwise.
    QString notice;
};

// The order settled, the consumption record, the card's balance and points and, when switched on,
// the SMS: all or nothing. Refused (AppError) when the order is no longer unsettled (settled at
// another desk, voided), the card is gone, past its expiry ("该会员卡已过期（有效期至yyyy-MM-dd）！") or
// its stored balance is below the amount. `opId` is the
// operation's id (a new one when empty): a settlement recorded under it is not made again. When the
// connection breaks before the outcome is known and nothing landed: AppError "本次结帐未记录，请重新结帐。".
Settlement ChargeCard(const Charge &charge, const QString &opId = QString());

// A walk-in: the order paid by a payment method, without a card.
struct WalkIn {
    QString orderNo;
    QVariant methodId; // a row of Payments::methods()
    Money shown; // the amount due the screen showed
};
struct WalkInSettlement {
    QDateTime at;
    Money amount;
    QString notice; // "结帐已记录。" when recorded under the same operation id before; empty otherwise
};
// The order settled at its total rounded by the shop's setting, its payment row and a trail row; no
// consumption record. Refused (AppError) as ChargeCard is when the order is no longer unsettled, and
// when its amount due is no longer the one shown ("单据金额已改变，请重新结帐！"). `opId` as for ChargeCard.
WalkInSettlement SettleWalkIn(const WalkIn &walkIn, const QString &opId = QString());

} // namespace Checkout
