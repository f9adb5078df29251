/*
 * Checks point redemption against a fresh temporary database for each test function, with the
 * clock fixed at kNoon and the redemption message switched on with kTemplate. Each case seeds card
 * 1001 with a balance and calls Points::RedeemPoints. It then reads jf back and counts dxfsjl rows
 * to see whether a message was queued. The other cases cover the message text, the switch turned
 * off, refusals that must write nothing, Points::proposedRedemption and the exact matching of
 * Points::CardExists.
 */
#include "core/points.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

namespace {

Money money(const QString &text) { return *Money::parse(text); }

const QDateTime kNoon(QDate(2024, 3, 5), QTime(12, 30, 5));
const QString kTemplate
    = QStringLiteral("您的卡号[CardNO.]于[Date]在我店用积分兑换礼品[Gift]，所用积分[Points]，积分余额["
                     "PointsBlance]，欢迎惠顾！");

// Seeds card 1001 with the given points in jf as Money's raw value, a zero ye and the status zt,
// which is 正常 unless given.
void seedPoints(const QString &points, const char *zt = "正常")
{
    seedCard({ .hykh = "1001",
        .klx = "金卡",
        .xm = "张三",
        .sj = "13800000001",
        .zt = zt,
        .ye = 0,
        .jf = money(points).raw() });
}

Points::Redemption redemption(const QString &typed, const QString &gift = QStringLiteral("毛巾"))
{
    // Both card fields are 1001, and the amount is typed parsed, with typed itself passed as well;
    // the last field is the number seeded as sj, which messageText finds in mbsjh.
    return { "1001", "1001", money(typed), typed, gift, "13800000001" };
}

QString storedPoints()
{
    // A null jf reads as zero, and toPlainString gives texts such as 114.5 or 0, the form the data
    // rows use.
    return Money::fromDbOrZero(rowOf(QStringLiteral("select jf from hyda where hykh='1001'"))["jf"]).toPlainString();
}

} // namespace

class PointsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // Every Clock::now returns kNoon, which fixes the [Date] of the message; cleanup passes an
        // empty function to drop it again.
        Clock::set([] { return kNoon; });
        // With the switch on, each Done outcome in redeem queues one dxfsjl row.
        dm().exec(QStringLiteral("update xtcs set dhjfsendmsg=1,dhjfmsg=:m"), { { "m", kTemplate } });
    }
    void cleanup()
    {
        Clock::set({});
        db_.reset();
    }

    void redeem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("left");
        QTest::newRow("all of 120") << "120"
                                    << "120" << int(Points::Outcome::Done) << "0";
        QTest::newRow("121 of 120") << "120"
                                    << "121" << int(Points::Outcome::Exceeds) << "120";
        // Redeeming 0 is Done and still queues a message, while the balance stays 120.
        QTest::newRow("0 passes") << "120"
                                  << "0" << int(Points::Outcome::Done) << "120";
        QTest::newRow("5.5") << "120"
                             << "5.5" << int(Points::Outcome::Done) << "114.5";
        // 11 is less than one above 10.6 and is still refused, leaving the fractional balance as
        // it was.
        QTest::newRow("10.6 refuses 11") << "10.6"
                                         << "11" << int(Points::Outcome::Exceeds) << "10.6";
        QTest::newRow("10.6 gives 10.6") << "10.6"
                                         << "10.6" << int(Points::Outcome::Done) << "0";
    }
    void redeem()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(QString, left);
        seedPoints(stored);
        const Points::Outcome out = Points::RedeemPoints(redemption(typed));
        QCOMPARE(int(out.result), result);
        QCOMPARE(storedPoints(), left);
        // Exceeds writes no message.
        QCOMPARE(rowCount(QStringLiteral("dxfsjl")), result == int(Points::Outcome::Done) ? 1 : 0);
        if (result == int(Points::Outcome::Done))
            QCOMPARE(out.left, money(left));
    }

    void messageText()
    {
        // A card with status 挂失 still redeems, as the balance of 100 below shows.
        seedPoints("120", "挂失");
        Points::RedeemPoints(redemption(QStringLiteral("20")));
        const QVariantMap sms = rowOf(QStringLiteral("select * from dxfsjl"));
        QCOMPARE(sms["dxlb"].toString(), QStringLiteral("兑换"));
        // Worked: 120 less 20 gives 100 for [PointsBlance], and kNoon fills [Date] as 2024-03-05
        // 12:30:05.
        QCOMPARE(sms["dxnr"].toString(),
            QStringLiteral(
                "您的卡号1001于2024-03-05 12:30:05在我店用积分兑换礼品毛巾，所用积分20，积分余额100，欢迎惠顾！"));
        QCOMPARE(sms["mbsjh"].toString(), QStringLiteral("13800000001"));
        QCOMPARE(storedPoints(), QStringLiteral("100"));
    }

    void switchedOffQueuesNothing()
    {
        dm().exec(QStringLiteral("update xtcs set dhjfsendmsg=0"));
        seedPoints("120");
        QCOMPARE(Points::RedeemPoints(redemption(QStringLiteral("20"))).result, Points::Outcome::Done);
        QCOMPARE(rowCount(QStringLiteral("dxfsjl")), 0);
    }

    void refusedWithoutWriting()
    {
        seedPoints("120");
        // Card 1002 was never seeded, so the outcome is NoCard rather than an exception.
        QCOMPARE(Points::RedeemPoints({ "1002", "1002", money("1"), "1", {}, {} }).result, Points::Outcome::NoCard);
        // A negative amount throws AppError instead of returning an outcome.
        QVERIFY_THROWS_EXCEPTION(AppError, Points::RedeemPoints(redemption(QStringLiteral("-5"))));
        QCOMPARE(storedPoints(), QStringLiteral("120"));
        QCOMPARE(rowCount(QStringLiteral("dxfsjl")), 0);
    }

    void proposalNeverExceedsStored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("fraction kept") << "10.6"
                                       << "10.6";
        QTest::newRow("whole") << "120"
                               << "120";
        // A balance below zero proposes 0.
        QTest::newRow("below zero") << "-0.4"
                                    << "0";
    }
    void proposalNeverExceedsStored()
    {
        QFETCH(QString, stored);
        QFETCH(QString, proposed);
        QCOMPARE(Points::proposedRedemption(money(stored)), money(proposed));
    }

    void cardExistsTakesTheNumberAsGiven()
    {
        seedPoints("1");
        QVERIFY(Points::CardExists(QStringLiteral("1001")));
        // The number is not trimmed, so a leading blank finds no card.
        QVERIFY(!Points::CardExists(QStringLiteral(" 1001")));
        QVERIFY(!Points::CardExists(QStringLiteral("1002")));
    }
};

CARWASH_TEST(PointsTest)
#include "test_points.moc"
