#pragma once

#include "data/money.h"

#include <QString>

// Points redemption: points collected at the checkout exchanged for a gift.
namespace Points {

// Whether a card of exactly that number is on file (not trimmed).
bool CardExists(const QString &cardNo);

// What the lookup proposes to redeem: all the stored points, never more, never below 0.
Money proposedRedemption(Money stored);

struct Redemption {
    QString cardNo; // trimmed: the card written
    QString cardNoAsTyped; // for the message
    Money points;
    QString pointsAsTyped; // for the message
    QString gift;
    QString mobile;
};

struct Outcome {
    enum Result { Done, Exceeds, NoCard } result = Done;
    Money left; // Done: the points left on the card
    // "积分兑换已记录。" when the redemption had been recorded under the same operation id before
    // this call (tried again, or the connection broke after the commit was sent); empty otherwise.
    QString notice;
};

// The points taken off the card and, when switched on, the SMS queued, together. The stored points
// decide whether they suffice. Negative points are refused (AppError). `opId` is the operation's id
// (a new one when empty): a redemption recorded under it is not made again. When the connection
// breaks before the outcome is known and nothing landed: AppError "本次积分兑换未记录，请重新兑换。".
Outcome RedeemPoints(const Redemption &redemption, const QString &opId = QString());

} // namespace Points
