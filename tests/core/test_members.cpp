/*
 * Checks the member operations on a temporary database: deleting a card, editing a card's fields
 * and clearing points. Each test starts from init's fresh database and cleanup drops it. The
 * database holds three cards, two of them under one number, plus recharge and visit records keyed
 * only by card number. The helpers insert those records directly, and everything() flattens all
 * three tables into text that can be compared. The tests rely on the split between what is
 * addressed by row id (the card row, the edit, one card's points) and what is addressed by number
 * (the recharge and visit records).
 */
#include "core/members.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

namespace {

// Adds `times` identical recharge rows for the number, all with one fixed timestamp; zero or fewer
// adds none.
void recharged(const QString &cardNo, int times)
{
    for (int i = 0; i < times; ++i)
        dm().exec(
            QStringLiteral("insert into hyczjl(rq,hykh,czje,kycs) values('2024-03-01 09:30:00',:hykh,1000000,10)"),
            { { "hykh", cardNo } });
}

// Adds `times` visit rows for the number, each with one fixed timestamp; zero or fewer adds none.
void visited(const QString &cardNo, int times)
{
    for (int i = 0; i < times; ++i)
        dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,kycs) values('2024-03-02 10:00:00',:hykh,1)"),
            { { "hykh", cardNo } });
}

// Every card, recharge and visit as text, for "nothing changed" comparisons.
QStringList everything()
{
    QStringList out;
    // Rows are taken in id order within each table, so two results compare equal only if the same
    // rows exist with the same ids and numbers; other columns are not included.
    for (const QString &table : { QStringLiteral("hyda"), QStringLiteral("hyczjl"), QStringLiteral("hyxfjl") })
        for (const QVariantMap &row : rowsOf(QStringLiteral("select * from ") + table + QStringLiteral(" order by id")))
            out << table + u':' + row.value("id").toString() + u':' + row.value("hykh").toString();
    return out;
}

} // namespace

class MembersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    qint64 first_ = 0; // two cards share the number 5005
    qint64 second_ = 0;
    qint64 other_ = 0;

private slots:
    // Seeds 3 card rows, 3 recharge rows (2 for 5005, 1 for 6006) and 5 visit rows (3 for 5005, 2
    // for 6006); every count asserted below derives from these.
    void init()
    {
        db_ = std::make_unique<TempDb>();
        first_ = seedCard({ .hykh = QStringLiteral("5005"),
            .klx = QStringLiteral("金卡"),
            .xm = QStringLiteral("张三"),
            .sj = QStringLiteral("13800000001"),
            .cx = QStringLiteral("大众"),
            .cphm = QStringLiteral("晋A1"),
            .zt = QStringLiteral("正常"),
            .xfmm = QStringLiteral(""),
            .sycs = 7,
            .ye = 1000000,
            .jf = 50000,
            .bkrq = QStringLiteral("2024-03-01 09:30:00") });
        second_ = seedCard({ .hykh = QStringLiteral("5005"), .xm = QStringLiteral("李四"), .sycs = 3 });
        other_ = seedCard({ .hykh = QStringLiteral("6006"), .xm = QStringLiteral("王五"), .sycs = 1 });
        recharged(QStringLiteral("5005"), 2);
        recharged(QStringLiteral("6006"), 1);
        visited(QStringLiteral("5005"), 3);
        visited(QStringLiteral("6006"), 2);
    }
    // Dropping the TempDb after each test means every test begins from the seed, whatever the
    // previous one deleted or changed.
    void cleanup() { db_.reset(); }

    void deleteTakesTheRowAndTheNumbersRecords()
    {
        // first_'s row goes by id while the records go by number, so 5005's two recharges and
        // three visits are all removed even though second_ still holds that number.
        Members::deleteMember(first_, QStringLiteral("5005"));

        QCOMPARE(rowCount(QStringLiteral("hyda"), QStringLiteral("id=%1").arg(first_)), 0);
        // Another row of the same number keeps its card; its records went with the number.
        QCOMPARE(rowCount(QStringLiteral("hyda"), QStringLiteral("id=%1").arg(second_)), 1);
        QCOMPARE(rowCount(QStringLiteral("hyda"), QStringLiteral("id=%1").arg(other_)), 1);
        QCOMPARE(rowCount(QStringLiteral("hyczjl"), QStringLiteral("hykh='5005'")), 0);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl"), QStringLiteral("hykh='5005'")), 0);
        QCOMPARE(rowCount(QStringLiteral("hyczjl"), QStringLiteral("hykh='6006'")), 1);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl"), QStringLiteral("hykh='6006'")), 2);
    }

    // The number is matched whole and as given: no pattern, no trimming.
    void deleteMatchesTheNumberExactly_data()
    {
        QTest::addColumn<QString>("cardNo");
        QTest::newRow("pattern") << QStringLiteral("%");
        QTest::newRow("blanks") << QStringLiteral(" 6006 ");
        QTest::newRow("prefix") << QStringLiteral("600");
    }
    void deleteMatchesTheNumberExactly()
    {
        QFETCH(QString, cardNo);
        // The card row is removed by id whatever number is passed, so hyda falls from 3 to 2; no
        // record matches the number, so 3 recharges and 5 visits remain.
        Members::deleteMember(other_, cardNo);
        QCOMPARE(rowCount(QStringLiteral("hyda")), 2);
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 3);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 5);
    }

    // A statement failing midway leaves the card and every record as they were.
    void failedDeleteLeavesEverything_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("recharge records") << QStringLiteral("hyczjl");
        QTest::newRow("consumption records") << QStringLiteral("hyxfjl");
        QTest::newRow("the card") << QStringLiteral("hyda");
    }
    void failedDeleteLeavesEverything()
    {
        QFETCH(QString, table);
        const QStringList before = everything();
        // Makes writes to one table fail; each data row picks a different table, so the failure
        // lands at a different statement of the delete.
        refuseWrites(QStringLiteral("refuse"), QStringLiteral("before delete"), table);

        QVERIFY_THROWS_EXCEPTION(DbError, Members::deleteMember(first_, QStringLiteral("5005")));
        // The comparison covers the id and number of every row, so the card and both kinds of
        // records must all be back.
        QCOMPARE(everything(), before);

        // No transaction was left open: the next delete goes through whole.
        allowWrites(QStringLiteral("refuse"), table);
        // With writes allowed, the delete removes first_ and 5005's records, leaving second_ and
        // other_ with 6006's one recharge and two visits.
        Members::deleteMember(first_, QStringLiteral("5005"));
        QCOMPARE(rowCount(QStringLiteral("hyda")), 2);
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 1);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 2);
    }

    void saveEditWritesTheRowAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("status");
        QTest::newRow("blanks kept") << QStringLiteral("  王五 ") << QStringLiteral(" 13700000003")
                                     << QStringLiteral("新款车 ") << QStringLiteral("挂失");
        // The mobile value contains SQL syntax and must be stored as literal text, exactly as
        // typed.
        QTest::newRow("quotes are text") << QStringLiteral("O'Neil") << QStringLiteral("1' or '1'='1")
                                         << QStringLiteral("\"车\"") << QStringLiteral("正常");
        QTest::newRow("empty model") << QStringLiteral("赵六") << QStringLiteral("100") << QStringLiteral("")
                                     << QStringLiteral("正常");
    }
    void saveEditWritesTheRowAsTyped()
    {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(QString, model);
        QFETCH(QString, status);
        const QVariantMap before = rowOf(QStringLiteral("select * from hyda where id=:id"), { { "id", first_ } });
        const QList<QVariantMap> others
            = rowsOf(QStringLiteral("select * from hyda where id<>:id order by id"), { { "id", first_ } });

        // Only these four fields are passed; every other column of the row must come back
        // unchanged.
        Members::saveEdit({ .id = first_, .name = name, .mobile = mobile, .carModel = model, .status = status });

        QVariantMap expected = before;
        expected.insert(QStringLiteral("xm"), name);
        expected.insert(QStringLiteral("sj"), mobile);
        expected.insert(QStringLiteral("cx"), model);
        expected.insert(QStringLiteral("zt"), status);
        const QVariantMap after = rowOf(QStringLiteral("select * from hyda where id=:id"), { { "id", first_ } });
        // Every column read before the edit is checked as text, with the four edited ones replaced
        // by the typed values, blanks and empty text included.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(after.value(it.key()).toString() == it.value().toString(), qPrintable(it.key()));
        // The other row of that number, and every other row, stay as they were.
        QCOMPARE(rowsOf(QStringLiteral("select * from hyda where id<>:id order by id"), { { "id", first_ } }), others);
    }

    void clearPointsTakesOneCardOrAll()
    {
        // Gives every card nonzero points first, so a zero afterwards can only come from the clear
        // calls.
        dm().exec(QStringLiteral("update hyda set jf=70000"));
        // second_ shares its number with first_, yet only one row reaches zero, so points are
        // cleared by id.
        Members::clearPoints(second_);
        QCOMPARE(rowCount(QStringLiteral("hyda"), QStringLiteral("jf=0")), 1);
        QCOMPARE(rowCount(QStringLiteral("hyda"), QStringLiteral("jf=0 and id=%1").arg(second_)), 1);
        Members::clearAllPoints();
        // All three rows, both of number 5005 included.
        QCOMPARE(rowCount(QStringLiteral("hyda"), QStringLiteral("jf=0")), 3);
    }
};

CARWASH_TEST(MembersTest)
#include "test_members.moc"
