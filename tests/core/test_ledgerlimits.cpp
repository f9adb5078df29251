/*
 * Tests that the card ledger, the front desk, car models, operators and member edits refuse values
 * that a card or a column cannot hold, and that a refusal leaves the database as it was. init
 * gives each test function a new TempDb. A test seeds a card where it needs one, calls the entry
 * point, and then compares the AppError text and the row counts of hyda, hyczjl, hyxfjl, cxda or
 * userk with what they held before. In the data-driven rows, an empty expected message means the
 * call must go through and write its one record.
 */
#include "core/cardledger.h"
#include "core/frontdesk.h"
#include "core/carmodels.h"
#include "core/members.h"
#include "core/operators.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <limits>
#include <memory>

namespace {
// The table name is pasted into the SQL text, so only the fixed table names written in these tests
// are passed here.
int count(const char *table)
{
    return dm().scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
}
} // namespace

class LedgerLimitsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    // init runs before every test function, so each test starts from a fresh database where
    // hyczjl, hyda and cxda hold no rows.
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    // A recharge that would carry the visits or the balance past what the card can hold is refused
    // whole: no record, the card as it was.
    void rechargePastTheLimitsIsRefused_data()
    {
        QTest::addColumn<qint64>("visits");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<int>("addVisits");
        QTest::addColumn<qint64>("addAmount");
        QTest::addColumn<QString>("message");
        // Visits are checked against the 32-bit range, and balances against the 64-bit raw range
        // that Money::fromRaw takes.
        const qint64 maxInt = std::numeric_limits<qint32>::max();
        const qint64 maxMoney = std::numeric_limits<qint64>::max();
        // A card at 2^31-1 visits plus 5 would reach 2^31+4, which is past the range, so the
        // recharge is refused.
        QTest::newRow("visits past 2^31-1")
            << maxInt << qint64(0) << 5 << qint64(0) << "充值后可用次数超出允许的范围，未能充值！";
        // -maxInt - 5 is also below -2^31, yet the expected text is the negative-visits refusal,
        // so the sign of the added visits is judged before any range.
        QTest::newRow("visits taken off a card") << -maxInt << qint64(0) << -5 << qint64(0) << "充值次数不能为负数！";
        // maxMoney - 10 + 11 is maxMoney + 1, one past the largest qint64, so the sum cannot be
        // formed.
        QTest::newRow("balance past the largest amount")
            << qint64(1) << maxMoney - 10 << 1 << qint64(11) << "充值后余额超出允许的范围，未能充值！";
    }
    void rechargePastTheLimitsIsRefused()
    {
        QFETCH(qint64, visits);
        QFETCH(qint64, balance);
        QFETCH(int, addVisits);
        QFETCH(qint64, addAmount);
        QFETCH(QString, message);
        seedCard({ .hykh = QStringLiteral("1001"), .xm = QStringLiteral("张三"), .sycs = visits, .ye = balance });
        // QFAIL after the call fails the row when the recharge returns normally; only AppError is
        // caught, so any other exception type ends the test.
        try {
            CardLedger::RechargeCard(
                { .cardNo = QStringLiteral("1001"), .amount = Money::fromRaw(addAmount), .visits = addVisits });
            QFAIL("the recharge went through");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), message);
        }
        // Only one card is seeded, so the single hyda row is the card under test; it must keep its
        // seeded visits and balance, and no recharge record may exist.
        const QVariantMap card = rowOf(QStringLiteral("select sycs, ye from hyda"));
        QCOMPARE(card.value("sycs").toLongLong(), visits);
        QCOMPARE(card.value("ye").toLongLong(), balance);
        QCOMPARE(count("hyczjl"), 0);
    }

    // A sign is part of what an amount may be typed as, but no card holds negative visits or money.
    void negativeAmountsAndVisitsAreRefused_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("visits");
        QTest::addColumn<QString>("message");
        // Each case runs twice: once with no card, so RechargeCard issues card 1001, and once
        // against a seeded card, which makes it a recharge. The prefix keeps the row names
        // distinct.
        for (const bool existing : { false, true }) {
            const char *what = existing ? "recharge: " : "issue: ";
            QTest::newRow(qPrintable(QString::fromLatin1(what) + "money")) << existing << "-100" << 5 << "充值金额不能为负数！";
            QTest::newRow(qPrintable(QString::fromLatin1(what) + "visits")) << existing << "100" << -5 << "充值次数不能为负数！";
            // Even with zero visits, an amount this close to zero must get the negative-amount
            // refusal, so any sign at all counts.
            QTest::newRow(qPrintable(QString::fromLatin1(what) + "a pasted -0.0001"))
                << existing << "-0.0001" << 0 << "充值金额不能为负数！";
        }
    }
    void negativeAmountsAndVisitsAreRefused()
    {
        QFETCH(bool, existing);
        QFETCH(QString, amount);
        QFETCH(int, visits);
        QFETCH(QString, message);
        if (existing)
            seedCard({ .hykh = QStringLiteral("1001"), .zt = QStringLiteral("正常"), .sycs = 3, .ye = 70000 });
        QCOMPARE(refusalOf([&] {
            CardLedger::RechargeCard(
                { .cardNo = QStringLiteral("1001"), .amount = *Money::parse(amount), .visits = visits });
        }),
            message);
        // With no existing card, a refusal must not create one; with a card, it must stay at its
        // seeded 3 visits and 70000.
        QCOMPARE(count("hyda"), existing ? 1 : 0);
        QCOMPARE(count("hyczjl"), 0);
        if (existing)
            QCOMPARE(rowOf(QStringLiteral("select sycs,ye from hyda")), (QVariantMap { { "sycs", 3 }, { "ye", 70000 } }));
    }

    // Text that an engine would cut or change is refused by name, the same on both engines; a swipe
    // of a number with a NUL inside never reaches the card the part before it names.
    void textsThatCannotBeStoredAreRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The part before the NUL is P1, the seeded card. A swipe that cut the text at the NUL
        // would take a visit from P1, and the later check that P1 still has 5 visits catches that.
        const QString nul = QStringLiteral("P1") + QChar(0) + QStringLiteral("999");
        // loneHigh has a high surrogate with no low half after it, and loneLow ends in a low
        // surrogate with no high half before it. Neither can be encoded as UTF-8.
        const QString loneHigh = QStringLiteral("S") + QChar(0xD800) + QStringLiteral("x");
        const QString loneLow = QStringLiteral("S") + QChar(0xDC00);
        QTest::newRow("NUL in a new card's number") << "cardNo" << nul << "会员卡号含有无法保存的字符！";
        QTest::newRow("half a pair in a name") << "name" << loneHigh << "姓名含有无法保存的字符！";
        QTest::newRow("a trailing low half in a plate") << "plate" << loneLow << "车牌号码含有无法保存的字符！";
        QTest::newRow("NUL at the desk") << "swipe" << nul << "会员卡号含有无法保存的字符！";
        QTest::newRow("NUL in a car model") << "carModel" << nul << "车型含有无法保存的字符！";
        // A complete surrogate pair is one valid character, so the empty message means the card is
        // issued and one recharge record is added.
        QTest::newRow("a whole pair is fine") << "name" << QStringLiteral("S\U0001F600x") << "";
    }
    void textsThatCannotBeStoredAreRefused()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QString, message);
        seedCard({ .hykh = QStringLiteral("P1"), .xm = QStringLiteral("张三"), .zt = QStringLiteral("正常"), .sycs = 5 });
        // This is the total of consumption and recharge records before the call. A refusal must
        // leave it unchanged; the accepted row adds exactly one.
        const int records = count("hyxfjl") + count("hyczjl");
        const QString refusal = refusalOf([&] {
            // The swipe and car-model cases go to their own entry points and return. Every other
            // case puts the text into one field of a new card, 2002, and issues it.
            if (where == QLatin1String("swipe")) {
                FrontDesk::deductVisit(dm().db(), text, QDateTime::currentDateTime());
                return;
            }
            if (where == QLatin1String("carModel")) {
                CarModels::add(text);
                return;
            }
            CardEntry e { .cardNo = QStringLiteral("2002"), .name = QStringLiteral("李四"), .visits = 1 };
            if (where == QLatin1String("cardNo"))
                e.cardNo = text;
            else if (where == QLatin1String("name"))
                e.name = text;
            else
                e.plate = text;
            CardLedger::RechargeCard(e);
        });
        QCOMPARE(refusal, message);
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda where hykh='P1'")).value("sycs").toInt(), 5);
        QCOMPARE(count("hyxfjl") + count("hyczjl"), records + (message.isEmpty() ? 1 : 0));
    }

    // The visit limit is inclusive: 2^31-1-5 plus 5 lands exactly on 2^31-1 and is accepted.
    void rechargeUpToTheLimitsGoesThrough()
    {
        seedCard({ .hykh = QStringLiteral("1001"), .sycs = std::numeric_limits<qint32>::max() - 5, .ye = 0 });
        CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"), .visits = 5 });
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda")).value("sycs").toLongLong(),
            qint64(std::numeric_limits<qint32>::max()));
    }

    // Texts longer than their columns are refused before anything is written.
    void textsLongerThanTheirColumnsAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        // Each length is one past the column limit named in its message. The at-the-limit row uses
        // exactly 50 for the card number and must go through.
        QTest::newRow("card number") << "cardNo" << 51 << "会员卡号不能超过50个字符，未能保存。";
        QTest::newRow("name") << "name" << 21 << "姓名不能超过20个字符，未能保存。";
        QTest::newRow("mobile") << "mobile" << 21 << "手机不能超过20个字符，未能保存。";
        QTest::newRow("car model") << "carModel" << 51 << "车型不能超过50个字符，未能保存。";
        QTest::newRow("plate") << "plate" << 51 << "车牌号码不能超过50个字符，未能保存。";
        QTest::newRow("at the limit") << "cardNo" << 50 << "";
    }
    void textsLongerThanTheirColumnsAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(QString, message);
        CardEntry e { .cardNo = QStringLiteral("2002"), .name = QStringLiteral("李四"), .visits = 1 };
        // The text repeats one CJK character, so the limits are counted in characters: the
        // 50-character row is 150 bytes in UTF-8 and must still be accepted.
        const QString text(length, u'洗');
        if (field == QLatin1String("cardNo"))
            e.cardNo = text;
        else if (field == QLatin1String("name"))
            e.name = text;
        else if (field == QLatin1String("mobile"))
            e.mobile = text;
        else if (field == QLatin1String("carModel"))
            e.carModel = text;
        else
            e.plate = text;
        QString shown;
        try {
            CardLedger::RechargeCard(e);
        } catch (const AppError &error) {
            shown = error.text();
        }
        QCOMPARE(shown, message);
        // An accepted entry leaves one card and one recharge record; a refused one leaves neither.
        QCOMPARE(count("hyda"), message.isEmpty() ? 1 : 0);
        QCOMPARE(count("hyczjl"), message.isEmpty() ? 1 : 0);
    }

    // Operators and car models keep to their columns too.
    void namesLongerThanTheirColumnsAreRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("operator name") << "username" << "用户名不能超过50个字符，未能保存。";
        QTest::newRow("operator note") << "bz" << "备注不能超过200个字符，未能保存。";
        QTest::newRow("car model") << "cx" << "车型不能超过100个字符，未能保存。";
    }
    void namesLongerThanTheirColumnsAreRefused()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        // userk is compared with its own count before the call, while cxda is expected to stay at
        // zero, so the fresh database holds no car models.
        const int operators = count("userk");
        QString shown;
        try {
            if (what == QLatin1String("username"))
                Operators::add(QString(51, u'王'), QStringLiteral("pw"), QString());
            else if (what == QLatin1String("bz"))
                Operators::add(QStringLiteral("小王"), QStringLiteral("pw"), QString(201, u'注'));
            else
                CarModels::add(QString(101, u'车'));
        } catch (const AppError &e) {
            shown = e.text();
        }
        QCOMPARE(shown, message);
        QCOMPARE(count("userk"), operators);
        QCOMPARE(count("cxda"), 0);
        // At the limit they go through.
        if (what == QLatin1String("cx")) {
            CarModels::add(QString(100, u'车'));
            QCOMPARE(count("cxda"), 1);
        }
    }

    // A 21-character name makes saveEdit throw, and the stored name stays as seeded.
    void memberEditChecksItsLengths()
    {
        const qint64 id = seedCard({ .hykh = QStringLiteral("1001"), .xm = QStringLiteral("张三") });
        QVERIFY_THROWS_EXCEPTION(AppError,
            Members::saveEdit({ id, QString(21, u'王'), QStringLiteral("139"), QString(), QStringLiteral("正常") }));
        QCOMPARE(rowOf(QStringLiteral("select xm from hyda")).value("xm").toString(), QStringLiteral("张三"));
    }

    // The consumption record carries the card's name and mobile as stored, byte for byte, even
    // when they are not valid UTF-8 (written by another program).
    void swipeCopiesNameAndMobileUnchanged()
    {
        // Only the file engine can hold text that is not valid UTF-8, so the test runs only there.
        if (testOnServer())
            QSKIP("a server keeps only valid UTF-8; the file can hold what another program wrote");
        // The x'' literals, cast to text, put raw bytes into xm and sj with no check by the
        // application.
        dm().exec(QStringLiteral("insert into hyda(hykh, xm, sj, zt, sycs) values('3003', cast(x'e5bca0ff' as text), "
                                 "cast(x'3133389f' as text), '正常', 2)"));
        const FrontDesk::Deduction d = FrontDesk::deductVisit(dm().db(), QStringLiteral("3003"), Clock::now());
        QCOMPARE(d.outcome, FrontDesk::Outcome::Taken);
        // Comparing hex() of the stored bytes shows any change made on the way through QString. A
        // replaced invalid sequence would give different hex.
        const QVariantMap record = rowOf(QStringLiteral("select hex(xm) as xm, hex(sj) as sj, kycs from hyxfjl"));
        QCOMPARE(record.value("xm").toString(), QStringLiteral("E5BCA0FF"));
        QCOMPARE(record.value("sj").toString(), QStringLiteral("3133389F"));
        // The consumption record shows the one visit the swipe took.
        QCOMPARE(record.value("kycs").toInt(), 1);
    }
};

CARWASH_TEST(LedgerLimitsTest)
#include "test_ledgerlimits.moc"
