#pragma once

#include "data/money.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// Settling a service order against a member card.
namespace Checkout {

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

} // namespace Checkout
