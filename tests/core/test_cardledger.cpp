/*
 * Checks CardLedger::RechargeCard and CardLedger::AddCarModel against a new temporary database for
 * each test. init builds a TempDb and pins Clock to 2026-03-14 09:30:15, and cleanup undoes both,
 * so every test starts with empty tables and the tests can rely on record ids starting at 1. Each
 * test issues or recharges cards and then reads rows back through row, comparing the stored hyczjl
 * and hyda columns, including whether a column is null or an empty string. Amounts are compared as
 * raw integers at four decimal places, so 100 is stored as 1000000.
 */
#include "core/cardledger.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/password.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

namespace {

// Pastes the where text into the query as it is, so callers quote string literals themselves. It
// returns the first matching row, in whatever order the database gives, keyed by column name, and
// ignores any further rows. With no match it returns an empty map, and every value() read on that
// map is an invalid QVariant.
QVariantMap row(const QString &table, const QString &where)
{
    QSqlQuery q = dm().exec(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + where);
    QVariantMap out;
    if (!q.next())
        return out;
    const QSqlRecord r = q.record();
    // Every column is copied, nulls included, so the isNull checks in the tests see the stored
    // null and not a missing key.
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i), q.value(i));
    return out;
}

// Makes Clock return one fixed instant, parsed from yyyy-MM-dd HH:mm:ss text, so the rq and bkrq
// written during a test can be compared to exact text.
void setClock(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The lambda captures t by value, so the instant outlives this function.
    Clock::set([t] { return t; });
}

// Meant only for literals that Money::parse accepts, since its result is taken directly.
Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// Issues card 1001 with 100 (stored as 1000000) and 10 visits, plus a fixed name, mobile, car
// model and plate. Several tests start from this card and compare against these values.
void issue1001()
{
    CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"),
        .name = QStringLiteral("张三"),
        .mobile = QStringLiteral("13800000001"),
        .carModel = QStringLiteral("轿车"),
        .plate = QStringLiteral("A12345"),
        .amount = money("100"),
        .visits = 10 });
}

} // namespace

// Each private slot runs between init and cleanup, so no rows or clock setting carry from one test
// to the next.
class CardLedgerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    // The clock is set after the database exists, so the first card issued in a test gets bkrq and
    // rq 2026-03-14 09:30:15.
    void init()
    {
        db_ = std::make_unique<TempDb>();
        setClock(QStringLiteral("2026-03-14 09:30:15"));
    }
    void cleanup()
    {
        // An empty function is handed to Clock so the fixed time from init does not stay in force
        // once this test ends.
        Clock::set({});
        db_.reset();
    }

    // Recharging an unknown card number creates one hyczjl record and one hyda row together. The
    // record has lsye 0 (not null), czje and ye both 1000000 for 100, scje null and kycs 10.
    // Fields the request leaves out, klx and xfmm, are stored as empty strings.
    void newCardWritesRecordAndCard()
    {
        issue1001();
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 1);
        QCOMPARE(rowCount(QStringLiteral("hyda")), 1);

        const QVariantMap rec = row(QStringLiteral("hyczjl"), QStringLiteral("1=1"));
        QCOMPARE(rec.value("rq").toString(), QStringLiteral("2026-03-14 09:30:15"));
        QCOMPARE(rec.value("hykh").toString(), QStringLiteral("1001"));
        // Both checks are needed, because a null and an empty string both read back as an empty
        // QString.
        QVERIFY(!rec.value("klx").isNull());
        QCOMPARE(rec.value("klx").toString(), QString());
        QCOMPARE(rec.value("xm").toString(), QStringLiteral("张三"));
        QCOMPARE(rec.value("lsye").toLongLong(), 0);
        QVERIFY(!rec.value("lsye").isNull());
        QCOMPARE(rec.value("czje").toLongLong(), 1000000);
        QCOMPARE(rec.value("ye").toLongLong(), 1000000);
        QVERIFY(rec.value("scje").isNull());
        QCOMPARE(rec.value("kycs").toInt(), 10);

        const QVariantMap card = row(QStringLiteral("hyda"), QStringLiteral("1=1"));
        QCOMPARE(card.value("hykh").toString(), QStringLiteral("1001"));
        QVERIFY(!card.value("klx").isNull());
        QCOMPARE(card.value("klx").toString(), QString());
        QCOMPARE(card.value("xm").toString(), QStringLiteral("张三"));
        QCOMPARE(card.value("sj").toString(), QStringLiteral("13800000001"));
        QCOMPARE(card.value("cx").toString(), QStringLiteral("轿车"));
        QCOMPARE(card.value("ye").toLongLong(), 1000000);
        // Points start at 0 on a new card, not null.
        QVERIFY(!card.value("jf").isNull());
        QCOMPARE(card.value("jf").toLongLong(), 0);
        QCOMPARE(card.value("bkrq").toString(), QStringLiteral("2026-03-14 09:30:15"));
        QCOMPARE(card.value("zt").toString(), QStringLiteral("正常"));
        QVERIFY(!card.value("xfmm").isNull());
        QCOMPARE(card.value("xfmm").toString(), QString());
        QCOMPARE(card.value("sycs").toInt(), 10);
        QCOMPARE(card.value("cphm").toString(), QStringLiteral("A12345"));
    }

    // The recharge is run once with a name and once with an empty one. Either way the record keeps
    // what was passed, and the card's xm stays as issued.
    void existingCardAddsVisitsAndMoney_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("name from the lookup") << QStringLiteral("李四");
        QTest::newRow("empty name") << QString();
    }
    void existingCardAddsVisitsAndMoney()
    {
        QFETCH(QString, name);
        issue1001();
        // Lowering sycs to 3 makes the expected 8 come from the card's current count plus 5, not
        // from the 10 it was issued with.
        dm().exec(QStringLiteral("update hyda set sycs=3"));
        // A later time shows that rq takes the clock at the recharge, while bkrq keeps the issue
        // time.
        setClock(QStringLiteral("2026-04-01 18:05:59"));

        CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"),
            .name = name,
            .mobile = QStringLiteral("13999999999"),
            .amount = money("50"),
            .visits = 5 });

        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 2);
        QCOMPARE(rowCount(QStringLiteral("hyda")), 1);
        // The second record written in the fresh database has id 2.
        const QVariantMap rec = row(QStringLiteral("hyczjl"), QStringLiteral("id=2"));
        QCOMPARE(rec.value("rq").toString(), QStringLiteral("2026-04-01 18:05:59"));
        QCOMPARE(rec.value("hykh").toString(), QStringLiteral("1001"));
        QCOMPARE(rec.value("klx").toString(), QString());
        QVERIFY(!rec.value("xm").isNull());
        QCOMPARE(rec.value("xm").toString(), name);
        // lsye is the balance before the recharge: 1000000 plus 500000 for 50 gives ye 1500000.
        QCOMPARE(rec.value("lsye").toLongLong(), 1000000);
        QCOMPARE(rec.value("czje").toLongLong(), 500000);
        QCOMPARE(rec.value("ye").toLongLong(), 1500000);
        QVERIFY(rec.value("scje").isNull());
        QCOMPARE(rec.value("kycs").toInt(), 5); // visits added, not the balance after

        // Only the visits and the balance change; the rest of the card stays as issued.
        const QVariantMap card = row(QStringLiteral("hyda"), QStringLiteral("1=1"));
        // 3 left after the update plus the 5 recharged.
        QCOMPARE(card.value("sycs").toInt(), 8);
        QCOMPARE(card.value("ye").toLongLong(), 1500000);
        QCOMPARE(card.value("xm").toString(), QStringLiteral("张三"));
        QCOMPARE(card.value("sj").toString(), QStringLiteral("13800000001"));
        QCOMPARE(card.value("cx").toString(), QStringLiteral("轿车"));
        QCOMPARE(card.value("cphm").toString(), QStringLiteral("A12345"));
        QCOMPARE(card.value("xfmm").toString(), QString());
        QCOMPARE(card.value("jf").toLongLong(), 0);
        QCOMPARE(card.value("bkrq").toString(), QStringLiteral("2026-03-14 09:30:15"));
        QCOMPARE(card.value("zt").toString(), QStringLiteral("正常"));
        QCOMPARE(card.value("klx").toString(), QString());
    }

    void zeroAmountAndVisitsStillRecorded_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new card") << false;
        QTest::newRow("existing card") << true;
    }
    // A request with no money and no visits still writes a record, with czje and kycs stored as 0
    // and not null.
    void zeroAmountAndVisitsStillRecorded()
    {
        QFETCH(bool, existing);
        if (existing)
            issue1001();
        // Counting first lets one check serve both rows: for a new card the new record is id 1,
        // after issue1001 it is id 2.
        const int records = rowCount(QStringLiteral("hyczjl"));
        CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"),
            .name = QStringLiteral("张三"),
            .mobile = QStringLiteral("13800000001"),
            .amount = Money(),
            .visits = 0 });
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), records + 1);
        const QVariantMap rec = row(QStringLiteral("hyczjl"), QStringLiteral("id=%1").arg(records + 1));
        QCOMPARE(rec.value("czje").toLongLong(), 0);
        QVERIFY(!rec.value("czje").isNull());
        QCOMPARE(rec.value("kycs").toInt(), 0);
        QVERIFY(!rec.value("kycs").isNull());
        const QVariantMap card = row(QStringLiteral("hyda"), QStringLiteral("1=1"));
        QCOMPARE(rowCount(QStringLiteral("hyda")), 1);
        // A new card is created with 0 visits and 0 balance; the issued card keeps 10 and 1000000,
        // since adding zero changes nothing.
        QCOMPARE(card.value("sycs").toInt(), existing ? 10 : 0);
        QCOMPARE(card.value("ye").toLongLong(), existing ? 1000000 : 0);
    }

    void emptyVisitsAndBalanceCountAsZero()
    {
        // Card 3003 is seeded with no sycs or ye. The recharge counts them as 0, giving 0 + 4
        // visits and 0 + 200000 for 20, and the record's lsye is 0 rather than null.
        seedCard({ .hykh = QStringLiteral("3003"), .xm = QStringLiteral("王五"), .zt = QStringLiteral("正常") });
        CardLedger::RechargeCard(
            { .cardNo = QStringLiteral("3003"), .name = QStringLiteral("王五"), .amount = money("20"), .visits = 4 });
        const QVariantMap card = row(QStringLiteral("hyda"), QStringLiteral("hykh='3003'"));
        QCOMPARE(card.value("sycs").toInt(), 4);
        QCOMPARE(card.value("ye").toLongLong(), 200000);
        const QVariantMap rec = row(QStringLiteral("hyczjl"), QStringLiteral("hykh='3003'"));
        QCOMPARE(rec.value("lsye").toLongLong(), 0);
        QVERIFY(!rec.value("lsye").isNull());
        QCOMPARE(rec.value("ye").toLongLong(), 200000);
    }

    // Two hyda rows share the number 2002. Only the row with xm 甲, seeded first, gets the 5 visits
    // (1 + 5 = 6) and 300000 for 30. The 乙 row keeps 7 and 0, and a single record is written.
    void twoRowsWithOneNumberFirstGetsTheVisits()
    {
        seedCard({ .hykh = QStringLiteral("2002"), .xm = QStringLiteral("甲"), .sycs = 1, .ye = 0 });
        seedCard({ .hykh = QStringLiteral("2002"), .xm = QStringLiteral("乙"), .sycs = 7, .ye = 0 });
        CardLedger::RechargeCard({ .cardNo = QStringLiteral("2002"), .amount = money("30"), .visits = 5 });
        QCOMPARE(rowCount(QStringLiteral("hyda")), 2);
        QCOMPARE(row(QStringLiteral("hyda"), QStringLiteral("xm='甲'")).value("sycs").toInt(), 6);
        QCOMPARE(row(QStringLiteral("hyda"), QStringLiteral("xm='甲'")).value("ye").toLongLong(), 300000);
        QCOMPARE(row(QStringLiteral("hyda"), QStringLiteral("xm='乙'")).value("sycs").toInt(), 7);
        QCOMPARE(row(QStringLiteral("hyda"), QStringLiteral("xm='乙'")).value("ye").toLongLong(), 0);
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 1);
    }

    // Each amount is paired with its raw value at four decimals: 12345.67 is 123456700 and 0.0001
    // is 1. 16777217.01 has more digits than a float holds, so converting through float anywhere
    // on the path would change what is stored.
    void amountsAreExact_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("12345.67") << QStringLiteral("12345.67") << qint64(123456700);
        QTest::newRow("100") << QStringLiteral("100") << qint64(1000000);
        QTest::newRow("beyond single precision") << QStringLiteral("16777217.01") << qint64(167772170100);
        QTest::newRow("one ten-thousandth") << QStringLiteral("0.0001") << qint64(1);
    }
    // No name or mobile is given, so the first call creates card 1001. The second call adds the
    // same amount, and both the record's ye and the card's ye must come to exactly 2 * stored.
    void amountsAreExact()
    {
        QFETCH(QString, amount);
        QFETCH(qint64, stored);
        const Money m = *Money::parse(amount);
        CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"), .amount = m, .visits = 1 });
        QCOMPARE(row(QStringLiteral("hyczjl"), QStringLiteral("id=1")).value("czje").toLongLong(), stored);
        QCOMPARE(row(QStringLiteral("hyczjl"), QStringLiteral("id=1")).value("ye").toLongLong(), stored);
        QCOMPARE(row(QStringLiteral("hyda"), QStringLiteral("1=1")).value("ye").toLongLong(), stored);
        // The recharge adds exactly as well.
        CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"), .amount = m, .visits = 1 });
        QCOMPARE(row(QStringLiteral("hyczjl"), QStringLiteral("id=2")).value("czje").toLongLong(), stored);
        QCOMPARE(row(QStringLiteral("hyczjl"), QStringLiteral("id=2")).value("lsye").toLongLong(), stored);
        QCOMPARE(row(QStringLiteral("hyczjl"), QStringLiteral("id=2")).value("ye").toLongLong(), 2 * stored);
        QCOMPARE(row(QStringLiteral("hyda"), QStringLiteral("1=1")).value("ye").toLongLong(), 2 * stored);
    }

    // xfmm holds something other than the given text. Password::verify accepts it for the exact
    // password and rejects it both for the same text without its space and for an empty string.
    void cardPasswordIsStoredAsHash()
    {
        CardLedger::RechargeCard({ .cardNo = QStringLiteral("4004"),
            .name = QStringLiteral("赵六"),
            .password = QStringLiteral("pw 9"),
            .amount = money("1"),
            .visits = 1 });
        const QString stored = row(QStringLiteral("hyda"), QStringLiteral("1=1")).value("xfmm").toString();
        QVERIFY(stored != QStringLiteral("pw 9"));
        QVERIFY(Password::verify(stored, QStringLiteral("pw 9")));
        QVERIFY(!Password::verify(stored, QStringLiteral("pw9")));
        QVERIFY(!Password::verify(stored, QString()));
    }

    // A failure while writing the card leaves no recharge record behind.
    void failedCardWriteLeavesNothing_data()
    {
        // The timing in each row matches the write RechargeCard makes on hyda: an insert for a new
        // card, an update for an issued one.
        QTest::addColumn<bool>("existing");
        QTest::newRow("new card") << false;
        QTest::newRow("existing card") << true;
    }
    void failedCardWriteLeavesNothing()
    {
        QFETCH(bool, existing);
        if (existing)
            issue1001();
        refuseWrites(QStringLiteral("no_card_write"),
            existing ? QStringLiteral("before update") : QStringLiteral("before insert"), QStringLiteral("hyda"));
        // Counted after issue1001, so the existing record is not mistaken for one left by the
        // failed call.
        const int records = rowCount(QStringLiteral("hyczjl"));
        QVERIFY_THROWS_EXCEPTION(DbError,
            CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"),
                .name = QStringLiteral("张三"),
                .mobile = QStringLiteral("13800000001"),
                .amount = money("50"),
                .visits = 5 }));
        // The record count is unchanged after DbError, so the record write is undone together with
        // the refused card write.
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), records);
        QCOMPARE(rowCount(QStringLiteral("hyda")), existing ? 1 : 0);
        if (existing)
            QCOMPARE(row(QStringLiteral("hyda"), QStringLiteral("1=1")).value("sycs").toInt(), 10);
        // The connection is usable afterwards: no transaction was left open.
        allowWrites(QStringLiteral("no_card_write"), QStringLiteral("hyda"));
        // This recharge goes through and adds its record once writes are allowed again.
        CardLedger::RechargeCard({ .cardNo = QStringLiteral("1001"), .amount = money("1"), .visits = 1 });
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), records + 1);
    }

    // AddCarModel adds a cxda row only for text that is not yet listed. The second 轿车 is skipped,
    // the one with a leading space counts as a different text, and the null and empty QStrings
    // share one cx='' row, giving 3 rows.
    void addCarModelAddsOnlyUnlisted()
    {
        CardLedger::AddCarModel(QStringLiteral("轿车"));
        CardLedger::AddCarModel(QStringLiteral("轿车"));
        CardLedger::AddCarModel(QStringLiteral(" 轿车")); // taken as given: a different text
        CardLedger::AddCarModel(QString());
        CardLedger::AddCarModel(QStringLiteral(""));
        QCOMPARE(rowCount(QStringLiteral("cxda")), 3);
        QCOMPARE(rowCount(QStringLiteral("cxda"), QStringLiteral("cx='轿车'")), 1);
        QCOMPARE(rowCount(QStringLiteral("cxda"), QStringLiteral("cx=' 轿车'")), 1);
        QCOMPARE(rowCount(QStringLiteral("cxda"), QStringLiteral("cx=''")), 1);
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp file.
CARWASH_TEST(CardLedgerTest)
#include "test_cardledger.moc"
