/*
 * Tests Checkout against a TempDb whose Clock is pinned to kNoon, so timestamps in records and
 * messages compare exactly. The helpers seed one order (kOrder), one member card "1001" and the
 * xtcs settings (point rate, message switch, message template). chargeOf builds a Charge whose
 * points come from pointsFor at the moment it is called, so setSettings must run first. The tests
 * check that ChargeCard writes the order, card, record and message together or none of them, and
 * that a refused charge leaves everything as verifyNothingWritten expects.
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

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <limits>
#include <memory>

namespace {

// The parse result is dereferenced unchecked, so callers pass only well-formed amounts.
Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// Record and message times in the expectations are this value formatted to the second.
const QDateTime kNoon(QDate(2024, 3, 5), QTime(12, 30, 5));
const QString kOrder = QStringLiteral("20240305001");

// The update has no where clause, so it sets every xtcs row. The default template puts the six
// placeholders between '|' separators, which is why the expected message text is six values joined
// by '|'.
void setSettings(const char *rate, bool sms,
    const QString &text = QStringLiteral("[CardNO.]|[ConsumeAmount]|"
                                         "[Blance]|[Points]|[PointsBlance]|[Date]"))
{
    dm().exec(QStringLiteral("update xtcs set jfl=:jfl,xfsendmsg=:on,xfmsg=:msg"),
        { { "jfl", money(rate).toDb() }, { "on", sms ? 1 : 0 }, { "msg", text } });
}

// The order is dated an hour before the pinned clock; hjje and ssje are then overwritten so each
// test controls the total, which verifyNothingWritten expects to be 35.
void seedOrder(const char *total)
{
    Orders::addOrder({ {}, kNoon.addSecs(-3600), kOrder, {}, {}, QStringLiteral("越野车"), QStringLiteral("打蜡") });
    dm().exec(QStringLiteral("update yydj set hjje=:t,ssje=:t where yybh=:yybh"),
        { { "t", money(total).toDb() }, { "yybh", kOrder } });
}

// Card "1001" with status 正常; balance and points are given as Money and stored raw.
void seedMember(const char *balance, const char *points = "0")
{
    seedCard({ .hykh = "1001",
        .klx = "金卡",
        .xm = "张三",
        .sj = "13800000001",
        .zt = "正常",
        .ye = money(balance).raw(),
        .jf = money(points).raw() });
}

// Points are taken from pointsFor at the current rate: with rate 0.5, an amount of 28 gives 14.
Checkout::Charge chargeOf(const char *amount)
{
    const Money a = money(amount);
    return { "1001", "金卡", kOrder, Checkout::pointsFor(a), a, "13800000001", "张三" };
}

// Gives "balance/points", e.g. "72/17" after a 28 charge on 100 balance and 3 points at rate 0.5.
QString card()
{
    const QVariantMap r = rowOf(QStringLiteral("select ye,jf from hyda where hykh='1001'"));
    return Money::fromDbOrZero(r["ye"]).toPlainString() + u'/' + Money::fromDbOrZero(r["jf"]).toPlainString();
}

// Status, card, name, card type, total and paid amount joined by '|'; before settlement the member
// fields are empty.
QString orderState()
{
    const QVariantMap r = rowOf(QStringLiteral("select * from yydj where yybh=:yybh"), { { "yybh", kOrder } });
    return QStringList { r["zt"].toString(), r["hykh"].toString(), r["xm"].toString(), r["klx"].toString(),
        Money::fromDbOrZero(r["hjje"]).toPlainString(), Money::fromDbOrZero(r["ssje"]).toPlainString() }
        .join(u'|');
}

// Nothing of a settlement is on file: the order open, the card untouched, no record, no message.
void verifyNothingWritten(const QString &cardBefore)
{
    // Requires the order to have been seeded with a total of 35.
    QCOMPARE(orderState(), QStringLiteral("未结算||||35|35"));
    QCOMPARE(card(), cardBefore);
    QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 0);
    QCOMPARE(rowCount(QStringLiteral("dxfsjl")), 0);
}

} // namespace

class CheckoutTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // Pins the time every record and message is stamped with.
        Clock::set([] { return kNoon; });
    }
    void cleanup()
    {
        // Clears the pinned time so it does not outlive this test.
        Clock::set({});
        db_.reset();
    }

    // Each due value is 35 times the shown two-decimal factor, rounded to whole units half up:
    // 0.80 gives 28, 0.90 gives 31.5 and so 32, and a type with no entry falls back to 1.00 and
    // 35.
    void discount_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("due");
        QTest::newRow("0.8") << QStringLiteral("金卡") << "0.80"
                             << "28";
        QTest::newRow("0.9 rounds half up") << QStringLiteral("银卡") << "0.90"
                                            << "32";
        QTest::newRow("empty type") << QString() << "1.00"
                                    << "35";
        QTest::newRow("unknown type") << QStringLiteral("钻石卡") << "1.00"
                                      << "35";
        // 双卡 is inserted twice, first with 0.7 and then with 0.5; the first one is expected to
        // win, and 35 × 0.70 = 24.5 rounds to 25.
        QTest::newRow("first of a name") << QStringLiteral("双卡") << "0.70"
                                         << "25";
    }
    void discount()
    {
        QFETCH(QString, type);
        QFETCH(QString, shown);
        QFETCH(QString, due);
        for (const auto &[name, zk] :
            { std::pair { "金卡", "0.8" }, { "银卡", "0.9" }, { "双卡", "0.7" }, { "双卡", "0.5" } })
            dm().exec(QStringLiteral("insert into hyklx(hyklx,zk) values(:n,:zk)"),
                { { "n", QString::fromUtf8(name) }, { "zk", money(zk).toDb() } });
        // The factor is compared as shown with two decimals, then that shown text is multiplied,
        // as the screen does.
        const Money factor = Checkout::CardDiscount(type);
        QCOMPARE(factor.format00(), shown);
        // The screen multiplies the whole total shown by the two-decimal discount shown.
        QCOMPARE(money("35").times(*Money::parse(factor.format00()))->format0(), due);
    }

    void settlesOrderCardAndMessageTogether()
    {
        // Rate 0.5 with the message switched on; charging 28 on a card holding 100 and 3 points
        // should leave 72 and 3 + 14 = 17.
        setSettings("0.5", true);
        seedOrder("35");
        seedMember("100", "3");
        Checkout::ChargeCard(chargeOf("28"));

        // The paid amount becomes 28 while the total stays 35.
        QCOMPARE(orderState(), QStringLiteral("已结算|1001|张三|金卡|35|28"));
        QCOMPARE(card(), QStringLiteral("72/17"));
        const QVariantMap record = rowOf(QStringLiteral("select * from hyxfjl"));
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1);
        QCOMPARE(record["rq"].toString(), QStringLiteral("2024-03-05 12:30:05"));
        QCOMPARE(record["hykh"].toString(), QStringLiteral("1001"));
        QCOMPARE(record["sj"].toString(), QStringLiteral("13800000001"));
        QCOMPARE(record["cx"].toString(), QStringLiteral("越野车"));
        QCOMPARE(record["yybh"].toString(), kOrder);
        QCOMPARE(Money::fromDbOrZero(record["xfje"]), money("28"));
        QCOMPARE(Money::fromDbOrZero(record["jf"]), money("14"));
        // A checkout record carries no visit count.
        QVERIFY(record["kycs"].isNull());
        const QVariantMap sms = rowOf(QStringLiteral("select * from dxfsjl"));
        QCOMPARE(sms["dxlb"].toString(), QStringLiteral("消费"));
        // Template filled with card, amount, balance after, points earned, points after and the
        // pinned time.
        QCOMPARE(sms["dxnr"].toString(), QStringLiteral("1001|28|72|14|17|2024-03-05 12:30:05"));
        QCOMPARE(sms["mbsjh"].toString(), QStringLiteral("13800000001"));
    }

    // The check uses the stored balance, not its rounded display: 27.6 shows as 28 but is refused,
    // and so is 27.9999.
    void balanceIsTheStoredOne_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("passes");
        QTest::newRow("equal leaves 0") << "28"
                                        << "28" << true;
        QTest::newRow("27.6 shown as 28") << "27.6"
                                          << "28" << false;
        QTest::newRow("a cent short") << "27.9999"
                                      << "28" << false;
    }
    void balanceIsTheStoredOne()
    {
        QFETCH(QString, stored);
        QFETCH(QString, amount);
        QFETCH(bool, passes);
        setSettings("1", true);
        seedOrder("35");
        seedMember(stored.toLatin1().constData());
        const QString before = card();
        // refusalOf gives an empty string when the call goes through.
        const QString refused = refusalOf([&] { Checkout::ChargeCard(chargeOf(amount.toLatin1().constData())); });
        if (passes) {
            QCOMPARE(refused, QString());
            // Rate 1, so 28 points, and the balance falls exactly to 0.
            QCOMPARE(card(), QStringLiteral("0/28"));
        } else {
            QCOMPARE(refused, QStringLiteral("该会员卡余额不足！"));
            verifyNothingWritten(before);
        }
    }

    // Products keep all their decimals: 0.1 × 99999.99 = 9999.999, and 1.5 × 3.33 = 4.995 is not
    // rounded to two places.
    void pointsAreExact_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("points");
        QTest::newRow("0.5") << "0.5"
                             << "28"
                             << "14";
        QTest::newRow("no single-precision loss") << "0.1"
                                                  << "99999.99"
                                                  << "9999.999";
        QTest::newRow("overwritten amount") << "1.5"
                                            << "3.33"
                                            << "4.995";
    }
    void pointsAreExact()
    {
        QFETCH(QString, rate);
        QFETCH(QString, amount);
        QFETCH(QString, points);
        setSettings(rate.toLatin1().constData(), false);
        QCOMPARE(Checkout::pointsFor(*Money::parse(amount)), *Money::parse(points));
    }

    void emptyParametersGiveRateOneAndNoMessage()
    {
        // With no settings row, the rate is taken as 1 (28 points for 28) and no message row is
        // written; the balance is 50 − 28 = 22.
        dm().exec(QStringLiteral("delete from xtcs"));
        seedOrder("35");
        seedMember("50");
        Checkout::ChargeCard(chargeOf("28"));
        QCOMPARE(card(), QStringLiteral("22/28"));
        QCOMPARE(rowCount(QStringLiteral("dxfsjl")), 0);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1);
    }

    void failingMessageUndoesTheSettlement()
    {
        setSettings("1", true);
        seedOrder("35");
        seedMember("50");
        // Inserts into dxfsjl are made to fail, so the message is the last write to break.
        // ChargeCard must throw DbError, and the order, card and record written before it must be
        // undone.
        refuseWrites(QStringLiteral("refuse"), QStringLiteral("before insert"), QStringLiteral("dxfsjl"));
        QVERIFY_THROWS_EXCEPTION(DbError, Checkout::ChargeCard(chargeOf("28")));
        verifyNothingWritten(QStringLiteral("50/0"));
    }

    void settledOrderIsNotSettledAgain()
    {
        setSettings("1", true);
        seedOrder("35");
        seedMember("100");
        Checkout::ChargeCard(chargeOf("28"));
        QCOMPARE(
            refusalOf([] { Checkout::ChargeCard(chargeOf("28")); }), QStringLiteral("该单据已结帐或已作废，不能结帐！"));
        QCOMPARE(card(), QStringLiteral("72/28"));
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1);
        QCOMPARE(rowCount(QStringLiteral("dxfsjl")), 1);
    }

    // A second connection settles the same order first, and its update is guarded by the unsettled
    // status. This desk's charge must then be refused rather than charging card 1001 on top.
    void twoDesksSettleTheSameOrder()
    {
        setSettings("1", true);
        seedOrder("35");
        seedMember("100");
        seedCard({ .hykh = "2002",
            .klx = "银卡",
            .xm = "李四",
            .sj = "13900000002",
            .zt = "正常",
            .ye = money("100").raw(),
            .jf = 0 });
        const QSqlDatabase other = QSqlDatabase::database(db_->openSecondConnection(QStringLiteral("desk2")));
        // Both desks have the order open as unsettled; the other desk settles it first with card 2002.
        const auto unsettledAt = [](const QSqlDatabase &db) {
            return Sql::scalar(db, QStringLiteral("select zt from yydj where yybh=:yybh"), { { "yybh", kOrder } })
                .toString();
        };
        QCOMPARE(unsettledAt(dm().db()), QStringLiteral("未结算"));
        QCOMPARE(unsettledAt(other), QStringLiteral("未结算"));
        {
            Transaction tx(other);
            QSqlQuery q = Sql::exec(other,
                QStringLiteral("update yydj set hykh='2002',zt='已结算' where yybh=:yybh and zt='未结算'"),
                { { "yybh", kOrder } });
            // Exactly one row changed, so the other desk's guarded update won.
            QCOMPARE(q.numRowsAffected(), 1);
            tx.commit();
        }
        QCOMPARE(
            refusalOf([] { Checkout::ChargeCard(chargeOf("28")); }), QStringLiteral("该单据已结帐或已作废，不能结帐！"));
        // Card 1001 keeps its 100, and the order keeps the other desk's card 2002.
        QCOMPARE(card(), QStringLiteral("100/0"));
        QCOMPARE(rowOf(QStringLiteral("select hykh from yydj"))["hykh"].toString(), QStringLiteral("2002"));
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 0);
        QCOMPARE(rowCount(QStringLiteral("dxfsjl")), 0);
    }

    // A card another desk marked lost or reissued after this desk looked it up is refused at the
    // charge itself, with the screen's own words.
    void aCardNoLongerInUseIsRefused_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("lost") << QStringLiteral("挂失");
        QTest::newRow("reissued") << QStringLiteral("已补卡");
    }
    void aCardNoLongerInUseIsRefused()
    {
        QFETCH(QString, status);
        setSettings("1", true);
        seedOrder("35");
        seedMember("100");
        const QSqlDatabase other = QSqlDatabase::database(db_->openSecondConnection(QStringLiteral("desk2")));
        Sql::exec(other, QStringLiteral("update hyda set zt=:zt where hykh='1001'"), { { "zt", status } });
        // The refusal is the fixed prefix followed by the status the other desk set.
        QCOMPARE(refusalOf([] { Checkout::ChargeCard(chargeOf("28")); }), QStringLiteral("卡号1001状态为") + status);
        verifyNothingWritten(QStringLiteral("100/0"));
    }

    // Points never go down at a checkout, and a product that cannot be held is refused, not wrapped.
    void pointsThatCannotBeAreRefused()
    {
        setSettings("1", false);
        seedOrder("35");
        seedMember("100", "10");
        Checkout::Charge negative = chargeOf("28");
        // A negative points value must be refused before anything is written.
        negative.points = money("-28");
        QCOMPARE(refusalOf([&] { Checkout::ChargeCard(negative); }), QStringLiteral("本次积分不能为负数，未能结帐！"));
        verifyNothingWritten(QStringLiteral("100/10"));
        // An absurd rate left in an older file: the product does not fit 64 bits.
        dm().exec(QStringLiteral("update xtcs set jfl=:jfl"), { { "jfl", std::numeric_limits<qint64>::max() } });
        // pointsFor refuses the overflowing product with a message instead of wrapping.
        QCOMPARE(refusalOf([] { Checkout::pointsFor(money("28")); }), QStringLiteral("本次积分超出允许的范围，未能结帐！"));
        // times returns an empty result when the product overflows qint64, in either direction; a
        // factor of 1 keeps the maximum exactly.
        QVERIFY(!Money::fromRaw(std::numeric_limits<qint64>::max()).times(money("2")));
        QVERIFY(!Money::fromRaw(std::numeric_limits<qint64>::min()).times(money("1.5")));
        QCOMPARE(Money::fromRaw(std::numeric_limits<qint64>::max()).times(money("1"))->raw(),
            std::numeric_limits<qint64>::max());
    }

    void voidedOrderIsNotSettled()
    {
        setSettings("1", false);
        seedOrder("35");
        seedMember("100");
        // With the order row gone it counts as voided, and it gets the same refusal as a settled
        // one.
        dm().exec(QStringLiteral("delete from yydj"));
        QCOMPARE(
            refusalOf([] { Checkout::ChargeCard(chargeOf("28")); }), QStringLiteral("该单据已结帐或已作废，不能结帐！"));
        QCOMPARE(card(), QStringLiteral("100/0"));
    }
};

CARWASH_TEST(CheckoutTest)
#include "test_checkout.moc"
