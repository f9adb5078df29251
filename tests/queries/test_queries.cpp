/*
 * Checks the three record screens built on RecordQuery (ConsumptionQuery, RechargeQuery and
 * BusinessQuery) against six seeded records. The checks go through the widgets an operator uses:
 * date range, card filter, show all, 查询, footers and the close button. init writes records A to F
 * into both hyxfjl and hyczjl with the clock at 2024-03-15 10:00. Because each record carries its
 * letter in xm, a grid's order reads back as a list of letters. query fills the filter and clicks,
 * and labels drains the grid; most tests run once per screen from data rows.
 */
#include "data/clock.h"
#include "data/dmcode.h"
#include "queries/businessquery.h"
#include "queries/consumptionquery.h"
#include "queries/rechargequery.h"
#include "support/scriptedprompt.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/maskeddateedit.h"
#include "ui/seams.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

class RecordQueriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDb> db_;

    // Each record carries a label in xm, so the grid's order can be read back.
    static void record(const char *label, const char *when, const QVariant &card, qint64 amount)
    {
        // p binds czje for the hyczjl insert. The hyxfjl insert gets a map holding only the three
        // placeholders its statement names.
        const Params p = { { "rq", when }, { "hykh", card }, { "xm", label }, { "czje", amount } };
        dm().exec("insert into hyxfjl(rq,hykh,xm,sj,kycs) values(:rq,:hykh,:xm,'139',1)",
            { { "rq", when }, { "hykh", card }, { "xm", label } });
        dm().exec("insert into hyczjl(rq,hykh,klx,xm,czje,kycs) values(:rq,:hykh,'',:xm,:czje,10)", p);
    }

    static std::unique_ptr<RecordQuery> screen(const QString &name)
    {
        if (name == "consumption")
            return std::make_unique<ConsumptionQuery>();
        if (name == "recharge")
            return std::make_unique<RechargeQuery>();
        // Any other name gives BusinessQuery.
        return std::make_unique<BusinessQuery>();
    }

    static QStringList labels(RecordQuery &s)
    {
        FooterGrid &g = *s.recordsGrid;
        // Drains lazy fetching first, so rowCount covers every matching row and not only the first
        // batch.
        while (g.model()->canFetchMore())
            g.model()->fetchMore();
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r)
            out << g.value(r, "xm").toString();
        return out;
    }

    // Sets the filter and presses 查询 as the operator does.
    static void query(RecordQuery &s, const QString &from, const QString &to, const QString &card, bool all)
    {
        s.fromDateEdit->setText(from);
        s.toDateEdit->setText(to);
        // A screen whose showAllCheck is a null pointer gets neither the flag nor the card, and
        // those two arguments are then ignored.
        if (s.showAllCheck) {
            s.showAllCheck->setChecked(all);
            s.cardNumberEdit->setText(card);
        }
        QTest::mouseClick(s.queryButton, Qt::LeftButton);
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        Clock::set([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); });
        // The records straddle 03-15. A is one second before the day, B its first second, D its
        // last second and E the next day's first second. C is at midday and F at 08:00 with a null
        // card. Amounts show at one ten-thousandth, so 505000 displays as 50.50.
        record("A", "2024-03-14 23:59:59", "12", 1000000);
        record("B", "2024-03-15 00:00:00", "12", 505000);
        record("C", "2024-03-15 12:00:00", "112", 200000);
        record("D", "2024-03-15 23:59:59", "1203", 300000);
        record("E", "2024-03-16 00:00:00", "12", 400000);
        record("F", "2024-03-15 08:00:00", QVariant(), 100000);
    }
    void cleanup()
    {
        Clock::set({});
        db_.reset();
    }

    void rows_data()
    {
        // Each row names the screen, the dates and card typed, the show-all flag and the expected
        // letters in grid order.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("rows");
        // The consumption and recharge screens list newest first and leave out F, whose card is
        // null. The business screen keeps F.
        const QStringList day = { "D", "C", "B" };
        QTest::newRow("consumption, a whole day") << "consumption"
                                                  << "2024-03-15"
                                                  << "2024-03-15"
                                                  << "" << false << day;
        QTest::newRow("recharge, a whole day") << "recharge"
                                               << "2024-03-15"
                                               << "2024-03-15"
                                               << "" << false << day;
        // Business lists oldest first: B at 00:00, F at 08:00, C at 12:00, D at 23:59:59.
        QTest::newRow("business, a whole day, oldest first") << "business"
                                                             << "2024-03-15"
                                                             << "2024-03-15"
                                                             << "" << false << QStringList { "B", "F", "C", "D" };
        // A start after the end gives an empty grid and, as rows checks, no prompt.
        QTest::newRow("consumption, start after end") << "consumption"
                                                      << "2024-03-16"
                                                      << "2024-03-15"
                                                      << "" << false << QStringList();
        QTest::newRow("recharge, start after end") << "recharge"
                                                   << "2024-03-16"
                                                   << "2024-03-15"
                                                   << "" << false << QStringList();
        QTest::newRow("business, start after end") << "business"
                                                   << "2024-03-16"
                                                   << "2024-03-15"
                                                   << "" << false << QStringList();
        QTest::newRow("business, three days") << "business"
                                              << "2024-03-14"
                                              << "2024-03-16"
                                              << "" << false << QStringList { "A", "B", "F", "C", "D", "E" };
        // The card text matches as a substring, so 12 finds 12, 112 and 1203. E is excluded by the
        // 03-14 to 03-15 range.
        QTest::newRow("consumption, card substring") << "consumption"
                                                     << "2024-03-14"
                                                     << "2024-03-15"
                                                     << "12" << false << QStringList { "D", "C", "B", "A" };
        // Blanks around the card are dropped. 112 then matches neither the plain 12 nor 1203.
        QTest::newRow("recharge, card trimmed") << "recharge"
                                                << "2024-03-14"
                                                << "2024-03-16"
                                                << " 112 " << false << QStringList { "C" };
        // An underscore matches any one character, as in SQL LIKE. 1_0 matches the 120 inside 1203
        // and nothing else.
        QTest::newRow("consumption, underscore") << "consumption"
                                                 << "2024-03-14"
                                                 << "2024-03-16"
                                                 << "1_0" << false << QStringList { "D" };
        // The percent sign likewise matches any text, so on 03-16 it finds E.
        QTest::newRow("recharge, percent") << "recharge"
                                           << "2024-03-16"
                                           << "2024-03-16"
                                           << "%" << false << QStringList { "E" };
        // Show all ignores both dates and lists every record except F, newest first.
        QTest::newRow("consumption, all dates") << "consumption"
                                                << "2024-03-15"
                                                << "2024-03-15"
                                                << "" << true << QStringList { "E", "D", "C", "B", "A" };
        QTest::newRow("recharge, all dates of a card") << "recharge"
                                                       << "2024-03-15"
                                                       << "2024-03-15"
                                                       << "12" << true << QStringList { "E", "D", "C", "B", "A" };
        // With show all the date fields are not read at all, so an empty start and an impossible
        // end raise no prompt.
        QTest::newRow("all dates read no date") << "consumption"
                                                << ""
                                                << "2024-13-45"
                                                << "1203" << true << QStringList { "D" };
    }
    void rows()
    {
        QFETCH(QString, screen);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, card);
        QFETCH(bool, all);
        QFETCH(QStringList, rows);
        // Created first so that any prompt the screen raises is captured, letting rows assert
        // there was none.
        ScriptedPrompt prompt;
        auto s = RecordQueriesTest::screen(screen);
        query(*s, from, to, card, all);
        QCOMPARE(labels(*s), rows);
        QCOMPARE(prompt.texts(), QStringList());
    }

    void footers_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("labelField");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("totalField");
        QTest::addColumn<QString>("total");
        // The consumption footer counts rows under hykh: B, C and D make 3.
        QTest::newRow("consumption counts visits") << "consumption"
                                                   << "2024-03-15"
                                                   << "rq"
                                                   << "消费次数："
                                                   << "hykh"
                                                   << "3";
        QTest::newRow("consumption, none") << "consumption"
                                           << "2024-03-17"
                                           << "rq"
                                           << "消费次数："
                                           << "hykh"
                                           << "0";
        // The recharge total for 03-15 is B+C+D = 505000+200000+300000 = 1005000, shown as 100.50.
        // F is not listed, so it is not added.
        QTest::newRow("recharge sums money") << "recharge"
                                             << "2024-03-15"
                                             << "xm"
                                             << "充值合计："
                                             << "czje"
                                             << "100.50";
        QTest::newRow("recharge, none") << "recharge"
                                        << "2024-03-17"
                                        << "xm"
                                        << "充值合计："
                                        << "czje"
                                        << "0.00";
        // Business also lists F, adding its 100000 for 1105000, shown as 110.50.
        QTest::newRow("business sums money") << "business"
                                             << "2024-03-15"
                                             << "xm"
                                             << "合计："
                                             << "czje"
                                             << "110.50";
    }
    void footers()
    {
        QFETCH(QString, screen);
        QFETCH(QString, day);
        QFETCH(QString, labelField);
        QFETCH(QString, label);
        QFETCH(QString, totalField);
        QFETCH(QString, total);
        auto s = RecordQueriesTest::screen(screen);
        query(*s, day, day, "", false);
        QCOMPARE(s->recordsGrid->footerText(labelField), label);
        QCOMPARE(s->recordsGrid->footerText(totalField), total);
    }

    void moneyColumnsShowTwoDecimals()
    {
        auto s = screen("business");
        query(*s, "2024-03-15", "2024-03-15", "", false);
        // Row 0 on the business screen is B, since it lists oldest first. Its 505000 shows with
        // two decimals as 50.50, and its rq shows only the date.
        QCOMPARE(s->recordsGrid->displayText(0, "czje"), QString("50.50"));
        QCOMPARE(s->recordsGrid->displayText(0, "rq"), QString("2024-03-15"));
    }

    void showingListsTheCallersCardOrToday_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("consumption: every date of the card") << "consumption"
                                                             << "112" << QStringList { "C" };
        QTest::newRow("recharge: every date, substring") << "recharge"
                                                         << "12" << QStringList { "E", "D", "C", "B", "A" };
        QTest::newRow("business: today, oldest first") << "business"
                                                       << "" << QStringList { "B", "F", "C", "D" };
    }
    void showingListsTheCallersCardOrToday()
    {
        QFETCH(QString, screen);
        QFETCH(QString, card);
        QFETCH(QStringList, rows);
        auto s = RecordQueriesTest::screen(screen);
        // Left from an earlier showing: reset by the next one.
        s->fromDateEdit->setText("2020-01-01");
        if (s->showAllCheck) {
            s->showAllCheck->setChecked(false);
            s->cardNumberEdit->setText(card);
        }
        // Showing resets both dates to the clock's day, replacing the 2020 start, and ticks
        // showAllCheck where the screen has one. Consumption then lists C alone across all dates,
        // and recharge lists the five records matching 12.
        s->show();
        QCOMPARE(s->fromDateEdit->text(), QString("2024-03-15"));
        QCOMPARE(s->toDateEdit->text(), QString("2024-03-15"));
        if (s->showAllCheck)
            QVERIFY(s->showAllCheck->isChecked());
        QCOMPARE(labels(*s), rows);
        QTest::mouseClick(s->closeButton, Qt::LeftButton);
        QVERIFY(!s->isVisible());
        // The caller fills the card before every showing; closing forgets it.
        if (s->cardNumberEdit)
            QCOMPARE(s->cardNumberEdit->text(), QString());
    }

    void invalidDateIsReportedWithAnEmptyGrid_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("cleared start") << "consumption"
                                       << ""
                                       << "2024-03-15";
        QTest::newRow("half typed end") << "recharge"
                                        << "2024-03-15"
                                        << "2024-03-1";
        QTest::newRow("no such day") << "business"
                                     << "2024-02-30"
                                     << "2024-03-15";
        QTest::newRow("no such month") << "consumption"
                                       << "2024-03-15"
                                       << "2024-13-01";
    }
    void invalidDateIsReportedWithAnEmptyGrid()
    {
        QFETCH(QString, screen);
        QFETCH(QString, from);
        QFETCH(QString, to);
        ScriptedPrompt prompt;
        auto s = RecordQueriesTest::screen(screen);
        // A valid three-day query fills the grid first, so the empty grid after the bad query
        // proves the old rows were dropped.
        query(*s, "2024-03-14", "2024-03-16", "", false);
        QVERIFY(s->recordsGrid->rowCount() > 0);
        // Each bad date (empty, half typed, 02-30 or month 13) raises a single Error prompt and
        // leaves the grid closed and without rows.
        query(*s, from, to, "", false);
        QCOMPARE(prompt.shown().size(), 1);
        QCOMPARE(prompt.shown()[0].kind, Prompt::Kind::Error);
        QCOMPARE(s->recordsGrid->rowCount(), 0);
        QVERIFY(!s->recordsGrid->isOpen());
        // A good date afterwards lists again.
        query(*s, "2024-03-16", "2024-03-16", "", false);
        QCOMPARE(labels(*s), QStringList { "E" });
    }
    void ctrlFInTheGridOpensItsFindDialog_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *name : { "consumption", "recharge", "business" })
            QTest::newRow(name) << QString(name);
    }
    void ctrlFInTheGridOpensItsFindDialog()
    {
        QFETCH(QString, screen);
        auto s = RecordQueriesTest::screen(screen);
        s->show();
        // Waits until the screen is exposed so the key event reaches a view that can take focus.
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        s->recordsGrid->view()->setFocus();
        QStringList opened;
        // Records the name of each modal dialog instead of running it; returning 0 ends it at
        // once.
        setShowModalHook([&](QDialog &d) {
            opened << d.objectName();
            return 0;
        });
        QTest::keyClick(s->recordsGrid->view(), Qt::Key_F, Qt::ControlModifier);
        // Cleared right away so the hook does not outlive the local list it captures.
        setShowModalHook({});
        QCOMPARE(opened, QStringList { "gridFindDlg" });
    }

    void enterInTheCardEditDoesNotQuery()
    {
        ScriptedPrompt prompt;
        RechargeQuery s;
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // Shown with no card, the recharge screen lists all five carded records across all dates.
        QCOMPARE(labels(s), QStringList({ "E", "D", "C", "B", "A" }));
        s.cardNumberEdit->setFocus();
        QTest::keyClicks(s.cardNumberEdit, "1203");
        // Return in the card edit neither closes the screen nor queries. The list stays as shown
        // until 查询 is clicked, and only then narrows to D for 1203.
        QTest::keyClick(s.cardNumberEdit, Qt::Key_Return);
        QVERIFY(s.isVisible());
        QCOMPARE(labels(s), QStringList({ "E", "D", "C", "B", "A" }));
        QTest::mouseClick(s.queryButton, Qt::LeftButton);
        QCOMPARE(labels(s), QStringList { "D" });
        QCOMPARE(prompt.texts(), QStringList());
    }
};

CARWASH_TEST(RecordQueriesTest)
#include "test_queries.moc"
