/*
 * Checks two sets of figures over the shop that seedReportShop writes into a fresh temporary
 * database before each test: business figures by day and the balance held on cards. businessByDay
 * gives one entry per day of a range plus totals, shown through figures as
 * visits|recharged|charged|new cards. liability groups the cards by type or by car model. Further
 * cases show that imported cards add nothing to a day's figures and that, on the file database,
 * the range queries use the rq indexes.
 */
#include "core/memberimport.h"
#include "core/reports.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "support/reportseed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

QDate march(int day) { return QDate(2024, 3, day); }

// visits|recharged|charged|new cards
QString figures(qint64 visits, Money recharged, Money charged, qint64 newCards)
{
    // The two-argument arg fills %2 and %3 in one pass.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(visits)
        .arg(recharged.toPlainString(), charged.toPlainString())
        .arg(newCards);
}

QString dayText(const Reports::DayFigures &d) { return figures(d.visits, d.recharged, d.charged, d.newCards); }
QString totalText(const Reports::BusinessFigures &f) { return figures(f.visits, f.recharged, f.charged, f.newCards); }

} // namespace

// Lets Reports::Grouping be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Reports::Grouping)

// The figures of the seeded shop (see support/reportseed.h for how they are worked out).
class ReportsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        seedReportShop();
    }
    void cleanup() { db_.reset(); }

    void eachDay_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("03-01 two cards issued") << 1 << "1|800|0|2";
        QTest::newRow("03-02 recharge and two checkouts") << 2 << "2|200|55|0";
        QTest::newRow("03-03 no activity") << 3 << "0|0|0|0";
        // Reversals count negatively, so this day's charged figure is -35.
        QTest::newRow("03-04 reversals of a swipe and a checkout") << 4 << "1|0|-35|0";
        QTest::newRow("03-05 reissue, old rows, the last second") << 5 << "1|101|0|1";
    }
    void eachDay()
    {
        QFETCH(int, day);
        QFETCH(QString, expected);
        // The totals are the days summed; for example, recharged is 800+200+0+0+101 = 1101 and
        // charged is 0+55+0-35+0 = 20.
        const Reports::BusinessFigures f = Reports::businessByDay(march(1), march(5));
        QCOMPARE(f.days.size(), 5);
        QCOMPARE(f.days[day - 1].day, march(day));
        QCOMPARE(dayText(f.days[day - 1]), expected);
        QCOMPARE(totalText(f), QStringLiteral("5|1101|20|3"));
    }

    // Cards brought in from another system were sold there: their opening money and the cards
    // themselves stay out of the day they came in.
    void importedCardsAreNoSales()
    {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("members.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // I1 has 办卡日期 2024-03-03, inside the range, with 500 of 余额; I2 leaves the date empty.
        f.write("会员卡号,姓名,可用次数,余额,办卡日期\r\nI1,导一,5,500,2024-03-03\r\nI2,导二,0,80,\r\n");
        f.close();
        // The import runs at noon on 03-03, so a card dated by the clock would also fall on that
        // day.
        Clock::set([] { return QDateTime(march(3), QTime(12, 0)); });
        const MemberImport::Layout layout = MemberImport::open(file);
        const std::optional<MemberImport::Preview> checked = MemberImport::preview(layout);
        QVERIFY(checked && !checked->hasProblems());
        QCOMPARE(MemberImport::run(layout, *checked, MemberImport::Mode::RefuseFile).cards, 2);
        // Restores the default clock before the figures are read.
        Clock::set({});
        const Reports::BusinessFigures after = Reports::businessByDay(march(1), march(5));
        // Day 03-03 stays empty and the totals match eachDay's, so neither the cards nor their
        // opening balances count.
        QCOMPARE(dayText(after.days[2]), QStringLiteral("0|0|0|0"));
        QCOMPARE(totalText(after), QStringLiteral("5|1101|20|3"));
    }

    void ranges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("totals");
        QTest::newRow("a day of no activity") << march(3) << march(3) << 1 << "0|0|0|0";
        QTest::newRow("a day whose reversals outweigh its checkouts") << march(4) << march(4) << 1 << "1|0|-35|0";
        // 02-29: an old swipe and a card issued at 23:59:59; 03-06: a checkout, a recharge and an
        // old card of status 已补卡 issued at 00:00:00.
        QTest::newRow("the edges' rows") << QDate(2024, 2, 29) << QDate(2024, 3, 6) << 7 << "6|1110|90|5";
        // A start after the end gives no days and zero totals, not an error.
        QTest::newRow("start after end") << march(5) << march(1) << 0 << "0|0|0|0";
    }
    void ranges()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, days);
        QFETCH(QString, totals);
        const Reports::BusinessFigures f = Reports::businessByDay(from, to);
        QCOMPARE(f.days.size(), days);
        QCOMPARE(totalText(f), totals);
    }

    // The range is bound as text, so each record table is read through its rq index.
    void recordTablesReadByTheirDateIndex()
    {
        const QStringList statements = Reports::businessStatements();
        if (testOnServer())
            QSKIP("the file's query plans; a server's planner picks by its own statistics");
        // One index per statement, in order; the first and third statements both read hyxfjl.
        const char *const indexes[] = { "ix_hyxfjl_rq", "ix_hyczjl_rq", "ix_hyxfjl_rq" };
        for (int i = 0; i < 3; ++i) {
            // explain query plan is SQLite's; the detail column of each plan must name the
            // statement's index, and the plan is printed when it does not.
            QSqlQuery plan = dm().exec(
                QStringLiteral("explain query plan ") + statements[i], Reports::rangeParams(march(1), march(5)));
            QStringList steps;
            while (plan.next())
                steps << plan.value(QStringLiteral("detail")).toString();
            QVERIFY2(steps.join(u'\n').contains(QLatin1String(indexes[i])), qPrintable(steps.join(u'\n')));
        }
    }

    void liability_data()
    {
        QTest::addColumn<Reports::Grouping>("by");
        QTest::addColumn<QStringList>("rows"); // name|cards|visits|balance, the largest balance first
        // 0999's -20 lowers 金卡 and 轿车; 0997 (已补卡) is in neither.
        QTest::newRow("by card type") << Reports::Grouping::CardType
                                      << QStringList { "金卡|2|11|660", "（无）|2|8|350", "银卡|1|2|100" };
        QTest::newRow("by car model") << Reports::Grouping::CarModel
                                      << QStringList { "轿车|3|13|760", "SUV|1|5|300", "（无）|1|3|50" };
    }
    void liability()
    {
        QFETCH(Reports::Grouping, by);
        QFETCH(QStringList, rows);
        const Reports::Liability l = Reports::liability(by);
        QStringList shown;
        for (const Reports::LiabilityRow &r : l.rows)
            shown
                << QStringLiteral("%1|%2|%3|%4").arg(r.name).arg(r.cards).arg(r.visits).arg(r.balance.toPlainString());
        QCOMPARE(shown, rows);
        // Both groupings must sum to the same totals: 2+2+1 = 3+1+1 = 5 cards, 11+8+2 = 13+5+3 =
        // 21 visits, and 660+350+100 = 760+300+50 = 1110.
        QCOMPARE(QStringLiteral("%1|%2|%3").arg(l.cards).arg(l.visits).arg(l.balance.toPlainString()),
            QStringLiteral("5|21|1110"));
    }

    void liabilityOfNoCards()
    {
        // Leaves only cards of status 已补卡, which liability leaves out, so the result is empty,
        // with a zero balance and no cards.
        dm().exec(QStringLiteral("delete from hyda where zt<>'已补卡'"));
        const Reports::Liability l = Reports::liability(Reports::Grouping::CardType);
        QVERIFY(l.rows.isEmpty());
        QCOMPARE(l.balance, Money());
        QCOMPARE(l.cards, 0);
    }
};

CARWASH_TEST(ReportsTest)
#include "test_reports.moc"
