#pragma once

#include "data/money.h"
#include "data/sql.h"

#include <QDate>
#include <QList>
#include <QString>

// The figures shop owners keep: the takings day by day, and what the cards in use still hold.
// Every figure is summed by the database, one grouped statement per figure.
namespace Reports {

struct DayFigures {
    QDate day;
    qint64 visits = 0; // swipes, less the swipes reversed that day
    Money recharged; // paid at issue and recharge
    Money charged; // checkouts, less the checkouts reversed that day
    qint64 newCards = 0; // cards issued; a lost card's replacement is not a new card
};

struct BusinessFigures {
    QList<DayFigures> days; // every day of the range in order, those without activity too
    // The range's totals.
    qint64 visits = 0;
    Money recharged;
    Money charged;
    qint64 newCards = 0;
};

// From `from` 00:00:00 to `to` 23:59:59; no days when `from` is after `to`.
BusinessFigures businessByDay(const QDate &from, const QDate &to);

// The four grouped statements (visits, recharged, charged, new cards), each giving a day
// ("yyyy-MM-dd") and its figure, with the parameters of a range.
QStringList businessStatements();
Params rangeParams(const QDate &from, const QDate &to);

// The visits and money still owed on the cards in use (正常 and 挂失), by card type or by car model.
enum class Grouping { CardType, CarModel };

struct LiabilityRow {
    QString name; // the type or model; （无） when the card has none
    qint64 cards = 0;
    qint64 visits = 0;
    Money balance; // a negative balance is summed as it stands
    Money points;
    qint64 days = 0; // time cards: the days from today through their expiry
};

struct Liability {
    QList<LiabilityRow> rows; // the largest balance first
    qint64 cards = 0;
    qint64 visits = 0;
    Money balance;
    Money points;
    qint64 days = 0;
};

Liability liability(Grouping by);

// The grouped statement behind `liability`, for a grid: the fields klx (by type) or cx (by model),
// ks (cards), sycs (visits), ye (balance), jf (points) and ts (time cards' days), and on every row
// the totals over all groups, zks, zsycs, zye, zjf and zts, so no second statement runs over the
// cards for them.
QString liabilityStatement(Grouping by);
Params liabilityParams();

} // namespace Reports
