/*
 * Checks the grid's find. FooterGrid::findNext returns the first row after a given one whose shown
 * text contains the search text, ignoring case, or -1 if none does. It searches either every
 * listed column or one named field. init gives each test a fresh TempDb with four records, and
 * openList lists them newest first. The Ctrl+F tests drive the dialog through the show-modal hook
 * instead of a real modal loop.
 */
#include "data/dmcode.h"
#include "support/scriptedprompt.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/gridfind.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

// The grid's find dialog: the next row, after the current one, whose shown cells hold a text.
class GridFindTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDb> db_;

    // Inserts one record straight through dm() with kycs fixed at 10. type goes to klx, which
    // openList does not list, so it only serves the "a column not listed" case.
    static void recharge(
        const QString &when, const QString &card, const QString &name, qint64 amount, const QString &type = QString())
    {
        dm().exec("insert into hyczjl(rq,hykh,klx,xm,czje,kycs) values(:rq,:k,:t,:x,:c,10)",
            { { "rq", when }, { "k", card }, { "t", type }, { "x", name }, { "c", amount } });
    }
    static void openList(FooterGrid &grid)
    {
        grid.setColumns({
            { "rq", "日期", 120, GridDisplay::Date },
            { "hykh", "会员卡号", 120 },
            { "xm", "姓名", 120 },
            { "czje", "充值金额", 120, GridDisplay::Money00 },
        });
        // The pattern % matches every card, so all rows come back, ordered by rq descending.
        grid.open("select * from hyczjl where hykh like :hykh order by rq desc", { { "hykh", "%" } });
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // Listed newest first: rows 0..3 are D, C, B, A.
        recharge("2024-03-01 08:15:00", "A100", "张三", 1005000, "金卡");
        recharge("2024-03-02 09:00:00", "b200", "李四", 500000);
        recharge("2024-03-03 10:00:00", "C300", "张三丰", 123456);
        recharge("2024-03-04 11:00:00", "D400", "王五", 1000000);
    }
    void cleanup() { db_.reset(); }

    void findNext_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // after is the row to search past, with -1 meaning from the top. row is the expected
        // result, -1 when nothing matches. An empty field searches every listed column.
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("row");
        QTest::newRow("from the top, in list order") << "张三"
                                                     << "" << -1 << 1;
        QTest::newRow("after the current row") << "张三"
                                               << "" << 1 << 3;
        QTest::newRow("nothing after the last match") << "张三"
                                                      << "" << 3 << -1;
        QTest::newRow("letter case ignored") << "B2"
                                             << "" << -1 << 2;
        // The expectations imply Money00 shows the stored amount over 10000 with two places. A's
        // 1005000 shows as 100.50 (row 3) and C's 123456 rounds to 12.35 (row 1), so the raw
        // 1005000 matches nothing.
        QTest::newRow("money as shown") << "100.50"
                                        << "" << -1 << 3;
        QTest::newRow("money rounded as shown") << "12.35"
                                                << "" << -1 << 1;
        QTest::newRow("stored digits are not shown") << "1005000"
                                                     << "" << -1 << -1;
        // The Date display drops the time, so A's 08:15 cannot be found, while B's day 2024-03-02
        // can (row 2).
        QTest::newRow("day only: the time is not shown") << "08:15"
                                                         << "" << -1 << -1;
        QTest::newRow("date as shown") << "2024-03-02"
                                       << "" << -1 << 2;
        QTest::newRow("a column not listed") << "金卡"
                                             << "" << -1 << -1;
        // D4 is in D's hykh but in no xm, so the xm-only search finds nothing and the hykh-only
        // search finds row 0.
        QTest::newRow("one column only") << "D4"
                                         << "xm" << -1 << -1;
        QTest::newRow("in that column") << "D4"
                                        << "hykh" << -1 << 0;
    }
    void findNext()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(int, after);
        QFETCH(int, row);
        FooterGrid grid;
        openList(grid);
        QCOMPARE(grid.findNext(text, field, after), row);
    }

    void findsRowsNotReadYet()
    {
        {
            Transaction tx(dm().db());
            // More rows than the find reads at once (4096), so it goes on from page to page.
            for (int i = 0; i < 9000; ++i)
                recharge(QDateTime(QDate(2024, 2, 1), QTime(0, 0)).addSecs(i).toString("yyyy-MM-dd HH:mm:ss"),
                    QString::number(5000 + i), "客户", 10000);
            tx.commit();
        }
        FooterGrid grid;
        openList(grid);
        // The grid holds only part of the rows, so the finds below must read on past what it has
        // loaded.
        QVERIFY(grid.rowCount() < 9000);
        // Row 4 + k holds card 5000 + 8999 - k: row 4096, the first of the second page, is 9907.
        QCOMPARE(grid.findNext("9907", "hykh", 0), 4096);
        // Card 9907 appears once, so searching past its own row reaches the end without a match.
        QCOMPARE(grid.findNext("9907", "hykh", 4096), -1);
        // The oldest comes last, after the four newer records and the other 8999.
        const int row = grid.findNext("5000", "hykh", 0);
        QCOMPARE(row, 9003);
        // value(field) reads the current row, confirming that the found index holds card 5000.
        grid.setCurrentRow(row);
        QCOMPARE(grid.value("hykh").toString(), QString("5000"));
    }

    void ctrlFOpensTheDialogWhichMovesTheCurrentRow()
    {
        FooterGrid grid;
        openList(grid);
        grid.setFindEnabled(true);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.view()->setFocus();
        ScriptedPrompt prompt;
        QList<int> rows;
        QString opened;
        QStringList scopes;
        // The hook runs in place of the dialog's modal show and receives the dialog. The test
        // fills in the text, clicks inside it, and returns 0 as the dialog's result.
        setShowModalHook([&](QDialog &d) {
            opened = d.objectName();
            auto &find = static_cast<GridFindDialog &>(d);
            for (int i = 0; i < find.scopeCombo->count(); ++i)
                scopes << find.scopeCombo->itemText(i);
            find.textEdit->setText("张三");
            for (int i = 0; i < 3; ++i) {
                QTest::mouseClick(find.findNextButton, Qt::LeftButton);
                rows << grid.currentRow();
            }
            return 0;
        });
        QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
        // Clears the hook, so dialogs shown later are not driven by this lambda and its captured
        // locals.
        setShowModalHook({});
        QCOMPARE(opened, QString("gridFindDlg"));
        // The scope list starts with an all-columns entry, then each listed column's title in
        // column order.
        QCOMPARE(scopes, QStringList({ "全部列", "日期", "会员卡号", "姓名", "充值金额" }));
        // Two matches, then nothing further: the row stays where the last match was.
        QCOMPARE(rows, QList<int>({ 1, 3, 3 }));
        // Only the third click, which finds nothing after row 3, shows a warning, and
        // ScriptedPrompt captures it.
        QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown>({ { Prompt::Kind::Warn, "找不到“张三”" } }));
    }

    void withoutFindEnabledCtrlFDoesNothing()
    {
        FooterGrid grid;
        openList(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.view()->setFocus();
        bool opened = false;
        setShowModalHook([&](QDialog &) {
            opened = true;
            return 0;
        });
        QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
        setShowModalHook({});
        // Without setFindEnabled(true), Ctrl+F never reaches the show-modal hook.
        QVERIFY(!opened);
    }
};

CARWASH_TEST(GridFindTest)
#include "test_gridfind.moc"
