#pragma once

#include "data/money.h"

#include <QString>
#include <QVariant>

// Undoing a consumption record: a swipe's visit, or a checkout's money and points, go back to the
// card. The original stays; a new consumption record with the opposite values undoes it, linked to
// it in hyxfcx with the operator's reason.
namespace Reversal {

// Refused (AppError, with the reason in Chinese) when the reason is empty, the record is gone, is a
// reversal itself or was reversed already, the card is gone, or a value would leave its range
// (the points earned have been spent since). `opId` is the operation's id (a new one when empty):
// a reversal recorded under it is not made again, and the result is then "冲销已记录。" (empty
// otherwise). When the connection breaks before the outcome is known and nothing landed: AppError
// "本次冲销未记录，请重新冲销。".
QString ReverseConsumption(const QVariant &recordId, const QString &reason, const QString &opId = QString());

// Why the record cannot be reversed whatever the card holds (gone, a reversal itself, reversed
// already); empty when it can be tried.
QString refusal(const QVariant &recordId);

} // namespace Reversal
