#pragma once

#include "data/money.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

// The trail: one row for every change to a card's visits, balance, points or status and for every
// operator, permission and settings change, written inside the transaction of the change itself.
namespace Audit {

// What a card holds, as the trail writes it.
struct CardState {
    qint64 visits = 0;
    Money balance;
    Money points;
    QString status;
};

// The card row with that id, read inside the caller's transaction.
std::optional<CardState> cardState(const QVariant &id);

// "可用次数:5；余额:120.5；积分:0；状态:正常", amounts exact.
QString describe(const CardState &state);
QString describe(const std::optional<CardState> &state); // empty for no card

// One row by the logged-in operator at the clock's time; `cardNo` empty where no card is concerned.
void record(const QString &action, const QString &cardNo, const QString &before, const QString &after);
// The same on a given connection, with the statement kept prepared (the swipe's path).
void record(
    const QSqlDatabase &db, const QString &action, const QString &cardNo, const QString &before, const QString &after);
// The same at `rq`, a time as stored: the swipe's own, so its record and its trail row agree.
void recordAt(const QSqlDatabase &db, const QString &rq, const QString &action, const QString &cardNo,
    const QString &before, const QString &after);

// Joins "key:value" pieces the way the trail writes them.
QString join(const QStringList &pieces);

} // namespace Audit
