#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/sql.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

// The statements kept prepared for the swipe, which on a server go straight through libpq: their
// named values, what comes back, and what happens when the connection is opened anew.
class KeptStatementsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

    static QVariantList firstRow(const QString &sql, const Params &params)
    {
        QVariantList row;
        Sql::run(dm().db(), sql, params, [&](Rows &r) {
            if (r.next())
                for (int c = 0; c < 4; ++c)
                    row << r.value(c);
        });
        return row;
    }

private slots:
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    // A name used twice is one value; a colon inside a quoted text is text; a null text is NULL;
    // numbers and texts come back as the types the program reads.
    void valuesGoWhereTheirNamesAre()
    {
        const QString sql = QStringLiteral(
            "select cast(:a as text) || ':b' || cast(:a as text), :n + 1, "
            "case when cast(:s as text) is null then 1 else 0 end, cast(:big as bigint)");
        const QVariantList row = firstRow(sql,
            { { "a", QStringLiteral("张") }, { "n", 41 }, { "s", QString() }, { "big", qint64(9000000000000000000) } });
        QCOMPARE(row.value(0).toString(), QStringLiteral("张:b张"));
        QCOMPARE(row.value(1).toInt(), 42);
        QCOMPARE(row.value(2).toInt(), 1);
        QCOMPARE(row.value(3).toLongLong(), qint64(9000000000000000000));
        // The same statement again, kept, with other values.
        const QVariantList again = firstRow(sql, { { "a", QStringLiteral("x") }, { "n", -1 }, { "s", QStringLiteral("") }, { "big", 0 } });
        QCOMPARE(again.value(0).toString(), QStringLiteral("x:bx"));
        QCOMPARE(again.value(1).toInt(), 0);
        QCOMPARE(again.value(2).toInt(), 0);
    }

    // Each use of a name is bound on its own, so each finds its own type.
    void eachUseOfANameIsItsOwn()
    {
        const QVariantList row = firstRow(
            QStringLiteral("select cast(:k as integer) + 1, lower(:k), 0, 0"), { { "k", "5" } });
        QCOMPARE(row.value(0).toInt(), 6);
        QCOMPARE(row.value(1).toString(), QStringLiteral("5"));
        // A sum of money columns is a numeric on the server, read whole as on the file.
        dm().exec(QStringLiteral("insert into hyda(hykh,ye) values('A',40000),('B',9000000000000000)"));
        const QVariant sum = firstRow(QStringLiteral("select sum(ye), :x from hyda"), { { "x", 1 } }).value(0);
        QCOMPARE(sum.typeId(), int(QMetaType::LongLong));
        QCOMPARE(sum.toLongLong(), qint64(9000000000040000));
    }

    // A missing row reads as NULL, not as an empty text or a zero.
    void nullsStayNull()
    {
        dm().exec(QStringLiteral("insert into hyda(hykh) values('N1')"));
        const QVariantList row = firstRow(QStringLiteral("select xm, sycs, ye, hykh from hyda where hykh=:k"), { { "k", "N1" } });
        QVERIFY(row.value(0).isNull());
        QVERIFY(row.value(1).isNull());
        QVERIFY(row.value(2).isNull());
        QCOMPARE(row.value(3).toString(), QStringLiteral("N1"));
    }

    // The connection closed and opened again has lost the statements kept on it; they are made anew.
    void aConnectionOpenedAgainPreparesAgain()
    {
        const QString sql = QStringLiteral("select count(*) from hyda where hykh=:k");
        QCOMPARE(firstRow(sql, { { "k", "A" } }).value(0).toInt(), 0);
        const QString file = dm().path();
        dm().close();
        QVERIFY(dm().open(file));
        dm().exec(QStringLiteral("insert into hyda(hykh) values('A')"));
        QCOMPARE(firstRow(sql, { { "k", "A" } }).value(0).toInt(), 1);
    }

    // Statements the server has dropped (a pooler's DISCARD ALL) are prepared again: at once outside
    // a transaction; inside one, the failed call ends it and the next call goes through.
    void statementsTheServerDroppedArePreparedAgain()
    {
        if (!testOnServer())
            QSKIP("the file keeps its statements in the program");
        const QString sql = QStringLiteral("select count(*) from hyda where hykh=:k");
        QCOMPARE(firstRow(sql, { { "k", "A" } }).value(0).toInt(), 0);
        dm().exec(QStringLiteral("deallocate all"));
        QCOMPARE(firstRow(sql, { { "k", "A" } }).value(0).toInt(), 0);
        dm().exec(QStringLiteral("deallocate all"));
        {
            Transaction tx(dm().db());
            QVERIFY_THROWS_EXCEPTION(DbError, firstRow(sql, { { "k", "A" } }));
        }
        for (int i = 0; i < 2; ++i) {
            Transaction tx(dm().db());
            QCOMPARE(firstRow(sql, { { "k", "A" } }).value(0).toInt(), 0);
            tx.commit();
        }
    }

    // A failing kept statement is told as the engine's error, and the connection goes on.
    void aFailureIsReportedAndTheConnectionGoesOn()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, Sql::run(dm().db(), QStringLiteral("select * from no_such_table where id=:id"), { { "id", 1 } }));
        QCOMPARE(firstRow(QStringLiteral("select :v + 1"), { { "v", 1 } }).value(0).toInt(), 2);
    }
};

CARWASH_TEST(KeptStatementsTest)
#include "test_keptstatements.moc"
