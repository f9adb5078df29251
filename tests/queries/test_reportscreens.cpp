/*
 * Opens the 营业统计 and 预付余额 reports the way an operator does: by clicking their main-window entries
 * on the shop seeded by seedReportShop, with the clock at 2024-03-05 15:00 and 管理员 logged in. open
 * installs a modal hook that records the dialog's objectName, shows the dialog, runs the test's
 * checks on it and hides it. Every check therefore runs inside the entry's modal call. The tests
 * cover chart bars and totals, axis scales, the balance grids with their CSV export and refresh,
 * the right the entries require, and the size of the newer screens.
 */
#include "app/mainwindow.h"
#include "data/dmcode.h"
#include "membership/reissuecarddialog.h"
#include "queries/businessstatsreport.h"
#include "queries/prepaidbalancereport.h"
#include "queries/reverseconsumptiondialog.h"
#include "queries/trailquery.h"
#include "support/reportseed.h"
#include "support/screenfixture.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/maskeddateedit.h"
#include "ui/screens.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <memory>

namespace {

// An entry of the main window, as the operator finds it once the login is on screen.
QToolButton *entry(const char *name)
{
    // Builds the main window's contents before the lookup. findChild gives null when no button has
    // that objectName.
    screens().mainWindow->buildContents();
    return screens().mainWindow->findChild<QToolButton *>(QString::fromLatin1(name));
}

// The bars of a chart as the numbers they stand for.
QStringList bars(QWidget *chart)
{
    auto *view = qobject_cast<QChartView *>(chart);
    // A missing chart gives a one-item list that no expected list holds, so the comparison fails
    // with a readable value.
    if (!view)
        return { QStringLiteral("no chart") };
    // Reads the first series as a bar series, then its first bar set. With no sets the result is
    // an empty list, which is what the failed-query cases expect when they check for zero bars.
    const auto *series = static_cast<QBarSeries *>(view->chart()->series().constFirst());
    QStringList out;
    if (series->barSets().isEmpty())
        return out;
    const QBarSet *set = series->barSets().constFirst();
    for (int i = 0; i < set->count(); ++i)
        out << QString::number(set->at(i));
    return out;
}

// The value axis: "low..high by step".
QString scale(QWidget *chart)
{
    auto *view = qobject_cast<QChartView *>(chart);
    if (!view)
        return QStringLiteral("no chart");
    const auto *y = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Vertical).constFirst());
    // Formats the first vertical axis's bounds and tick step, for example 0..800 by 200.
    return QStringLiteral("%1..%2 by %3").arg(y->min()).arg(y->max()).arg(y->tickInterval());
}

QStringList totals(const BusinessStatsReport &s)
{
    // Same order as the expected lists: visits, recharged, charged, new cards.
    return { s.visitsLabel->text(), s.rechargedLabel->text(), s.chargedLabel->text(), s.newCardsLabel->text() };
}

// A grid's rows and footer as shown, one text per row: the cells joined by "|".
QStringList shown(FooterGrid &g, const QString &nameField)
{
    QStringList out;
    // Each row is the name column plus ks, sycs and ye as displayed. The footer row comes last, so
    // a grid of three rows gives four texts.
    const QStringList fields = { nameField, QStringLiteral("ks"), QStringLiteral("sycs"), QStringLiteral("ye") };
    for (int r = 0; r < g.rowCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields)
            cells << g.displayText(r, f);
        out << cells.join(u'|');
    }
    QStringList footer;
    for (const QString &f : fields)
        footer << g.footerText(f);
    out << footer.join(u'|');
    return out;
}

} // namespace

// The two reports on the 营业查询 page, opened through their entries on the seeded shop
// (support/reportseed.h), on 2024-03-05.
class ReportScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;

    // Clicks the entry and runs `look` on the screen it shows; the screen's objectName.
    QString open(const char *entryName, const std::function<void(QDialog &)> &look)
    {
        QString opened;
        // Stands in for the modal run. The dialog is shown so it is laid out and visible while
        // look runs, then hidden, and 0 is returned as the modal result.
        fx_->onModal([&](QDialog &d) {
            opened = d.objectName();
            d.show();
            look(d);
            d.hide();
            return 0;
        });
        entry(entryName)->click();
        return opened;
    }

private slots:
    void init()
    {
        // A new fixture is made before the shop is seeded and the clock set, so no test sees
        // another's changes.
        fx_ = std::make_unique<ScreenFixture>();
        seedReportShop();
        fx_->setClock(QDateTime(QDate(2024, 3, 5), QTime(15, 0)));
        dm().setOperatorName(QStringLiteral("管理员"));
    }
    void cleanup() { fx_.reset(); }

    void chartShowsTheMonthSoFar()
    {
        const QString opened = open("btn_yytj", [](QDialog &d) {
            auto &s = static_cast<BusinessStatsReport &>(d);
            QCOMPARE(s.windowTitle(), QStringLiteral("营业统计"));
            // Opening defaults to the month so far: from the first of the clock's month to the
            // clock's day.
            QCOMPARE(s.fromDateEdit->text(), QStringLiteral("2024-03-01"));
            QCOMPARE(s.toDateEdit->text(), QStringLiteral("2024-03-05"));
            QCOMPARE(totals(s),
                QStringList({ "刷卡次数合计：5", "充值金额合计：1101.00", "结帐金额合计：20.00", "新办卡合计：3" }));
            // 03-03 has no activity; on 03-04 two swipes and a reversal, and a checkout reversed.
            QCOMPARE(bars(s.visitsChart), QStringList({ "1", "2", "0", "1", "1" }));
            // Each bar list sums to its total. Visits are 1+2+0+1+1 = 5, recharged 800+200+101 =
            // 1101, charged 55-35 = 20 and new cards 2+1 = 3.
            QCOMPARE(bars(s.rechargedChart), QStringList({ "800", "200", "0", "0", "101" }));
            QCOMPARE(bars(s.chargedChart), QStringList({ "0", "55", "0", "-35", "0" }));
            QCOMPARE(bars(s.newCardsChart), QStringList({ "2", "0", "0", "0", "1" }));
        });
        QCOMPARE(opened, QStringLiteral("yytjFrm"));
        QCOMPARE(fx_->prompt().texts(), QStringList());
    }

    void chartQueriesTheTypedRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("days"); // bars per chart
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QStringList>("prompts");
        const QStringList none = { "刷卡次数合计：0", "充值金额合计：0.00", "结帐金额合计：0.00", "新办卡合计：0" };
        QTest::newRow("a day of no activity") << "2024-03-03"
                                              << "2024-03-03" << 1 << none << QStringList();
        QTest::newRow("a reversal's day")
            << "2024-03-04"
            << "2024-03-04" << 1
            << QStringList { "刷卡次数合计：1", "充值金额合计：0.00", "结帐金额合计：-35.00", "新办卡合计：0" }
            << QStringList();
        // As the prompt text shows, the end date is checked with 23:59:59 appended. A failed query
        // leaves every chart without bars.
        QTest::newRow("a date that is no date empties the charts")
            << "2024-03-01"
            << "2024-02-30" << 0 << none << QStringList { "'2024-02-30 23:59:59' 不是有效的日期时间" };
        // Exactly three years, 2021-03-05 to 2024-03-05, is refused with a prompt and no bars.
        QTest::newRow("three years are too long")
            << "2021-03-05"
            << "2024-03-05" << 0 << none << QStringList { "统计的日期范围不能超过三年！" };
        // With 02-29's old swipe and new card, and 0999 issued in 2023.
        QTest::newRow("a day less is not")
            << "2021-03-06"
            << "2024-03-05" << 1096
            << QStringList { "刷卡次数合计：6", "充值金额合计：1101.00", "结帐金额合计：20.00", "新办卡合计：5" }
            << QStringList();
    }
    void chartQueriesTheTypedRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, days);
        QFETCH(QStringList, totals);
        QFETCH(QStringList, prompts);
        open("btn_yytj", [&](QDialog &d) {
            auto &s = static_cast<BusinessStatsReport &>(d);
            s.fromDateEdit->setText(from);
            s.toDateEdit->setText(to);
            QTest::mouseClick(s.queryButton, Qt::LeftButton);
            for (QWidget *chart : { s.visitsChart, s.rechargedChart, s.chargedChart, s.newCardsChart })
                QCOMPARE(bars(chart).size(), days);
            // Written as ::totals to reach the helper, because the fetched local named totals
            // hides it here.
            QCOMPARE(::totals(s), totals);
        });
        QCOMPARE(fx_->prompt().texts(), prompts);
    }

    // Each query sets the scales anew: from a day of nothing to the days around it and back.
    void scalesFollowEachRange()
    {
        open("btn_yytj", [](QDialog &d) {
            auto &s = static_cast<BusinessStatsReport &>(d);
            const auto query = [&](const char *from, const char *to) {
                s.fromDateEdit->setText(QString::fromLatin1(from));
                s.toDateEdit->setText(QString::fromLatin1(to));
                QTest::mouseClick(s.queryButton, Qt::LeftButton);
            };
            query("2024-03-03", "2024-03-03");
            // A range with nothing in it still gets a 0..1 axis with step 1.
            QCOMPARE(scale(s.visitsChart), QStringLiteral("0..1 by 1"));
            QCOMPARE(scale(s.rechargedChart), QStringLiteral("0..1 by 1"));
            query("2024-03-01", "2024-03-05");
            QCOMPARE(scale(s.visitsChart), QStringLiteral("0..2 by 1"));
            QCOMPARE(scale(s.rechargedChart), QStringLiteral("0..800 by 200"));
            // The charged values -35..55 widen to whole steps of 20, giving -40..60.
            QCOMPARE(scale(s.chargedChart), QStringLiteral("-40..60 by 20")); // a checkout reversed
            QCOMPARE(scale(s.newCardsChart), QStringLiteral("0..2 by 1"));
            query("2024-03-03", "2024-03-03");
            // Back on the empty day, the negative bound from the previous query is gone.
            QCOMPARE(scale(s.chargedChart), QStringLiteral("0..1 by 1"));
        });
        QCOMPARE(fx_->prompt().texts(), QStringList());
    }

    void liabilityByTypeAndModel()
    {
        const QString opened = open("btn_yfye", [](QDialog &d) {
            auto &s = static_cast<PrepaidBalanceReport &>(d);
            QCOMPARE(s.windowTitle(), QStringLiteral("预付余额"));
            QVERIFY(s.readAtLabel->text().contains(QStringLiteral("2024-03-05 15:00:00")));
            // 0999's -20 from old data lowers 金卡 and 轿车; the 已补卡 card 0997 is in neither.
            QCOMPARE(shown(*s.cardTypesGrid, QStringLiteral("klx")),
                QStringList({ "金卡|2|11|660.00", "（无）|2|8|350.00", "银卡|1|2|100.00", "合计：|5|21|1110.00" }));
            // Both grids count the same five cards, so both footers read 5|21|1110.00. That is
            // 2+2+1 and 3+1+1 cards, and 660+350+100 and 760+300+50 in balance.
            QCOMPARE(shown(*s.carModelsGrid, QStringLiteral("cx")),
                QStringList({ "轿车|3|13|760.00", "SUV|1|5|300.00", "（无）|1|3|50.00", "合计：|5|21|1110.00" }));
        });
        QCOMPARE(opened, QStringLiteral("yfyeFrm"));
        QCOMPARE(fx_->prompt().texts(), QStringList());
    }

    void liabilityExportsEachGrid_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        // Each export starts with the UTF-8 byte order mark and ends its lines with CRLF. It
        // carries two columns the grids' shown() texts do not read. The success prompt counts 3
        // records, which is the data rows without the footer line.
        QTest::newRow("by card type") << "btn_dc"
                                      << "\xEF\xBB\xBF会员卡类型,卡数,剩余次数,余额,积分,剩余天数\r\n金卡,2,11,660.00,20.00,0\r\n"
                                         "（无）,2,8,350.00,0.00,0\r\n银卡,1,2,100.00,0.00,0\r\n合计：,5,21,1110.00,20.00,0\r\n";
        QTest::newRow("by car model") << "btn_dc2"
                                      << "\xEF\xBB\xBF车型,卡数,剩余次数,余额,积分,剩余天数\r\n轿车,3,13,760.00,20.00,0\r\n"
                                         "SUV,1,5,300.00,0.00,0\r\n（无）,1,3,50.00,0.00,0\r\n合计：,5,21,1110.00,20.00,0\r\n";
    }
    void liabilityExportsEachGrid()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        QTemporaryDir out;
        const QString path = QDir(out.path()).filePath(QStringLiteral("预付余额.csv"));
        // The file chooser seam returns the temporary path for any mode, so no dialog opens and
        // the file is written where the test reads it.
        fx_->onFileDialog([&](FileChooser::Mode, const QString &) { return path; });
        open("btn_yfye", [&](QDialog &d) {
            QTest::mouseClick(d.findChild<QToolButton *>(button), Qt::LeftButton);
        });
        QCOMPARE(fx_->prompt().texts(), QStringList { QStringLiteral("导出成功！共导出3条记录。") });
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), expected);
    }

    void liabilityRefreshes()
    {
        open("btn_yfye", [](QDialog &d) {
            auto &s = static_cast<PrepaidBalanceReport &>(d);
            // Marking 1001 as 已补卡 drops it from the report once refreshed. The footer falls from
            // 5|21|1110.00 to 4|10|430.00, so 1001 held 11 and 680.00.
            dm().exec(QStringLiteral("update hyda set zt='已补卡' where hykh='1001'"));
            QTest::mouseClick(s.queryButton, Qt::LeftButton);
            QCOMPARE(s.queryButton->text(), QStringLiteral("刷新"));
            QCOMPARE(shown(*s.cardTypesGrid, QStringLiteral("klx")).constLast(), QStringLiteral("合计：|4|10|430.00"));
        });
    }

    void entriesAskForBusinessQueries_data()
    {
        QTest::addColumn<QString>("right"); // the one right the operator holds
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("prompts");
        QTest::newRow("营业信息查询") << "营业信息查询" << QStringList { "yytjFrm", "yytjFrm", "yfyeFrm", "yfyeFrm" }
                                      << QStringList {};
        const QString refused = QStringLiteral("对不起您没有此操作权限！");
        QTest::newRow("another right") << "消费查询" << QStringList {}
                                       << QStringList { refused, refused, refused, refused };
    }
    void entriesAskForBusinessQueries()
    {
        QFETCH(QString, right);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, prompts);
        // Grants 小王 only the right named by the data row, by inserting a rootk row with that
        // column set to 1.
        dm().exec(QStringLiteral("insert into rootk(username,") + right + QStringLiteral(") values('小王',1)"));
        dm().setOperatorName(QStringLiteral("小王"));
        // Made when first opened, not at start-up.
        QVERIFY(!screens().mainWindow->findChild<BusinessStatsReport *>());
        QVERIFY(!screens().mainWindow->findChild<PrepaidBalanceReport *>());
        QStringList seen;
        fx_->onModal([&](QDialog &d) {
            seen << d.objectName();
            return 0;
        });
        // Each entry is clicked twice. With the right, the same screen opens both times; without
        // it, every click is refused with a prompt.
        for (const char *name : { "btn_yytj", "btn_yytj", "btn_yfye", "btn_yfye" }) {
            QToolButton *b = entry(name);
            QVERIFY(b && !b->isHidden());
            b->click();
        }
        QCOMPARE(entry("btn_yytj")->text(), QStringLiteral("营业统计"));
        QCOMPARE(entry("btn_yfye")->text(), QStringLiteral("预付余额"));
        QCOMPARE(seen, opened);
        QCOMPARE(fx_->prompt().texts(), prompts);
        // The report is made on its first opening and kept, so two openings leave one
        // BusinessStatsReport. Refused clicks make none.
        QCOMPARE(screens().mainWindow->findChildren<BusinessStatsReport *>().size(), opened.isEmpty() ? 0 : 1);
    }

    // The screens beyond the first release open within a 1024 × 768 display, title bar included;
    // a correction form shows a long text whole on hover rather than growing off the screen.
    void screensFitTheSmallestDisplay()
    {
        // 120 characters, far wider than the form, to check the form is not widened to fit.
        const QString longName = QString(120, u'洗');
        std::vector<std::unique_ptr<QDialog>> made;
        made.emplace_back(new TrailQuery());
        made.emplace_back(new BusinessStatsReport());
        made.emplace_back(new PrepaidBalanceReport());
        auto *reverse = new ReverseConsumptionDialog();
        reverse->setRecord(1, QStringLiteral("1001"), QStringLiteral("2024-03-05 10:00:00"), longName);
        made.emplace_back(reverse);
        auto *reissue = new ReissueCardDialog();
        made.emplace_back(reissue);
        for (const auto &d : made) {
            d->show();
            // 738 leaves 30 of the display's 768 pixels for the title bar, so the whole window
            // fits on screen.
            QVERIFY2(d->width() <= 1024 && d->height() <= 738,
                qPrintable(QStringLiteral("%1 %2×%3").arg(d->objectName()).arg(d->width()).arg(d->height())));
            d->hide();
        }
        // The full text is kept in the tooltip even though the edit is narrower than the text.
        QCOMPARE(reverse->consumptionEdit->toolTip(), longName);
    }
};

CARWASH_TEST(ReportScreensTest)
#include "test_reportscreens.moc"
