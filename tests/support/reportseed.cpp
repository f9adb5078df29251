/*
 * Builds a fixed March 2024 history for report tests. It drives the same ledger, front desk,
 * checkout, reversal and member routines the program uses, each under a clock pinned to the
 * event's time, then adds rows written directly in the form another program would have left them.
 * Order matters here: reversals take the record ids returned by earlier swipes and checkouts, and
 * the clock is released before the raw rows, which carry their own times.
 */
#include "support/reportseed.h"

#include "core/cardledger.h"
#include "core/checkout.h"
#include "core/frontdesk.h"
#include "core/members.h"
#include "core/orders.h"
#include "core/reversal.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "support/seed.h"

namespace {

QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2024, 3, day), QTime(hour, minute)); }

void setNow(const QDateTime &t)
{
    // The clock returns t until the next Clock::set.
    Clock::set([t] { return t; });
}

void issue(const QDateTime &t, const char *cardNo, const char *type, const char *model, int units, int visits)
{
    setNow(t);
    // Amounts are whole units through Money::fromUnits, and the phone number is "139" followed by
    // the card number.
    CardLedger::RechargeCard({ QString::fromUtf8(cardNo), QString::fromUtf8(type), QStringLiteral("会员"),
        QStringLiteral("139") + QString::fromUtf8(cardNo), QString::fromUtf8(model), {}, {}, Money::fromUnits(units),
        visits });
}

QVariant swipe(const QDateTime &t, const char *cardNo)
{
    // The outcome is ignored. The id returned is the largest one in hyxfjl after the swipe, taken
    // as the record it wrote.
    FrontDesk::deductVisit(dm().db(), QString::fromLatin1(cardNo), t);
    return dm().scalar(QStringLiteral("select max(id) from hyxfjl"));
}

QVariant checkout(const QDateTime &t, const char *orderNo, int units)
{
    // The order is made ten minutes before the checkout, with both the clock and the order time
    // set back. It is always charged to card 1001.
    setNow(t.addSecs(-600));
    Orders::addOrder({ {}, t.addSecs(-600), QString::fromLatin1(orderNo), {}, {}, QStringLiteral("轿车"), {} });
    setNow(t);
    const Money amount = Money::fromUnits(units);
    Checkout::ChargeCard({ QStringLiteral("1001"), QStringLiteral("金卡"), QString::fromLatin1(orderNo),
        Checkout::pointsFor(amount), amount, QStringLiteral("1391001"), QStringLiteral("会员") });
    return dm().scalar(QStringLiteral("select max(id) from hyxfjl"));
}

void reverse(const QDateTime &t, const QVariant &recordId)
{
    setNow(t);
    Reversal::ReverseConsumption(recordId, QStringLiteral("刷错卡"));
}

// A row as another program left it: only the named fields, each bound.
void oldRecord(const char *table, const char *when, Params values)
{
    // rq is bound as text. Column names and placeholders both come from the same key list, so they
    // line up.
    values.insert(QStringLiteral("rq"), QString::fromLatin1(when));
    QStringList places;
    for (const QString &name : values.keys())
        places << u':' + name;
    dm().exec(QStringLiteral("insert into %1(%2) values(%3)")
                  .arg(QLatin1String(table), values.keys().join(u','), places.join(u',')),
        values);
}

} // namespace

void seedReportShop()
{
    dm().setOperatorName(QStringLiteral("管理员"));
    issue(at(1, 9), "1001", "金卡", "轿车", 500, 10);
    issue(at(1, 10), "1002", "", "SUV", 300, 5);
    swipe(at(1, 11), "1001");

    swipe(at(2, 9), "1001");
    // This swipe on 1002 and the first checkout are both reversed on day 4.
    const QVariant mistaken = swipe(at(2, 9, 5), "1002");
    issue(at(2, 10), "1001", "金卡", "", 200, 5);
    const QVariant paid = checkout(at(2, 11), "20240302001", 35);
    checkout(at(2, 12), "20240302002", 20);

    swipe(at(4, 8), "1001");
    swipe(at(4, 8, 30), "1001");
    reverse(at(4, 9), mistaken);
    reverse(at(4, 10), paid);

    issue(at(5, 9), "1003", "银卡", "轿车", 100, 2);
    // The card's status is written directly before the reissue to 1004 at 10:00.
    dm().exec(QStringLiteral("update hyda set zt='挂失' where hykh='1003'"));
    setNow(at(5, 10));
    Members::ReissueCard(dm().scalar(QStringLiteral("select id from hyda where hykh='1003'")), QStringLiteral("1004"));
    // The clock is released here because the rows below carry their own times.
    Clock::set({});

    // Old data: a swipe whose order number is an empty text, records on the range's edges.
    oldRecord("hyxfjl", "2024-03-05 18:00:00", { { "hykh", "0999" }, { "yybh", QStringLiteral("") }, { "kycs", 0 } });
    // 2024-02-29 23:59:59 and 2024-03-06 00:00:00 lie just outside 1–5 March, next to its edges.
    oldRecord("hyxfjl", "2024-02-29 23:59:59", { { "hykh", "0999" }, { "kycs", 1 } });
    oldRecord("hyxfjl", "2024-03-06 00:00:00",
        { { "hykh", "0999" }, { "yybh", "20240306001" }, { "xfje", Money::fromUnits(70).toDb() } });
    oldRecord("hyczjl", "2024-03-05 23:59:59", { { "hykh", "0999" }, { "czje", Money::fromUnits(1).toDb() } });
    oldRecord("hyczjl", "2024-03-06 00:00:00", { { "hykh", "0999" }, { "czje", Money::fromUnits(9).toDb() } });
    // 0999 has a negative balance, 0998 has no card type and is marked lost, and 0997 carries the
    // reissued status, with their issue times set around the same edges.
    seedCard({ .hykh = "0999",
        .klx = "金卡",
        .xm = "老会员",
        .cx = "轿车",
        .zt = "正常",
        .sycs = 0,
        .ye = Money::fromUnits(-20).raw(),
        .bkrq = "2023-12-01 09:00:00" });
    seedCard({ .hykh = "0998",
        .cx = "",
        .zt = "挂失",
        .sycs = 3,
        .ye = Money::fromUnits(50).raw(),
        .bkrq = "2024-02-29 23:59:59" });
    seedCard({ .hykh = "0997",
        .klx = "金卡",
        .cx = "轿车",
        .zt = "已补卡",
        .sycs = 9,
        .ye = Money::fromUnits(999).raw(),
        .bkrq = "2024-03-06 00:00:00" });
}
