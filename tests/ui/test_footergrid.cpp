/*
 * Tests FooterGrid against a fresh database for each test function: footer counts, sums and
 * carried totals over filtered statements, display formats of stored values, paging through
 * thousands of rows while holding only a few blocks, stable continuation when other rows appear,
 * finding columns by name whatever the select order, and the empty state after a failed statement.
 * The static helpers seed cards and build the column and footer lists most tests share.
 */
#include "data/dberror.h"
#include "data/dmcode.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <memory>

class FooterGridTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDb> db_;

    static void member(const QString &card, const QVariant &name, int visits)
    {
        // Only card, name, plate and visits are set; the plate is the card with 晋A in front, e.g.
        // card 77 gets 晋A77.
        seedCard({ .hykh = card, .xm = name, .cphm = QStringLiteral("晋A") + card, .sycs = visits });
    }

    // 张三 10 visits, 张四 7, 李五 3.
    static void namedMembers()
    {
        member("1", "张三", 10);
        member("2", "张四", 7);
        member("3", "李五", 3);
    }

    // Only these four columns show; columns a statement returns beyond them stay hidden, as
    // columnsAreFoundByNameWhateverTheSelectOrder checks.
    static QList<GridColumn> memberColumns()
    {
        return {
            { "hykh", "会员卡号", 128 },
            { "xm", "姓名", 108 },
            { "sycs", "使用次数", -1, GridDisplay::Integer },
            { "cphm", "车牌号码", 136 },
        };
    }
    // Static shows fixed text, Count counts rows and Sum totals the column, so over namedMembers
    // alone these read 会员数：, 3 and 10 + 7 + 3 = 20.
    static QList<GridFooter> memberFooters()
    {
        return {
            { "hykh", GridFooter::Static, "会员数：" },
            { "xm", GridFooter::Count, {} },
            { "sycs", GridFooter::Sum, {}, GridDisplay::Integer },
        };
    }

    // Titles in the order the grid shows them.
    static QStringList visibleTitles(const FooterGrid &grid)
    {
        const QHeaderView *h = grid.view()->horizontalHeader();
        QStringList out;
        for (int visual = 0; visual < h->count(); ++visual) {
            // Maps each visual position to its model column so the titles are read in display
            // order even when the grid reorders sections; hidden sections are skipped.
            const int logical = h->logicalIndex(visual);
            if (!h->isSectionHidden(logical))
                out << grid.model()->headerData(logical, Qt::Horizontal).toString();
        }
        return out;
    }

private slots:
    // A new TempDb for each test function keeps rows seeded in one from reaching the next.
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    void footerCountsAndSumsTheFilteredRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("sum");
        const QString filter = "select * from hyda where xm like :xm";
        // %张% matches 张三 and 张四: 2 rows, 10 + 7 = 17 visits.
        QTest::newRow("some") << filter << "%张%"
                              << "2"
                              << "17";
        // % matches every named card but not card 4, whose NULL name never matches: 3 rows, 20
        // visits.
        QTest::newRow("all named") << filter << "%"
                                   << "3"
                                   << "20";
        // No row matches, yet the Count and Sum footers read 0, not empty text.
        QTest::newRow("none") << filter << "%赵%"
                              << "0"
                              << "0";
        // Ordering must leave the totals unchanged.
        QTest::newRow("ordered") << filter + " order by hykh desc"
                                 << "%张%"
                                 << "2"
                                 << "17";
        // The subquery ahead of the filter keeps every id, and %四% leaves only 张四: 1 row, 7
        // visits.
        QTest::newRow("filter after a subquery")
            << "select * from hyda where id in (select id from hyda order by id) and xm like :xm"
            << "%四%"
            << "1"
            << "7";
    }
    void footerCountsAndSumsTheFilteredRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, pattern);
        QFETCH(QString, count);
        QFETCH(QString, sum);
        namedMembers();
        member("4", QVariant(), 100); // no name: never matches a like
        FooterGrid grid;
        grid.setColumns(memberColumns());
        grid.setFooters(memberFooters());
        grid.open(sql, { { "xm", pattern } });
        QCOMPARE(grid.footerText("hykh"), QString("会员数："));
        QCOMPARE(grid.footerText("xm"), count);
        QCOMPARE(grid.footerText("sycs"), sum);
        // A current row exists exactly when at least one row matched.
        QCOMPARE(grid.hasCurrent(), count != "0");
    }

    // Totals a grouped statement carries on its rows; none on an empty list.
    void carriedTotals_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("sum");
        QTest::newRow("two groups") << "%张%"
                                    << "2"
                                    << "17";
        QTest::newRow("no group") << "%赵%"
                                  << "0"
                                  << "0";
    }
    void carriedTotals()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, count);
        QFETCH(QString, sum);
        namedMembers();
        FooterGrid grid;
        grid.setColumns({ { "xm", "姓名" }, { "n", "人数" }, { "s", "次数" } });
        grid.setFooters({ { "n", GridFooter::Carried, "zn" }, { "s", GridFooter::Carried, "zs" } });
        // zn and zs are window sums over all groups, repeated on every row; for %张% the groups 张三
        // and 张四 give zn = 2 and zs = 17. An empty result carries no row, yet the footers still
        // read 0. min(id) gives each grouped row an id column.
        grid.open("select xm,count(*) as n,sum(sycs) as s,sum(count(*)) over () as zn,sum(sum(sycs)) over () as zs,"
                  "min(id) as id from hyda where xm like :xm group by xm",
            { { "xm", pattern } });
        QCOMPARE(grid.footerText("n"), count);
        QCOMPARE(grid.footerText("s"), sum);
    }

    void displayFormats_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("shown");
        // 123456 ten-thousandths is 12.3456, rounded to 12.35.
        QTest::newRow("money 0.00") << QVariant(qint64(123456)) << int(GridDisplay::Money00) << "12.35";
        // 50 is 0.0050, exactly half a cent, which rounds away from zero to 0.01; -50 likewise
        // gives -0.01.
        QTest::newRow("money 0.00 half up") << QVariant(qint64(50)) << int(GridDisplay::Money00) << "0.01";
        QTest::newRow("money 0.00 negative half") << QVariant(qint64(-50)) << int(GridDisplay::Money00) << "-0.01";
        // 25000 is 2.5, and Money0 rounds that half up to 3.
        QTest::newRow("money 0 half") << QVariant(qint64(25000)) << int(GridDisplay::Money0) << "3";
        QTest::newRow("money 0 whole") << QVariant(qint64(1000000)) << int(GridDisplay::Money0) << "100";
        // A NULL amount shows as empty text, not 0.00.
        QTest::newRow("empty money") << QVariant() << int(GridDisplay::Money00) << "";
        QTest::newRow("integer") << QVariant(42) << int(GridDisplay::Integer) << "42";
        QTest::newRow("date of a date-time")
            << QVariant("2024-03-05 18:30:00") << int(GridDisplay::Date) << "2024-03-05";
        QTest::newRow("date-time") << QVariant("2024-03-05 18:30:00") << int(GridDisplay::DateTime)
                                   << "2024-03-05 18:30:00";
    }
    void displayFormats()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, display);
        QFETCH(QString, shown);
        const GridDisplay d = GridDisplay(display);
        const bool money = d == GridDisplay::Money0 || d == GridDisplay::Money00;
        const QString field = money ? "czje" : d == GridDisplay::Integer ? "kycs" : "rq";
        // Each value goes into a column of its own type: a server refuses a date in a money column.
        dm().exec("insert into hyczjl(rq,hykh,czje,kycs) values(:rq,'1',:czje,:kycs)",
            { { "rq", field == "rq" ? stored : QVariant("2024-03-05 18:30:00") },
                { "czje", money ? stored : QVariant(0) }, { "kycs", field == "kycs" ? stored : QVariant(0) } });
        FooterGrid grid;
        grid.setColumns({ { field, "列", 100, d } });
        grid.open("select * from hyczjl");
        // Row 0 is the only row; displayText formats it by the column's GridDisplay.
        QCOMPARE(grid.displayText(0, field), shown);
    }

    void moneySumFooter()
    {
        // 12.3456 + 0.0050 + 100 = 112.3506, shown with two decimals.
        for (qint64 raw : { qint64(123456), qint64(50), qint64(1000000) })
            dm().exec(
                "insert into hyczjl(rq,hykh,xm,czje) values('2024-01-01 00:00:00','1','甲',:v)", { { "v", raw } });
        FooterGrid grid;
        grid.setColumns({ { "xm", "姓名" }, { "czje", "充值金额", 100, GridDisplay::Money00 } });
        grid.setFooters(
            { { "xm", GridFooter::Static, "充值合计：" }, { "czje", GridFooter::Sum, {}, GridDisplay::Money00 } });
        grid.open("select * from hyczjl");
        QCOMPARE(grid.footerText("czje"), QString("112.35"));
        QCOMPARE(grid.footerText("xm"), QString("充值合计："));
        // where 1=2 returns no rows, and the Sum footer then reads 0.00, formatted, rather than
        // empty.
        grid.open("select * from hyczjl where 1=2");
        QCOMPARE(grid.footerText("czje"), QString("0.00"));
    }

    void everyRowIsReachableByItsPosition_data()
    {
        QTest::addColumn<QList<GridFooter>>("footers");
        QTest::addColumn<bool>("countedAtOnce");
        // A Count or a Sum footer makes the grid know the full row count as soon as it opens;
        // without a footer it does not.
        QTest::newRow("counted by the footer") << memberFooters() << true;
        QTest::newRow("summed by the footer")
            << QList<GridFooter> { { "sycs", GridFooter::Sum, {}, GridDisplay::Integer } } << true;
        QTest::newRow("no footer") << QList<GridFooter>() << false;
    }
    void everyRowIsReachableByItsPosition()
    {
        QFETCH(QList<GridFooter>, footers);
        QFETCH(bool, countedAtOnce);
        // With 256-row blocks, 3000 rows span twelve blocks, so the end and the scroll targets lie
        // far from the first block.
        const int total = 3000;
        {
            QSqlQuery q(dm().db());
            // One transaction around the loop commits all the inserts together instead of one at a
            // time.
            dm().exec("begin");
            // Kept raw: thousands of rows go faster through one prepared statement.
            q.prepare("insert into hyda(hykh,xm,sycs) values(?,?,1)");
            for (int i = 0; i < total; ++i) {
                q.addBindValue(QString::number(i));
                q.addBindValue(QStringLiteral("会员%1").arg(i));
                QVERIFY(q.exec());
            }
            dm().exec("commit");
        }
        FooterGrid grid;
        grid.setColumns(memberColumns());
        grid.setFooters(footers);
        grid.resize(600, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.open("select * from hyda");
        // Without a footer, rowCount is still short of 3000 right after open; the Ctrl+End below
        // must bring it to the full total.
        QCOMPARE(grid.rowCount() == total, countedAtOnce);
        const int window = GridModel::WindowBlocks * GridModel::BlockRows;
        // The row a key or the thumb lands on is the one at that place in the order, and the rows
        // passed over are never read.
        const auto shownFirst = [&] {
            QCoreApplication::processEvents();
            const int row = grid.view()->rowAt(0);
            // Returns -1 unless the top visible row holds the card equal to its row index, so a
            // row fetched from the wrong place fails the check.
            return row >= 0 && grid.value(row, "hykh").toString() == QString::number(row) ? row : -1;
        };
        QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid.rowCount(), total);
        QCOMPARE(grid.currentRow(), total - 1);
        QCOMPARE(grid.value("hykh").toString(), QString::number(total - 1));
        // After jumping to the end, at most three blocks of rows are held, so the rows passed over
        // were never read.
        QVERIFY(grid.model()->rowsHeld() <= 3 * GridModel::BlockRows);
        QScrollBar *bar = grid.view()->verticalScrollBar();
        // Each thumb position, e.g. half the maximum, must show the row of that index at the top;
        // the jumps go back and forth to reach blocks away from those held.
        for (const double at : { 0.5, 0.21, 0.77, 0.0 }) {
            bar->setValue(int(bar->maximum() * at));
            const int row = shownFirst();
            QVERIFY2(row >= 0, qPrintable(QString::number(at)));
            // The scroll bar moves one row per step, so its value must equal the top row's index.
            QCOMPARE(row, bar->value());
        }
        // Plain End then PageUp moves the current row back from the last one; the row reached must
        // still hold its own card.
        QTest::keyClick(grid.view(), Qt::Key_End);
        QTest::keyClick(grid.view(), Qt::Key_PageUp);
        QVERIFY(grid.currentRow() < total - 1);
        QCOMPARE(grid.value("hykh").toString(), QString::number(grid.currentRow()));
        QTest::keyClick(grid.view(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid.currentRow(), 0);
        // After returning to the top, the rows held stay within one window of blocks.
        QVERIFY(grid.model()->rowsHeld() <= window);
    }

    // Scrolling on from a block shown continues after its last key: another desk's rows added
    // before it neither repeat nor shift the rows that follow.
    void scrollingOnContinuesAfterTheLastKey()
    {
        // Cards 0000 to 0599 are zero-padded so that text order matches number order.
        for (int i = 0; i < 600; ++i)
            dm().exec(QStringLiteral("insert into hyda(hykh,xm,sycs) values('%1','x',1)").arg(i, 4, 10, QChar(u'0')));
        FooterGrid grid;
        grid.setColumns(memberColumns());
        grid.setFooters(memberFooters());
        grid.resize(600, 400);
        grid.show();
        grid.open("select * from hyda order by hykh");
        QCOMPARE(grid.rowCount(), 600);
        // Row 255 holds card 0255, the last row of the first 256-row block.
        QCOMPARE(grid.value(GridModel::BlockRows - 1, "hykh").toString(), QString("0255"));
        for (int i = 0; i < 5; ++i)
            dm().exec(QStringLiteral("insert into hyda(hykh,xm,sycs) values('000%1a','x',1)").arg(i));
        QCOMPARE(grid.value(GridModel::BlockRows, "hykh").toString(), QString("0256"));
    }

    void columnsAreFoundByNameWhateverTheSelectOrder_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("table order") << "select * from hyda";
        QTest::newRow("reversed") << "select cphm, sycs, xm, hykh, id from hyda";
        QTest::newRow("mixed, extra columns") << "select sj, sycs, klx, id, hykh, cx, xm, cphm from hyda";
    }
    void columnsAreFoundByNameWhateverTheSelectOrder()
    {
        QFETCH(QString, sql);
        member("77", "王六", 5);
        FooterGrid grid;
        grid.setColumns(memberColumns());
        grid.setFooters(memberFooters());
        grid.open(sql);
        QCOMPARE(visibleTitles(grid), QStringList({ "会员卡号", "姓名", "使用次数", "车牌号码" }));
        QCOMPARE(grid.value(0, "hykh").toString(), QString("77"));
        QCOMPARE(grid.displayText(0, "cphm"), QString("晋A77"));
        QCOMPARE(grid.footerText("hykh"), QString("会员数："));
        QCOMPARE(grid.footerText("xm"), QString("1"));
        QCOMPARE(grid.footerText("sycs"), QString("5"));
        QCOMPARE(grid.currentValues().value("xm").toString(), QString("王六"));
        // The same grid, reopened on another order, still finds its columns.
        grid.open("select * from hyda");
        QCOMPARE(visibleTitles(grid), QStringList({ "会员卡号", "姓名", "使用次数", "车牌号码" }));
    }

    void failedStatementLeavesAnEmptyGrid()
    {
        member("1", "张三", 1);
        FooterGrid grid;
        grid.setColumns(memberColumns());
        grid.setFooters(memberFooters());
        grid.open("select * from hyda");
        QCOMPARE(grid.rowCount(), 1);
        // A failed open throws, and it must also drop the previous result rather than keep showing
        // the old row.
        QVERIFY_THROWS_EXCEPTION(DbError, grid.open("select * from no_such_table"));
        QCOMPARE(grid.rowCount(), 0);
        QVERIFY(!grid.isOpen());
        QVERIFY(!grid.hasCurrent());
        // With nothing open the footer is empty text, unlike the 0 shown for a successful empty
        // result.
        QCOMPARE(grid.footerText("xm"), QString());
    }
};

CARWASH_TEST(FooterGridTest)
#include "test_footergrid.moc"
