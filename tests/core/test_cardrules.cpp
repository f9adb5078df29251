/*
 * Checks the rules a card type puts on its cards: a validity in months that sets and extends the
 * card's expiry, a kind (time card or visit card), and a daily swipe limit. These are checked
 * through CardLedger, FrontDesk, Checkout, Members, CardTypes, Reports and Reversal. Every test
 * gets a new TempDb and a clock that returns now_; the at helper moves that time, so each write is
 * dated by the day the test last chose. Refusals are compared as message text from refusalOf, and
 * snapshot shows a refusal wrote nothing by comparing the touched tables as text before and after.
 * The last test drops newer columns and reopens the file to check that an older database is
 * brought up to date when opened.
 */
#include "core/cardledger.h"
#include "core/cardrules.h"
#include "core/cardtypes.h"
#include "core/checkout.h"
#include "core/frontdesk.h"
#include "core/members.h"
#include "core/orders.h"
#include "core/reminders.h"
#include "core/reports.h"
#include "core/reversal.h"
#include "core/settings.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/schema.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QProcess>
#include <QTest>
#include <memory>

namespace {

// Every row of the tables a refused swipe or checkout might touch, as text.
QString snapshot() { return tablesAsText({ "hyda", "hyxfjl", "hyczjl", "czrz", "yydj", "czbs", "dxfsjl", "txjl" }); }

QVariantMap cardRow(const QString &cardNo)
{
    // Binds the card number as the parameter k, so callers pass it without quoting.
    return rowOf(QStringLiteral("select * from hyda where hykh=:k"), { { "k", cardNo } });
}

// Writes an order with one 洗车 line of the given total, then charges it to the card. The charge
// uses points from Checkout::pointsFor and the card's stored klx, sj and xm. It returns the
// refusal text, which is empty when the charge went through.
QString settle(const QString &cardNo, Money total)
{
    const Orders::Stored order
        = Orders::addOrder({ {}, Clock::now(), Orders::NewOrderNumber(), {}, {}, QStringLiteral("轿车"), {} });
    Orders::saveLine({ {}, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), total, total });
    // The card row is read after the order is written, so the charge uses the card's current
    // values.
    const QVariantMap card = cardRow(cardNo);
    return refusalOf([&] {
        Checkout::ChargeCard({ cardNo, card["klx"].toString(), order.yybh, Checkout::pointsFor(total), total,
            card["sj"].toString(), card["xm"].toString() });
    });
}

} // namespace

class CardRulesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    // The only time Clock returns in these tests; it changes only through at, so nothing moves on
    // by itself between calls.
    QDateTime now_;

    // A day without a time means 10:00 of that day.
    void at(const QDate &day, const QTime &time = QTime(10, 0)) { now_ = QDateTime(day, time); }
    // The mobile is 1390000 followed by the card number, e.g. 1390000Q1 for Q1, which
    // refusalsWriteNothing passes back to the checkout.
    static void issue(const QString &cardNo, const QString &type, int visits = 0, Money amount = Money())
    {
        CardLedger::RechargeCard(
            { cardNo, type, QStringLiteral("王五"), QStringLiteral("1390000") + cardNo, {}, {}, {}, amount, visits });
    }
    // Passes no type, mobile or money, only visits, so any change to the expiry comes from the
    // type stored on the card.
    static void recharge(const QString &cardNo, int visits = 0)
    {
        CardLedger::RechargeCard({ cardNo, {}, QStringLiteral("王五"), {}, {}, {}, {}, Money(), visits });
    }
    // Takes one swipe at the desk at the clock's time and returns the refusal text, which is empty
    // when the swipe is allowed.
    static QString swipe(const QString &cardNo)
    {
        return refusalOf([&] { FrontDesk::deductVisit(dm().db(), cardNo, Clock::now()); });
    }

private slots:
    // The types are: 月卡, a time card valid 1 month with 1 swipe a day; 年卡, a time card valid 12
    // months with limit 0; 次卡, a visit card with no validity and 2 swipes a day; 季度次卡, a visit
    // card valid 3 months with limit 0. As the later tests show, a limit of 0 never refuses a
    // swipe.
    void init()
    {
        db_ = std::make_unique<TempDb>();
        at(QDate(2025, 6, 2));
        Clock::set([this] { return now_; });
        dm().setOperatorName(QStringLiteral("管理员"));
        CardTypes::add(QStringLiteral("月卡"), Money::fromUnits(1), { CardRules::timeCard(), 1, 1 });
        CardTypes::add(QStringLiteral("年卡"), Money::fromUnits(1), { CardRules::timeCard(), 12, 0 });
        CardTypes::add(QStringLiteral("次卡"), Money::fromUnits(1), { CardRules::visitCard(), 0, 2 });
        CardTypes::add(QStringLiteral("季度次卡"), Money::fromUnits(1), { CardRules::visitCard(), 3, 0 });
    }
    void cleanup()
    {
        Clock::set({});
        db_.reset();
    }

    // Issued with its type's validity, moved on by each recharge from the later of the day and the
    // old expiry; a month from the 31st ends on the month's last day.
    void expiryFollowsSales_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<QDate>("recharged");
        QTest::addColumn<QString>("afterIssue");
        QTest::addColumn<QString>("afterRecharge");
        // Issued 31 Jan, a month ends on 28 Feb. The recharge on 10 Feb is before that expiry, so
        // a month is added to 28 Feb, giving 28 Mar rather than 31 Mar.
        QTest::newRow("month end, recharged before expiry")
            << "月卡" << QDate(2025, 1, 31) << QDate(2025, 2, 10) << "2025-02-28"
            << "2025-03-28";
        // 31 Jan 2024 plus a month stops at 29 Feb in a leap year. A recharge on that day still
        // counts as before the expiry, so the next month ends 29 Mar.
        QTest::newRow("into a leap February, recharged on its last day")
            << "月卡" << QDate(2024, 1, 31) << QDate(2024, 2, 29) << "2024-02-29"
            << "2024-03-29";
        // 12 months from 29 Feb 2024 lands on 28 Feb 2025. The recharge on 5 Mar 2025 comes after
        // that, so the year runs from the recharge day, to 2026-03-05.
        QTest::newRow("from 29 February, recharged after expiry")
            << "年卡" << QDate(2024, 2, 29) << QDate(2025, 3, 5) << "2025-02-28"
            << "2026-03-05";
        // 3 months from 30 Nov 2025 is 28 Feb 2026. The recharge on 1 Jan is before that, so the
        // expiry moves 3 months to 28 May.
        QTest::newRow("a visit card with a validity")
            << "季度次卡" << QDate(2025, 11, 30) << QDate(2026, 1, 1) << "2026-02-28"
            << "2026-05-28";
        // A type with 0 months and a card with no type both read back with an empty expiry after
        // issue and after recharge.
        QTest::newRow("no validity") << "次卡" << QDate(2025, 1, 31) << QDate(2025, 2, 10) << ""
                                     << "";
        QTest::newRow("no type") << "" << QDate(2025, 1, 31) << QDate(2025, 2, 10) << ""
                                 << "";
    }
    void expiryFollowsSales()
    {
        QFETCH(QString, type);
        QFETCH(QDate, issued);
        QFETCH(QDate, recharged);
        QFETCH(QString, afterIssue);
        QFETCH(QString, afterRecharge);
        // Issuing at 23:59:59 and recharging at 00:00:01 shows that only the date, not the time of
        // day, enters the expiry.
        at(issued, QTime(23, 59, 59));
        issue(QStringLiteral("K1"), type, 1);
        QCOMPARE(cardRow(QStringLiteral("K1"))["yxq"].toString(), afterIssue);
        QCOMPARE(cardRow(QStringLiteral("K1"))["klx"].toString(), type);
        at(recharged, QTime(0, 0, 1));
        recharge(QStringLiteral("K1"), 1);
        QCOMPARE(cardRow(QStringLiteral("K1"))["yxq"].toString(), afterRecharge);
        // The latest 充值 trail row names the new expiry in xgh only when the card has one.
        const QVariantMap trail
            = rowOf(QStringLiteral("select xgq,xgh from czrz where dz='充值' order by id desc limit 1"));
        QCOMPARE(
            trail["xgh"].toString().contains(QStringLiteral("有效期至:") + afterRecharge), !afterRecharge.isEmpty());
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QString>("message");
        QTest::newRow("time card past its expiry at the desk") << "swipe month card"
                                                               << "该会员卡已过期（有效期至2025-02-28）！";
        QTest::newRow("visit card past its expiry, no visits left") << "swipe quarter card"
                                                                    << "该会员卡已过期（有效期至2025-02-28）！";
        QTest::newRow("checkout past the expiry") << "checkout quarter card"
                                                  << "该会员卡已过期（有效期至2025-02-28）！";
        QTest::newRow("over the daily limit") << "swipe visit card a third time"
                                              << "该会员卡今日已使用2次，已达每日上限！";
        QTest::newRow("time card's one swipe a day") << "swipe month card twice"
                                                     << "该会员卡今日已使用1次，已达每日上限！";
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, attempt);
        QFETCH(QString, message);
        // Setup: M1 (issued 31 Jan 2025) and Q1 (issued 28 Nov 2024, 3 months, no visits) both
        // expire 2025-02-28. V1 is a 次卡 with 5 visits and a limit of 2. On 28 Feb, V1 is swiped
        // twice and M1 once, which fills both daily limits for the two same-day attempts.
        at(QDate(2025, 1, 31));
        issue(QStringLiteral("M1"), QStringLiteral("月卡"));
        at(QDate(2024, 11, 28));
        issue(QStringLiteral("Q1"), QStringLiteral("季度次卡"), 0, Money::fromUnits(100));
        at(QDate(2025, 2, 28), QTime(8, 0));
        issue(QStringLiteral("V1"), QStringLiteral("次卡"), 5, Money::fromUnits(100));
        QCOMPARE(swipe(QStringLiteral("V1")), QString());
        QCOMPARE(swipe(QStringLiteral("V1")), QString());
        QCOMPARE(swipe(QStringLiteral("M1")), QString()); // valid through its last day

        QString refused;
        // Taken after the setup swipes, so only the refused attempt must leave the tables as they
        // are.
        const QString before = snapshot();
        if (attempt == QLatin1String("swipe visit card a third time"))
            refused = swipe(QStringLiteral("V1"));
        else if (attempt == QLatin1String("swipe month card twice"))
            refused = swipe(QStringLiteral("M1"));
        else {
            // Midnight starting 1 March is the first moment past the 28 Feb expiry.
            at(QDate(2025, 3, 1), QTime(0, 0, 0));
            if (attempt == QLatin1String("swipe month card"))
                refused = swipe(QStringLiteral("M1"));
            else if (attempt == QLatin1String("swipe quarter card"))
                refused = swipe(QStringLiteral("Q1"));
            else {
                // The order is written before the checkout; the checkout adds nothing to it.
                const Orders::Stored order = Orders::addOrder(
                    { {}, Clock::now(), Orders::NewOrderNumber(), {}, {}, QStringLiteral("轿车"), {} });
                Orders::saveLine({ {}, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), Money::fromUnits(10),
                    Money::fromUnits(10) });
                // Retaken once the order and its line exist, so the comparison covers only what
                // the refused checkout itself might write.
                const QString withOrder = snapshot();
                refused = refusalOf([&] {
                    Checkout::ChargeCard({ QStringLiteral("Q1"), QStringLiteral("季度次卡"), order.yybh, Money(),
                        Money::fromUnits(10), QStringLiteral("1390000Q1"), QStringLiteral("王五") });
                });
                QCOMPARE(refused, message);
                QCOMPARE(snapshot(), withOrder);
                // The checkout branch has already compared against withOrder, because before does
                // not contain the order.
                return;
            }
        }
        QCOMPARE(refused, message);
        QCOMPARE(snapshot(), before);
    }

    // The day runs from midnight to midnight; a reversed swipe does not count.
    void dailyLimitCountsTheDaysSwipes()
    {
        // Two swipes at 23:58 on 31 Dec fill the limit of 2, so a third a second before midnight
        // is refused. Reversing the last swipe frees a place the same day, and at midnight the
        // count starts over. Three swipes remain unreversed (the first, the one after the reversal
        // and the one at midnight), so sycs ends at 10 - 3.
        at(QDate(2025, 12, 31), QTime(23, 58));
        issue(QStringLiteral("V1"), QStringLiteral("次卡"), 10);
        QCOMPARE(swipe(QStringLiteral("V1")), QString());
        QCOMPARE(swipe(QStringLiteral("V1")), QString());
        at(QDate(2025, 12, 31), QTime(23, 59, 59));
        QCOMPARE(swipe(QStringLiteral("V1")), QStringLiteral("该会员卡今日已使用2次，已达每日上限！"));
        const QVariant last
            = rowOf(QStringLiteral("select id from hyxfjl where hykh='V1' order by id desc limit 1"))["id"];
        Reversal::ReverseConsumption(last, QStringLiteral("刷错卡"));
        QCOMPARE(swipe(QStringLiteral("V1")), QString());
        QCOMPARE(swipe(QStringLiteral("V1")), QStringLiteral("该会员卡今日已使用2次，已达每日上限！"));
        at(QDate(2026, 1, 1), QTime(0, 0, 0));
        QCOMPARE(swipe(QStringLiteral("V1")), QString());
        QCOMPARE(cardRow(QStringLiteral("V1"))["sycs"].toInt(), 10 - 3);
    }

    // A time card's swipe keeps its visits, is counted with the visits of the day, and its
    // reversal gives no visit back.
    void timeCardSwipeIsCountedWithoutAVisit()
    {
        // Y1 is a 年卡 with 3 visits. Its swipe is Taken, but visitsLeft and sycs stay 3, the
        // swipe's trail row has xgq equal to xgh, and the day's visits in Reports count it once.
        issue(QStringLiteral("Y1"), QStringLiteral("年卡"), 3);
        const FrontDesk::Deduction d = FrontDesk::deductVisit(dm().db(), QStringLiteral("Y1"), Clock::now());
        QCOMPARE(int(d.outcome), int(FrontDesk::Outcome::Taken));
        QCOMPARE(d.visitsLeft, 3);
        QCOMPARE(cardRow(QStringLiteral("Y1"))["sycs"].toInt(), 3);
        QCOMPARE(Reports::businessByDay(now_.date(), now_.date()).visits, 1);
        const QVariantMap trail = rowOf(QStringLiteral("select xgq,xgh from czrz where dz='刷卡消费'"));
        QCOMPARE(trail["xgq"], trail["xgh"]);
        // The reversal takes the swipe out of the day's count but gives no visit back, so sycs
        // stays 3.
        Reversal::ReverseConsumption(
            rowOf(QStringLiteral("select id from hyxfjl where hykh='Y1'"))["id"], QStringLiteral("刷错卡"));
        QCOMPARE(cardRow(QStringLiteral("Y1"))["sycs"].toInt(), 3);
        QCOMPARE(Reports::businessByDay(now_.date(), now_.date()).visits, 0);

        // A time card with no visits at all is swiped all the same.
        issue(QStringLiteral("Y2"), QStringLiteral("年卡"));
        // Y2 has 0 visits and is still allowed; a visit card in that state is refused.
        QCOMPARE(swipe(QStringLiteral("Y2")), QString());
        QCOMPARE(cardRow(QStringLiteral("Y2"))["sycs"].toInt(), 0);
    }

    // What the cards still owe: points, and a time card's days from today through its expiry.
    void liabilityOwesPointsAndDays()
    {
        at(QDate(2025, 1, 31));
        // M1 expires 2025-02-28, so on 27 Feb it owes 2 days, 27 and 28 Feb, counting today. Q1
        // owes no days, and the points owed are those earned by its checkout of 30. From 1 Mar the
        // expiry is past and no days are owed.
        issue(QStringLiteral("M1"), QStringLiteral("月卡"), 0, Money::fromUnits(100)); // to 2025-02-28
        issue(QStringLiteral("Q1"), QStringLiteral("季度次卡"), 4, Money::fromUnits(100)); // a visit card owes no days
        QCOMPARE(settle(QStringLiteral("Q1"), Money::fromUnits(30)), QString());
        at(QDate(2025, 2, 27));
        Reports::Liability l = Reports::liability(Reports::Grouping::CardType);
        QCOMPARE(l.days, 2);
        QCOMPARE(l.points.raw(), Checkout::pointsFor(Money::fromUnits(30)).raw());
        at(QDate(2025, 3, 1));
        QCOMPARE(Reports::liability(Reports::Grouping::CardType).days, 0);
    }

    // The editor puts a type, an expiry and a birthday on a card, each change in the trail row;
    // a date that is not one is refused before anything is written.
    void editorChangesTypeExpiryAndBirthday()
    {
        // E1 is issued with no type, so the trail's before text shows an empty 卡类型 entry.
        issue(QStringLiteral("E1"), QString());
        const QVariant id = cardRow(QStringLiteral("E1"))["id"];
        Members::saveEdit({ id, QStringLiteral("王五"), QStringLiteral("1390000E1"), {}, QStringLiteral("正常"),
            QStringLiteral("次卡"), QStringLiteral("2025-07-01"), QStringLiteral("1990-02-28") });
        const QVariantMap row = cardRow(QStringLiteral("E1"));
        QCOMPARE(row["klx"].toString(), QStringLiteral("次卡"));
        QCOMPARE(row["yxq"].toString(), QStringLiteral("2025-07-01"));
        QCOMPARE(row["sr"].toString(), QStringLiteral("1990-02-28"));
        const QVariantMap trail = rowOf(QStringLiteral("select xgq,xgh from czrz where dz='修改会员信息'"));
        QVERIFY(trail["xgq"].toString().contains(QStringLiteral("卡类型:；")));
        QVERIFY(trail["xgh"].toString().contains(QStringLiteral("卡类型:次卡；有效期至:2025-07-01；生日:1990-02-28")));

        const QString before = snapshot();
        // 2025-02-30 is not a date, so the whole edit is refused with a message, even though 月卡 in
        // the same request is valid. The snapshot shows neither the card nor the trail changed.
        QCOMPARE(refusalOf([&] {
            Members::saveEdit({ id, QStringLiteral("王五"), QStringLiteral("1390000E1"), {}, QStringLiteral("正常"),
                QStringLiteral("月卡"), QStringLiteral("2025-02-30"), {} });
        }),
            QStringLiteral("有效期至不是有效的日期（年-月-日），未能保存。"));
        QCOMPARE(snapshot(), before);
        // Left out, they stay as stored; emptied, the card has no expiry.
        Members::saveEdit({ id, QStringLiteral("王五"), QStringLiteral("1390000E1"), {}, QStringLiteral("正常") });
        QCOMPARE(cardRow(QStringLiteral("E1"))["yxq"].toString(), QStringLiteral("2025-07-01"));
        // The type is left out as {} and stays 次卡, while the expiry is given as an empty string
        // and is cleared to null.
        Members::saveEdit({ id, QStringLiteral("王五"), QStringLiteral("1390000E1"), {}, QStringLiteral("正常"), {},
            QStringLiteral(""), {} });
        QVERIFY(cardRow(QStringLiteral("E1"))["yxq"].isNull());
        QCOMPARE(cardRow(QStringLiteral("E1"))["klx"].toString(), QStringLiteral("次卡"));
    }

    // A type's kind, validity and limit decide what its cards are worth: each change is in the trail,
    // and a refused one writes nothing.
    void typeChangesAreTrailed()
    {
        const QVariant id = rowOf(QStringLiteral("select id from hyklx where hyklx='次卡'"))["id"];
        const int before = rowCount(QStringLiteral("czrz"));
        // Money::fromRaw(9000) appears in the trail as 折扣:0.9, against 1 for fromUnits(1), so the
        // discount is stored at four decimals. The trail row gives the whole type before and after
        // the change.
        CardTypes::change(id, QStringLiteral("次卡"), Money::fromRaw(9000), { CardRules::visitCard(), 0, 3 });
        const QString was = QStringLiteral("会员卡类型:次卡；折扣:1；卡种类:计次卡；有效期:0个月；每日限次:2");
        const QString now = QStringLiteral("会员卡类型:次卡；折扣:0.9；卡种类:计次卡；有效期:0个月；每日限次:3");
        QVariantMap row = rowOf(QStringLiteral("select dz,xgq,xgh from czrz order by id desc limit 1"));
        QCOMPARE(row["dz"].toString(), QStringLiteral("会员卡类型"));
        QCOMPARE(row["xgq"].toString(), was);
        QCOMPARE(row["xgh"].toString(), now);
        // Removal writes a second trail row, with the last state in xgq and an empty xgh.
        CardTypes::remove(id);
        row = rowOf(QStringLiteral("select xgq,xgh from czrz order by id desc limit 1"));
        QCOMPARE(row["xgq"].toString(), now);
        QCOMPARE(row["xgh"].toString(), QString());
        QCOMPARE(rowCount(QStringLiteral("czrz")), before + 2);

        const QString unchanged = snapshot();
        // The validity must be 0 to 120 months and the daily limit 0 to 99. 121 and 100 are each
        // refused before any write, leaving 3 types: the 4 from init less the one removed.
        QCOMPARE(refusalOf([] {
            CardTypes::add(QStringLiteral("十年卡"), Money::fromUnits(1), { CardRules::timeCard(), 121, 0 });
        }),
            QStringLiteral("有效期只能在0到120个月之间，未能保存。"));
        QCOMPARE(refusalOf([] {
            CardTypes::add(QStringLiteral("洗不停"), Money::fromUnits(1), { CardRules::timeCard(), 1, 100 });
        }),
            QStringLiteral("每日限次只能在0到99之间，未能保存。"));
        QCOMPARE(snapshot(), unchanged);
        QCOMPARE(rowCount(QStringLiteral("hyklx")), 3);
    }

    // A database made before these columns gets them at opening; its cards are plain visit cards
    // without expiry, and its types plain visit card types.
    void anOlderDatabaseOpensWithPlainCards()
    {
        // 旧卡 is added with no rule. Then the newer columns and the txjl table are dropped, and
        // card OLD1 is inserted without yxq or sr.
        CardTypes::add(QStringLiteral("旧卡"), Money::fromRaw(8000));
        for (const char *sql :
            { "drop table txjl", "alter table hyklx drop column lb", "alter table hyklx drop column yxys",
                "alter table hyklx drop column mrxc", "alter table hyda drop column yxq",
                "alter table hyda drop column sr", "alter table hyxfjl drop column qx" })
            dm().exec(QString::fromLatin1(sql));
        dm().exec(QStringLiteral("insert into hyda(hykh,klx,xm,sj,ye,jf,zt,xfmm,sycs) "
                                 "values('OLD1','旧卡','赵六','13911112222',0,0,'正常','',2)"));
        QVERIFY(!Schema::hasColumn(dm().db(), QStringLiteral("hyda"), QStringLiteral("yxq")));
        // Opening the same file again adds the dropped columns and the txjl table back.
        QVERIFY(dm().open(db_->file()));
        for (const auto &[table, column] : { std::pair { "hyklx", "lb" }, { "hyklx", "yxys" }, { "hyklx", "mrxc" },
                 { "hyda", "yxq" }, { "hyda", "sr" }, { "hyxfjl", "qx" } })
            QVERIFY2(Schema::hasColumn(dm().db(), QString::fromLatin1(table), QString::fromLatin1(column)), column);
        QVERIFY(Schema::hasTable(dm().db(), QStringLiteral("txjl")));
        // The old type reads as a visit card with no validity and no daily limit.
        const CardRules::TypeRule rule = CardRules::ruleOf(dm().db(), QStringLiteral("旧卡"));
        QCOMPARE(rule.kind, CardRules::visitCard());
        QCOMPARE(rule.months, 0);
        QCOMPARE(rule.dailyLimit, 0);
        // Both swipes are allowed, since a limit of 0 refuses nothing, and together they use
        // OLD1's 2 visits.
        QCOMPARE(swipe(QStringLiteral("OLD1")), QString());
        QCOMPARE(swipe(QStringLiteral("OLD1")), QString());
        QCOMPARE(cardRow(QStringLiteral("OLD1"))["sycs"].toInt(), 0);
        // A recharge in 2040 still sets no expiry, because the type has 0 months, and the card
        // swipes again on its new visit.
        at(QDate(2040, 1, 1));
        recharge(QStringLiteral("OLD1"), 1);
        QVERIFY(cardRow(QStringLiteral("OLD1"))["yxq"].isNull());
        QCOMPARE(swipe(QStringLiteral("OLD1")), QString());
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp file.
CARWASH_TEST(CardRulesTest)
#include "test_cardrules.moc"
