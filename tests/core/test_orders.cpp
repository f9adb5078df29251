/*
 * Checks Orders and Checkout against a fresh temporary database and a fixed clock. It covers order
 * numbering by day, totals built from lines, service price lookup, repricing, voiding, and the
 * rule that a settled order takes no further writes. init fixes Clock to a known morning so that
 * new numbers carry a known day prefix, and cleanup clears the clock before dropping the database.
 * Helpers store orders and lines directly and snapshot yydj and yyxd, so a refused or failed write
 * can be shown to leave every row unchanged. A second connection from openSecondConnection acts as
 * another desk.
 */
#include "core/checkout.h"
#include "core/orders.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTest>
#include <limits>
#include <memory>

using Orders::Order;

namespace {

// Parses a literal amount and dereferences the result without a check, so only texts that parse
// may be passed.
Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// The time every test starts at; numbers made under it carry that day as their yyyyMMdd prefix.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(10, 0));

void setClock(const QDateTime &at)
{
    // Clock::set takes a function; the lambda captures the time by value, so it keeps returning
    // that moment until the clock is reset.
    Clock::set([at] { return at; });
}

Order orderAt(const QDateTime &rq, const QString &yybh, const QString &cx = QStringLiteral("轿车"))
{
    // Only rq, yybh and cx are set; the first field, left empty, is the id, as the stale Order
    // built from order.id shows below.
    return { {}, rq, yybh, {}, {}, cx, {} };
}

// Stores an order numbered by hand, as an older program or another day left it.
void storeNumber(const QString &yybh)
{
    // The first eight characters give the day, and the order is stored at 09:00 of it; a text too
    // short to hold a day, as in the "other days" row, gives an invalid date.
    const QDate day = QDate::fromString(yybh.left(8), QStringLiteral("yyyyMMdd"));
    Orders::addOrder(orderAt(QDateTime(day, QTime(9, 0)), yybh));
}

void addLine(const QString &yybh, const QString &xmmc, const char *je)
{
    // Writes a line directly with je and ssje both set to the given amount; the order's total is
    // not recomputed.
    dm().exec(QStringLiteral("insert into yyxd(yybh,xmmc,cx,je,ssje) values(:yybh,:xmmc,'轿车',:je,:je)"),
        { { "yybh", yybh }, { "xmmc", xmmc }, { "je", money(je).toDb() } });
}

QString total(const QString &yybh)
{
    // Gives the order's hjje/ssje as plain text, with missing values read as 0, e.g. "75/75".
    const QVariantMap r = rowOf(QStringLiteral("select hjje,ssje from yydj where yybh=:yybh"), { { "yybh", yybh } });
    return Money::fromDbOrZero(r["hjje"]).toPlainString() + u'/' + Money::fromDbOrZero(r["ssje"]).toPlainString();
}

QStringList linePrices(const QString &yybh)
{
    // Each line as item|model|je|ssje, in id order.
    QStringList out;
    for (const QVariantMap &r :
        rowsOf(QStringLiteral("select * from yyxd where yybh=:yybh order by id"), { { "yybh", yybh } }))
        out << r["xmmc"].toString() + u'|' + r["cx"].toString() + u'|' + Money::fromDbOrZero(r["je"]).toPlainString()
                + u'|' + Money::fromDbOrZero(r["ssje"]).toPlainString();
    return out;
}

// A statement on a table that fails when a row of that name is written.
void failOn(const char *event, const char *table, const QString &when)
{
    // The trigger is named refuse; the condition narrows it to matching rows, e.g. new.xmmc='打蜡'
    // fails only that line's update.
    refuseWrites(QStringLiteral("refuse"), QLatin1String(event), QLatin1String(table), when);
}

// Every row of the orders and their lines, to show that a refused write changed nothing.
QStringList ordersAndLines()
{
    QStringList out;
    // Headers first, then lines, each as fields joined by |, so two snapshots are equal only if no
    // listed field changed.
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from yydj order by id")))
        out << QStringList { r["yybh"].toString(), r["hykh"].toString(), r["xm"].toString(), r["cx"].toString(),
            r["bz"].toString(), r["hjje"].toString(), r["ssje"].toString(), r["zt"].toString() }
                   .join(u'|');
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from yyxd order by id")))
        out << QStringList { r["yybh"].toString(), r["xmmc"].toString(), r["je"].toString(), r["ssje"].toString() }
                   .join(u'|');
    return out;
}

} // namespace

class OrdersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // Every test starts at the fixed morning unless it moves the clock itself.
        setClock(kMorning);
    }
    void cleanup()
    {
        // Clears the fixed clock so that no later test inherits it.
        Clock::set({});
        db_.reset();
    }

    // What was charged stays as it was charged: a desk whose list still shows an order that was
    // settled meanwhile (here, or at another desk) changes nothing of it or of its lines.
    void aSettledOrderIsNeverRewritten_data()
    {
        // Twelve rows: six kinds of write, each tried after settling at this desk and after
        // settling at a second desk.
        QTest::addColumn<bool>("otherDesk");
        QTest::addColumn<QString>("write");
        for (const bool other : { false, true })
            for (const char *write : { "add line", "edit line", "delete line", "header", "reprice", "void" })
                QTest::newRow(qPrintable(QString::fromLatin1(write) + (other ? " (other desk)" : "")))
                    << other << QString::fromLatin1(write);
    }
    void aSettledOrderIsNeverRewritten()
    {
        QFETCH(bool, otherDesk);
        QFETCH(QString, write);
        // A card with a balance of 100 that the 20 order can be charged to.
        seedCard({ .hykh = "1001", .xm = QStringLiteral("张三"), .sj = "13800000001", .zt = QStringLiteral("正常"),
            .ye = Money::fromUnits(100).raw(), .jf = 0 });
        // A new order with one line of 20, written while it is still open.
        const Orders::Stored order = Orders::addOrder(orderAt(kMorning, Orders::NewOrderNumber()));
        const QVariant line = Orders::saveLine({ {}, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"),
            money("20"), money("20") });
        // The list this desk holds, read before the settlement.
        const Order stale { order.id, kMorning, order.yybh, {}, {}, QStringLiteral("轿车"), {} };
        if (otherDesk) {
            // The other desk settles by updating yydj on its own connection, so only the database
            // row shows that the order is settled.
            const QSqlDatabase desk2 = QSqlDatabase::database(db_->openSecondConnection(QStringLiteral("desk2")));
            Sql::exec(desk2,
                QStringLiteral("update yydj set zt='已结算',hykh='1001',xm='张三',ssje=:ssje where yybh=:yybh"),
                { { "ssje", money("20").toDb() }, { "yybh", order.yybh } });
        } else {
            // Settling here charges the card for the 20 total through Checkout.
            Checkout::ChargeCard({ "1001", {}, order.yybh, money("20"), money("20"), "13800000001", QStringLiteral("张三") });
        }
        // Snapshot taken after settlement; each kind of write must be refused with the settled
        // message and leave this snapshot unchanged.
        const QStringList before = ordersAndLines();
        // refusalOf runs the write and yields the message it was refused with.
        const QString refusal = refusalOf([&] {
            if (write == "add line")
                Orders::saveLine({ {}, order.yybh, QStringLiteral("打蜡"), QStringLiteral("轿车"), money("50"), money("50") });
            else if (write == "edit line")
                Orders::saveLine({ line, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), money("99"), money("20") });
            else if (write == "delete line")
                Orders::deleteLine(line, order.yybh);
            else if (write == "header")
                Orders::saveHeader(stale);
            else if (write == "reprice")
                Orders::repriceOrder(order.yybh, QStringLiteral("SUV"));
            else
                Orders::voidOrder(order.id, order.yybh);
        });
        // Every kind of write, including the stale header from the list read before settlement,
        // gets the same message.
        QCOMPARE(refusal, QStringLiteral("该单据已结帐，不能修改！"));
        QCOMPARE(ordersAndLines(), before);
        // Re-totalling after a line dialog closed writes nothing either.
        Orders::UpdateOrderTotal(order.yybh);
        // Re-totalling a settled order is silently skipped rather than refused.
        QCOMPARE(ordersAndLines(), before);
        // The second connection is removed after its handle has left scope inside the branch
        // above.
        if (otherDesk)
            QSqlDatabase::removeDatabase(QStringLiteral("desk2"));
    }

    // Prices that add up past what an amount holds are refused in words, before the sum overflows.
    void aLineThatWouldOverflowTheTotalIsRefused()
    {
        const Orders::Stored order = Orders::addOrder(orderAt(kMorning, Orders::NewOrderNumber()));
        // One line at max minus 5 raw units; since 19.99 is stored as 199900, a price of 1 adds
        // far more than 5 raw units and would overflow the qint64 sum.
        const Money big = Money::fromRaw(std::numeric_limits<qint64>::max() - 5);
        Orders::saveLine({ {}, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), big, big });
        const QStringList before = ordersAndLines();
        QCOMPARE(refusalOf([&] {
            Orders::saveLine({ {}, order.yybh, QStringLiteral("打蜡"), QStringLiteral("轿车"), money("1"), money("1") });
        }),
            QStringLiteral("单据合计金额超出允许的范围，未能保存。"));
        // The refused line is not stored and the order's total is unchanged.
        QCOMPARE(ordersAndLines(), before);
    }

    void numbersFollowTheHighestOfTheDay_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("next");
        QTest::newRow("first of the day") << QStringList {} << "20240305001";
        QTest::newRow("second") << QStringList { "20240305001" } << "20240305002";
        // The next number follows the highest, not the count: with 001 and 003 stored it is 004.
        QTest::newRow("a void in the middle") << QStringList { "20240305001", "20240305003" } << "20240305004";
        // After 999 the running part grows to four digits.
        QTest::newRow("999, then 1000") << QStringList { "20240305998", "20240305999" } << "202403051000";
        // As text, 1000 sorts below 999; the highest is taken by value, so 1001 follows.
        QTest::newRow("after 1000, by value not text")
            << QStringList { "20240305999", "202403051000" } << "202403051001";
        // Numbers from the day before and the day after, and a seven-character text, do not count
        // for this day.
        QTest::newRow("other days do not count")
            << QStringList { "20240304007", "20240306002", "2024030" } << "20240305001";
    }
    void numbersFollowTheHighestOfTheDay()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, next);
        for (const QString &n : stored)
            storeNumber(n);
        QCOMPARE(Orders::NewOrderNumber(), next);
    }

    void voidingNeverHandsOutANumberInUse()
    {
        // Three orders numbered 001 to 003, then a line on 002; voiding 002 removes that line with
        // it.
        for (int i = 0; i < 3; ++i)
            Orders::addOrder(orderAt(kMorning, Orders::NewOrderNumber()));
        addLine("20240305002", QStringLiteral("洗车"), "20");
        const QVariant second = rowOf(QStringLiteral("select id from yydj where yybh='20240305002'"))["id"];
        Orders::voidOrder(second, QStringLiteral("20240305002"));
        QCOMPARE(rowCount("yyxd"), 0);
        QCOMPARE(rowCount("yydj"), 2);
        // A count of the day's orders would give 003 again.
        QCOMPARE(Orders::NewOrderNumber(), QStringLiteral("20240305004"));

        // Voiding the day's latest order lets the next order take its number again.
        const Orders::Stored latest = Orders::addOrder(orderAt(kMorning, Orders::NewOrderNumber()));
        // With 004 voided the highest is 003 again, so 004 is offered once more.
        QCOMPARE(latest.yybh, QStringLiteral("20240305004"));
        Orders::voidOrder(latest.id, latest.yybh);
        QCOMPARE(Orders::NewOrderNumber(), QStringLiteral("20240305004"));
    }

    void aCancelledNewOrderLeavesItsNumberFree()
    {
        // NewOrderNumber only proposes a number: calling it twice gives the same one and stores
        // nothing, so a cancelled new order uses up no number.
        const QString first = Orders::NewOrderNumber();
        QCOMPARE(Orders::NewOrderNumber(), first);
        QCOMPARE(rowCount("yydj"), 0);
        const Orders::Stored s = Orders::addOrder(orderAt(kMorning, first));
        QCOMPARE(s.yybh, first);
        // Once 001 is stored, the next proposal moves on to 002.
        QCOMPARE(Orders::NewOrderNumber(), QStringLiteral("20240305002"));
    }

    void theLastSecondBelongsToItsDay()
    {
        // At 23:59:59.900 the order still takes that day's prefix and 001; the next number of that
        // day is 002.
        const QDateTime lastSecond(QDate(2024, 3, 5), QTime(23, 59, 59, 900));
        setClock(lastSecond);
        Orders::addOrder(orderAt(lastSecond, Orders::NewOrderNumber()));
        QCOMPARE(rowOf(QStringLiteral("select yybh,rq from yydj"))["yybh"].toString(), QStringLiteral("20240305001"));
        QCOMPARE(Orders::NewOrderNumber(), QStringLiteral("20240305002"));

        // Just after midnight the new day has no orders, so numbering starts again at 001.
        setClock(QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
        QCOMPARE(Orders::NewOrderNumber(), QStringLiteral("20240306001"));
    }

    void aNumberTakenByAnotherDeskMeanwhileIsNotShared()
    {
        const QString name = db_->openSecondConnection(QStringLiteral("other desk"));
        {
            const QSqlDatabase other = QSqlDatabase::database(name);
            // Both desks open a new order at the same moment, then save in turn.
            for (int round = 0; round < 5; ++round) {
                // Neither desk has saved yet, so both proposals agree.
                const QString mine = Orders::NewOrderNumber(dm().db());
                const QString theirs = Orders::NewOrderNumber(other);
                QCOMPARE(theirs, mine);
                // The other desk saves first and keeps its number; this desk's addOrder then
                // stores a different number and returns it.
                const Orders::Stored t = Orders::addOrder(other, orderAt(kMorning, theirs, QStringLiteral("越野车")));
                const Orders::Stored m = Orders::addOrder(dm().db(), orderAt(kMorning, mine));
                QCOMPARE(t.yybh, theirs);
                QVERIFY(m.yybh != t.yybh);
                // The number returned is the one the stored row holds.
                QCOMPARE(
                    rowOf(QStringLiteral("select yybh from yydj where id=:id"), { { "id", m.id } })["yybh"].toString(),
                    m.yybh);
            }
        }
        QSqlDatabase::removeDatabase(name);
        QStringList numbers;
        for (const QVariantMap &r : rowsOf(QStringLiteral("select yybh from yydj order by yybh")))
            numbers << r["yybh"].toString();
        // Five rounds of two saves give ten distinct numbers, from 001 to 010 of the day.
        QCOMPARE(numbers.size(), 10);
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 10);
        QCOMPARE(numbers.first(), QStringLiteral("20240305001"));
        QCOMPARE(numbers.last(), QStringLiteral("20240305010"));
    }

    void theDatabaseRefusesASharedNumber()
    {
        storeNumber(QStringLiteral("20240305001"));
        // The operator reads first, in Chinese, what failed; the engine's words follow for support.
        const QString refusal = refusalOf([] { dm().exec(QStringLiteral("insert into yydj(yybh) values('20240305001')")); });
        // The refusal's first line is a fixed message for a failed save, and the engine's own text
        // follows after a line break.
        QCOMPARE(refusal.section(u'\n', 0, 0), QStringLiteral("数据库操作失败，未能保存。"));
        QVERIFY(refusal.contains(u'\n'));
        QCOMPARE(rowCount("yydj"), 1);
        const QString read = refusalOf([] { dm().exec(QStringLiteral("select nosuchcolumn from yydj")); });
        // A failed read gets a different fixed first line from a failed save.
        QCOMPARE(read.section(u'\n', 0, 0), QStringLiteral("数据库操作失败，未能读取数据。"));
    }

    void totalsAreTheSumOfTheLines()
    {
        Orders::addOrder(orderAt(kMorning, QStringLiteral("20240305001")));
        Orders::addOrder(orderAt(kMorning, QStringLiteral("20240305002")));
        addLine("20240305001", QStringLiteral("洗车"), "20.5");
        addLine("20240305001", QStringLiteral("打蜡"), "49.9999");
        addLine("20240305002", QStringLiteral("洗车"), "30");
        // Only the re-totalled order changes: 20.5 + 49.9999 = 70.4999 in both hjje and ssje. The
        // other order's line was written directly, so it stays 0/0.
        Orders::UpdateOrderTotal(QStringLiteral("20240305001"));
        QCOMPARE(total("20240305001"), QStringLiteral("70.4999/70.4999"));
        QCOMPARE(total("20240305002"), QStringLiteral("0/0"));
    }

    void anOrderWithoutLinesTotalsZero()
    {
        Orders::addOrder(orderAt(kMorning, QStringLiteral("20240305001")));
        // Stale totals, which re-totalling must overwrite.
        dm().exec(QStringLiteral("update yydj set hjje=990000,ssje=880000"));
        Orders::UpdateOrderTotal(QStringLiteral("20240305001"));
        const QVariantMap r = rowOf(QStringLiteral("select hjje,ssje from yydj"));
        // With no lines, both totals become the integer 0 rather than staying as they were or
        // turning null.
        QCOMPARE(r["hjje"], QVariant(0));
        QCOMPARE(r["ssje"], QVariant(0));
    }

    void priceLookup_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("price");
        QTest::newRow("the model's price over a different base") << "洗车"
                                                                 << "越野车"
                                                                 << "35.55";
        // A stored model price of 0 is used over the base price of 50, so a model row counts even
        // when its price is zero.
        QTest::newRow("a model price of 0 is the price") << "打蜡"
                                                         << "越野车"
                                                         << "0";
        QTest::newRow("the base price when the model has none") << "洗车"
                                                                << "商务车"
                                                                << "19.99";
        // This item has no base price and only a price for another model, so it costs 0.
        QTest::newRow("neither") << "抛光"
                                 << "越野车"
                                 << "0";
        QTest::newRow("another model's price is not taken") << "抛光"
                                                            << "轿车"
                                                            << "0";
    }
    void priceLookup()
    {
        QFETCH(QString, item);
        QFETCH(QString, model);
        QFETCH(QString, price);
        // Raw amounts carry four decimals: 199900 is 19.99 and 355500 is 35.55.
        dm().exec(QStringLiteral("insert into fwxm(fwxmmc,jg) values('洗车',199900),('打蜡',500000)"));
        dm().exec(QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,jg) "
                                 "values('洗车','越野车',355500),('打蜡','越野车',0),('抛光','货车',10000)"));
        QCOMPARE(Orders::LookupServicePrice(item, model), *Money::parse(price));
    }

    void repricingChangesOnlyThePricesAndTheTotal()
    {
        dm().exec(QStringLiteral("insert into fwxm(fwxmmc,jg) values('打蜡',500000)"));
        dm().exec(QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,jg) values('洗车','越野车',350000)"));
        Orders::addOrder(orderAt(kMorning, QStringLiteral("20240305001")));
        addLine("20240305001", QStringLiteral("洗车"), "20");
        addLine("20240305001", QStringLiteral("打蜡"), "40");
        addLine("20240305001", QStringLiteral("抛光"), "60");
        // The first item takes the model price 35, the second the base price 50, and the third has
        // neither and gets 0. cx stays as it was and the line ssje values stay 20, 40 and 60.
        Orders::repriceOrder(QStringLiteral("20240305001"), QStringLiteral("越野车"));
        QCOMPARE(linePrices("20240305001"), (QStringList { "洗车|轿车|35|20", "打蜡|轿车|50|40", "抛光|轿车|0|60" }));
        // Both hjje and ssje become 85, the sum of the new prices 35 + 50 + 0.
        QCOMPARE(total("20240305001"), QStringLiteral("85/85"));
    }

    void aFailedRepricingChangesNothing()
    {
        dm().exec(
            QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,jg) values('洗车','越野车',350000),('打蜡','越野车',1)"));
        Orders::addOrder(orderAt(kMorning, QStringLiteral("20240305001")));
        addLine("20240305001", QStringLiteral("洗车"), "20");
        addLine("20240305001", QStringLiteral("打蜡"), "40");
        Orders::UpdateOrderTotal(QStringLiteral("20240305001"));
        // The trigger fails only the update of the second line, after the first line's update has
        // had its turn.
        failOn("before update", "yyxd", QStringLiteral("new.xmmc='打蜡'"));
        QVERIFY_THROWS_EXCEPTION(
            DbError, Orders::repriceOrder(QStringLiteral("20240305001"), QStringLiteral("越野车")));
        // The whole repricing is undone: both lines and the 60/60 total are as before.
        QCOMPARE(linePrices("20240305001"), (QStringList { "洗车|轿车|20|20", "打蜡|轿车|40|40" }));
        QCOMPARE(total("20240305001"), QStringLiteral("60/60"));
    }

    void aFailedVoidKeepsTheLines()
    {
        const Orders::Stored s = Orders::addOrder(orderAt(kMorning, QStringLiteral("20240305001")));
        addLine(s.yybh, QStringLiteral("洗车"), "20");
        // The trigger fails the header delete, so the void must keep the order's lines as well.
        failOn("before delete", "yydj", QString());
        QVERIFY_THROWS_EXCEPTION(DbError, Orders::voidOrder(s.id, s.yybh));
        QCOMPARE(rowCount("yyxd"), 1);
        QCOMPARE(rowCount("yydj"), 1);
    }

    void savingAndDeletingLinesKeepTheTotal()
    {
        const Orders::Stored s = Orders::addOrder(orderAt(kMorning, QStringLiteral("20240305001")));
        // A line saved without an id is added and its id returned; saving with that id rewrites
        // the same line. Each save re-totals the order.
        const QVariant wash = Orders::saveLine(
            { {}, s.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), money("25"), money("20") });
        Orders::saveLine({ {}, s.yybh, QStringLiteral("打蜡"), QStringLiteral("轿车"), money("50"), money("50") });
        // 25 + 50 = 75 in both totals, even though the first line's ssje is 20.
        QCOMPARE(total(s.yybh), QStringLiteral("75/75"));
        Orders::saveLine({ wash, s.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), money("30"), money("20") });
        QCOMPARE(linePrices(s.yybh), (QStringList { "洗车|轿车|30|20", "打蜡|轿车|50|50" }));
        // Raising the first line to 30 gives 30 + 50 = 80.
        QCOMPARE(total(s.yybh), QStringLiteral("80/80"));
        for (const QVariantMap &r : rowsOf(QStringLiteral("select id from yyxd")))
            Orders::deleteLine(r["id"], s.yybh);
        // Deleting every line through deleteLine brings the totals back to 0/0.
        QCOMPARE(total(s.yybh), QStringLiteral("0/0"));
    }

    void theLinesListShowsOnlyTheOrdersLines()
    {
        // Lines are written without any header row.
        addLine("20240305001", QStringLiteral("洗车"), "20");
        addLine("20240305002", QStringLiteral("打蜡"), "40");
        // With no order number the query returns no rows but still has the line columns, so a view
        // can bind to it before an order is chosen.
        const Orders::Query none = Orders::RefreshOrderLines(std::nullopt);
        QSqlQuery q = dm().exec(none.sql, none.params);
        QVERIFY(!q.next());
        QVERIFY(q.record().indexOf(QStringLiteral("xmmc")) >= 0);
        // With a number, only that order's single line is returned.
        const Orders::Query one = Orders::RefreshOrderLines(QStringLiteral("20240305002"));
        const QList<QVariantMap> rows = rowsOf(one.sql, one.params);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()["xmmc"].toString(), QStringLiteral("打蜡"));
    }
};

CARWASH_TEST(OrdersTest)
#include "test_orders.moc"
