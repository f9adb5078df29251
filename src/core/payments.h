#pragma once

#include "data/money.h"

#include <QList>
#include <QString>
#include <QVariant>

// How the money at the desk was paid: the shop's list of methods and a row for every amount paid in
// or out, so that takings can be told apart by method and by operator.
namespace Payments {

struct Method {
    QVariant id;
    QString name;
    bool cash = false; // the drawer's own; it cannot be removed
};

// The methods in use, in the shop's order; cash first as shipped.
QList<Method> methods();
// The drawer's cash method, the one preselected at every payment.
QVariant cashId();

// Each checks the name (not empty, at most 20 characters, not a second method in use of that name)
// and refuses with AppError; a trail row with the change, in one transaction.
QVariant AddMethod(const QString &name);
void RenameMethod(const QVariant &id, const QString &name);
// Out of the list; the payments made with it keep its name. Cash is refused.
void RemoveMethod(const QVariant &id);

// The kinds of payment rows.
QString issueKind(); // 办卡
QString rechargeKind(); // 充值
QString walkInKind(); // 散客

// One payment row, inside the caller's transaction (the write it pays for): by the logged-in
// operator at `rq` (a time as stored). `methodId` must be a method in use (AppError otherwise).
struct Row {
    QVariant methodId;
    Money amount; // refunds negative
    QString kind;
    QVariant linkedId; // the recharge record; the order's row for a walk-in
    QString cardNo;
    QString orderNo;
    QString opId;
};
void record(const QString &rq, const Row &row);

// The name a payment row shows for its method: "未记录" for money taken before methods were recorded.
QString unrecordedName();

// Money taken per method between two stored times (both included), refunds subtracted: the payment
// rows, and recharge records without one (made before methods were recorded) under 未记录. Only
// methods with money show, in the shop's order, 未记录 last.
struct Taking {
    QString method;
    Money amount;
};
QList<Taking> takingsByMethod(const QString &from, const QString &to);

} // namespace Payments
