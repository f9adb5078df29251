#pragma once

#include "data/money.h"
#include "data/sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

// Service orders (yydj) and their lines (yyxd), tied by the order number yybh.
namespace Orders {

// The state of an order not yet paid.
QString unsettled();

// An order's header as the header dialog edits it; id is invalid for an order not yet stored.
struct Order {
    QVariant id;
    QDateTime rq;
    QString yybh;
    QString hykh;
    QString xm;
    QString cx;
    QString bz;
};

// A line of an order; id is invalid for a line not yet stored.
struct Line {
    QVariant id;
    QString yybh;
    QString xmmc;
    QString cx;
    Money je;
    Money ssje;
};

// The date "yyyyMMdd" followed by one more than the highest sequence the day's stored orders
// use, at least three digits: a voided order never hands its number to a second order.
QString NewOrderNumber(const QSqlDatabase &db, const QDate &day);
// Today's, by the clock.
QString NewOrderNumber(const QSqlDatabase &db);
QString NewOrderNumber();

// Stores a new, unsettled order with a zero total; its id and the number it was stored under.
// When another desk stored the order's number first, the next free number of that day is taken.
struct Stored {
    QVariant id;
    QString yybh;
};
Stored addOrder(const QSqlDatabase &db, const Order &order);
Stored addOrder(const Order &order);
// The stored order's member, car model and remark.
void saveHeader(const Order &order);
// The order's lines and the order, together.
void voidOrder(const QVariant &id, const QString &yybh);

// hjje and ssje of the order become the sum of its lines' je (0 without lines).
void UpdateOrderTotal(const QString &yybh);
// The model's price of the item, else the item's base price, else 0.
Money LookupServicePrice(const QString &fwxmmc, const QString &cx);
// Every line of the order priced for the model (only je changes), then the total; all or nothing.
void repriceOrder(const QString &yybh, const QString &cx);

// A line stored or changed together with its order's total; the line's id.
QVariant saveLine(const Line &line);
// The line removed and its order re-totalled, together.
void deleteLine(const QVariant &id, const QString &yybh);

// The statement of the lines list: the order's lines, or none (an empty list with the columns).
struct Query {
    QString sql;
    Params params;
};
Query RefreshOrderLines(const std::optional<QString> &yybh);

} // namespace Orders
