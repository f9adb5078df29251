#include "data/dmcode.h"
#include "data/schema.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QSet>
#include <QSqlDatabase>
#include <QTest>

// A grid that has not shown all its rows must not hold the connection: the program keeps
// working on the same connection while lists stay open on hidden screens.
class GridLocksTest : public QObject {
    Q_OBJECT

    static void addCards(int n)
    {
        // Kept raw: thousands of rows go faster without the seeding helper's read after each.
        Transaction tx(dm().db());
        for (int i = 0; i < n; ++i)
            dm().exec("insert into hyda(hykh,xm,sycs) values(:k,'客户',5)", { { "k", QString::number(10000 + i) } });
        tx.commit();
    }

private slots:
    void anotherDeskSeesNewRowsWhileAGridIsOpen()
    {
        TempDb db;
        addCards(2000);
        FooterGrid grid;
        grid.open("select * from hyda");
        QVERIFY(grid.rowCount() < 2000);
        const QString other = db.openSecondConnection("otherdesk");
        // Kept raw: the seeding helper writes only through the program's own connection.
        Sql::exec(QSqlDatabase::database(other), "insert into hyda(hykh,xm,sycs) values('NEW1','新卡',3)");
        QVERIFY(dm().exists("select * from hyda where hykh=:k", { { "k", "NEW1" } }));
        // Our own writes are not refused for a stale view either.
        Transaction tx(dm().db());
        dm().exec("update hyda set sycs=sycs-1 where hykh='NEW1' and sycs>0");
        tx.commit();
        QCOMPARE(Sql::scalar(QSqlDatabase::database(other), "select sycs from hyda where hykh='NEW1'").toInt(), 2);
        QSqlDatabase::database(other).close();
        QSqlDatabase::removeDatabase(other);
    }

    void tablesCanBeClearedWhileAGridIsOpen()
    {
        TempDb db;
        addCards(2000);
        FooterGrid grid;
        grid.open("select * from hyda");
        Schema::clearGroup(dm().db(), Schema::Group::Members);
        QCOMPARE(rowCount("hyda"), 0);
    }

    void scrollingStillReachesEveryRow()
    {
        TempDb db;
        addCards(2000);
        FooterGrid grid;
        grid.setColumns({ { "hykh", "会员卡号", 128 } });
        grid.open("select * from hyda");
        grid.setCurrentRow(1999);
        QCOMPARE(grid.rowCount(), 2000);
        QCOMPARE(grid.currentRow(), 1999);
        QCOMPARE(grid.value("hykh").toString(), QString("11999"));
    }
    // Pages are separate statements: rows that sort alike must still come once each, none lost,
    // also where a page boundary falls among them.
    void pagesOfAnOrderedListNeitherRepeatNorLose_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("index order, descending") << "select * from hyxfjl where hykh like :hykh order by rq desc";
        QTest::newRow("range, descending")
            << "select * from hyxfjl where rq>=:rq1 and rq<=:rq2 and hykh like :hykh order by rq desc";
        QTest::newRow("sorted by a column without an index")
            << "select * from hyxfjl where hykh like :hykh order by xm";
    }
    void pagesOfAnOrderedListNeitherRepeatNorLose()
    {
        QFETCH(QString, sql);
        TempDb db;
        {
            Transaction tx(dm().db());
            // Five distinct times for 1300 rows: long runs of equal keys over every page boundary.
            for (int i = 0; i < 1300; ++i)
                dm().exec("insert into hyxfjl(rq,hykh,xm,kycs) values(:rq,:k,:x,1)",
                    { { "rq", QString("2024-03-15 10:00:0%1").arg(i % 5) }, { "k", QString::number(1000 + i % 7) },
                        { "x", QString("客户%1").arg(i % 3) } });
            tx.commit();
        }
        FooterGrid grid;
        grid.setColumns({ { "rq", "日期", 180 } });
        Params p = { { "hykh", "%" } };
        if (sql.contains(":rq1")) {
            p.insert("rq1", "2024-03-15 00:00:00");
            p.insert("rq2", "2024-03-15 23:59:59");
        }
        grid.open(sql, p);
        QVERIFY(grid.fetchUntil(1299));
        QCOMPARE(grid.rowCount(), 1300);
        QSet<qint64> ids;
        for (int r = 0; r < grid.rowCount(); ++r)
            ids.insert(grid.value(r, "id").toLongLong());
        QCOMPARE(ids.size(), 1300);
    }
};

CARWASH_TEST(GridLocksTest)
#include "test_gridlocks.moc"
