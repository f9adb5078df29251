#include "data/dmcode.h"
#include "data/schema.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QSqlDatabase>
#include <QTest>

// A grid that has not shown all its rows must not hold the connection: the program keeps
// working on the same connection while lists stay open on hidden screens.
class GridLocksTest : public QObject {
    Q_OBJECT

    static void addCards(int n)
    {
        Transaction tx(dm().db());
        for (int i = 0; i < n; ++i)
            dm().exec("insert into hyda(hykh,xm,sycs) values(:k,'客户',5)", {{"k", QString::number(10000 + i)}});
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
        Sql::exec(QSqlDatabase::database(other), "insert into hyda(hykh,xm,sycs) values('NEW1','新卡',3)");
        QVERIFY(dm().exists("select * from hyda where hykh=:k", {{"k", "NEW1"}}));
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
        grid.setColumns({{"hykh", "会员卡号", 128}});
        grid.open("select * from hyda");
        grid.setCurrentRow(1999);
        QCOMPARE(grid.rowCount(), 2000);
        QCOMPARE(grid.currentRow(), 1999);
        QCOMPARE(grid.value("hykh").toString(), QString("11999"));
    }
};

CARWASH_TEST(GridLocksTest)
#include "test_gridlocks.moc"
