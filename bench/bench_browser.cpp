// The member browser and the record queries against the floor. The floor runs the same
// statements on the raw SQLite C API: the list statement stepped for the rows of the first
// visible page (every column read) plus the footer's aggregate statement. The program's side is
// the whole step as the operator sees it: the screen's handler, the grid's model and the paint
// of the first visible page. One database of 100,000 members, 1,000,000 consumption and 300,000
// recharge records; both sides run interleaved, and the median of the rounds is reported.
#include "benchkit.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "membership/memberbrowser.h"
#include "queries/rechargequery.h"
#include "queries/consumptionquery.h"
#include "queries/businessquery.h"
#include "ui/application.h"
#include "ui/debouncer.h"
#include "ui/footergrid.h"
#include "ui/maskeddateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQueryModel>
#include <QTableView>

#include <functional>

namespace {
constexpr int kMembers = 100000;
constexpr int kConsumptions = 1000000;
constexpr int kRecharges = 300000;
constexpr int kRounds = 15;

using raw::bindText;
using raw::check;
using raw::ms;
using raw::prepare;
using raw::Steady;
using raw::timeOf2024;

// 100,000 members with their consumption and recharge records over 2024.
void fill(sqlite3 *db)
{
    const QList<QByteArray> surnames
        = QString::fromUtf8("王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗").toUtf8().split(' ');
    const QString surnameChars = QString::fromUtf8("王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗");
    const QStringList given
        = { "伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明", "超", "秀英" };
    const QStringList models
        = { "大众朗逸", "丰田卡罗拉", "本田雅阁", "别克英朗", "日产轩逸", "宝马3系", "奥迪A4L", "哈弗H6" };
    QRandomGenerator rng(20240315);
    std::vector<QByteArray> memberName(kMembers), memberMobile(kMembers), memberCard(kMembers);
    sqlite3_stmt *member = prepare(db,
        "insert into hyda(hykh,klx,xm,sj,cx,ye,jf,bkrq,zt,xfmm,sycs,cphm) "
        "values(?,'',?,?,?,0,0,?,?,'',?,?)");
    for (int i = 0; i < kMembers; ++i) {
        memberCard[i] = QByteArray::number(100001 + i);
        memberName[i]
            = (surnameChars.at(int(rng.bounded(surnameChars.size()))) + given.at(int(rng.bounded(given.size()))))
                  .toUtf8();
        memberMobile[i] = QByteArray::number(13000000000LL + qint64(rng.bounded(1000000000)));
        bindText(member, 1, memberCard[i]);
        bindText(member, 2, memberName[i]);
        bindText(member, 3, memberMobile[i]);
        bindText(member, 4, models.at(int(rng.bounded(models.size()))).toUtf8());
        bindText(member, 5, timeOf2024(qint64(i) * 316));
        bindText(member, 6, rng.bounded(50) == 0 ? QByteArray("挂失") : QByteArray("正常"));
        sqlite3_bind_int(member, 7, int(rng.bounded(60)));
        bindText(member, 8, "晋A" + QByteArray::number(10000 + i));
        check(sqlite3_step(member), db, "insert hyda");
        sqlite3_reset(member);
    }
    sqlite3_finalize(member);
    // Records in time order over the year, each for a random member.
    sqlite3_stmt *use = prepare(db, "insert into hyxfjl(rq,hykh,xm,sj,kycs) values(?,?,?,?,?)");
    const qint64 year = 366LL * 86400;
    for (int i = 0; i < kConsumptions; ++i) {
        const int m = int(rng.bounded(kMembers));
        bindText(use, 1, timeOf2024(year * i / kConsumptions));
        bindText(use, 2, memberCard[m]);
        bindText(use, 3, memberName[m]);
        bindText(use, 4, memberMobile[m]);
        sqlite3_bind_int(use, 5, int(rng.bounded(60)));
        check(sqlite3_step(use), db, "insert hyxfjl");
        sqlite3_reset(use);
    }
    sqlite3_finalize(use);
    sqlite3_stmt *charge = prepare(db, "insert into hyczjl(rq,hykh,klx,xm,lsye,czje,ye,kycs) values(?,?,'',?,?,?,?,?)");
    for (int i = 0; i < kRecharges; ++i) {
        const int m = int(rng.bounded(kMembers));
        const qint64 amount = (100 + qint64(rng.bounded(900))) * 10000 + (rng.bounded(2) ? 5000 : 0);
        bindText(charge, 1, timeOf2024(year * i / kRecharges));
        bindText(charge, 2, memberCard[m]);
        bindText(charge, 3, memberName[m]);
        sqlite3_bind_int64(charge, 4, 0);
        sqlite3_bind_int64(charge, 5, amount);
        sqlite3_bind_int64(charge, 6, amount);
        sqlite3_bind_int(charge, 7, 10 * int(1 + rng.bounded(5)));
        check(sqlite3_step(charge), db, "insert hyczjl");
        sqlite3_reset(charge);
    }
    sqlite3_finalize(charge);
}

void buildFixture(const QByteArray &path) { raw::load(path, "'hyda', 'hyxfjl', 'hyczjl'", fill); }

// The floor of one grid step: the list statement stepped for a page of rows, every column read,
// and the footer's aggregate over the same statement.
struct FloorStep {
    QByteArray list;
    QByteArray aggregate;
    QList<QByteArray> params; // bound as text, in order
};

// The footer's statement exactly as the grid makes it.
QByteArray footerOf(const char *aggregates, const QByteArray &list)
{
    return footerStatement(QString::fromLatin1(aggregates), QString::fromUtf8(list)).toUtf8();
}

double runFloor(sqlite3 *db, const FloorStep &f, int pageRows)
{
    const auto t0 = Steady::now();
    sqlite3_stmt *st = prepare(db, f.list);
    for (int i = 0; i < f.params.size(); ++i)
        bindText(st, i + 1, f.params[i]);
    int rows = 0;
    qint64 bytes = 0;
    while (rows < pageRows && sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            sqlite3_column_text(st, c);
            bytes += sqlite3_column_bytes(st, c);
        }
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_stmt *agg = prepare(db, f.aggregate);
    for (int i = 0; i < f.params.size(); ++i)
        bindText(agg, i + 1, f.params[i]);
    check(sqlite3_step(agg), db, "aggregate");
    bytes += sqlite3_column_int64(agg, 0);
    sqlite3_finalize(agg);
    const auto t1 = Steady::now();
    if (bytes < 0)
        std::abort();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Rows the grid shows without scrolling.
int visibleRows(FooterGrid &g)
{
    QTableView *v = g.view();
    return v->viewport()->height() / v->verticalHeader()->defaultSectionSize() + 1;
}

struct Result {
    QString step;
    double program; // handler + model + paint of the first page
    double paint; // the paint of the first page alone
    double floor;
    int fetched; // rows the model holds after the step
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    CarwashApp app(argc, argv);
    app.loadChinese();
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString file = raw::makeDatabase(dir, buildFixture,
        QStringLiteral("%1 members, %2 consumption and %3 recharge records")
            .arg(kMembers)
            .arg(kConsumptions)
            .arg(kRecharges),
        out);

    QDir::setCurrent(dir.path());
    if (!dm().open(file))
        return 1;
    dm().setOperatorName(QStringLiteral("管理员"));
    Clock::set([] { return QDateTime(QDate(2024, 12, 31), QTime(18, 0)); });
    sqlite3 *floorDb = raw::open(QFile::encodeName(file));

    MemberBrowser browser;
    ConsumptionQuery consumption;
    RechargeQuery recharge;
    BusinessQuery business;
    const auto paint = [](FooterGrid &g) {
        const auto t0 = Steady::now();
        g.view()->viewport()->repaint();
        return ms(t0, Steady::now());
    };

    std::vector<Result> results;
    // Runs `act` (the step, its paint included) and the floor in turns; medians of the rounds.
    const auto measure = [&](const QString &name, FooterGrid &grid, const std::function<void()> &prepare,
                             const std::function<void()> &act, const FloorStep &floor) {
        std::vector<double> program, painted, floors;
        int fetched = 0;
        for (int round = 0; round < kRounds + 2; ++round) {
            prepare();
            const auto t0 = Steady::now();
            act();
            grid.view()->viewport()->repaint();
            const double whole = ms(t0, Steady::now());
            const double alone = paint(grid);
            const double f = runFloor(floorDb, floor, visibleRows(grid));
            fetched = grid.rowCount();
            if (round >= 2) { // the first rounds warm the caches
                program.push_back(whole);
                painted.push_back(alone);
                floors.push_back(f);
            }
        }
        results.push_back({ name, raw::median(program), raw::median(painted), raw::median(floors), fetched });
    };

    // Opening the browser: its show step lists every member.
    measure(
        QStringLiteral("open the member browser"), *browser.membersGrid, [&] { browser.hide(); },
        [&] {
            browser.show();
            QCoreApplication::processEvents();
        },
        { "select * from hyda", footerOf("count(*),sum(\"sycs\")", "select * from hyda"), {} });
    browser.show();
    QCoreApplication::processEvents();

    const auto keystroke = [&](const QString &mode, const QString &before, const QString &typed, const char *column) {
        const QByteArray sql = QByteArray("select * from hyda where ") + column + " like :" + column;
        measure(
            QStringLiteral("keystroke: %1 \"%2\"").arg(mode, typed), *browser.membersGrid,
            [&] {
                browser.searchModeCombo->setCurrentText(mode);
                browser.searchEdit->setText(before);
                browser.searchDelay->fire();
            },
            [&] {
                browser.searchEdit->setText(typed);
                browser.searchDelay->fire(); // the end of the pause in typing
            },
            { sql, footerOf("count(*),sum(\"sycs\")", sql), { "%" + typed.toUtf8() + "%" } });
    };
    keystroke(QStringLiteral("姓名"), QString(), QStringLiteral("王"), "xm");
    keystroke(QStringLiteral("卡号"), QStringLiteral("1234"), QStringLiteral("12345"), "hykh");
    keystroke(QStringLiteral("手机"), QStringLiteral("13"), QStringLiteral("139"), "sj");

    // One month of records through each query screen.
    const QByteArray rq1 = "2024-11-01 00:00:00", rq2 = "2024-11-30 23:59:59";
    const auto month
        = [&](const QString &name, RecordQuery &screen, const QByteArray &rows, const QByteArray &order,
              const char *agg) {
              // The list as the grid reads its first page: in its total order, one page long.
              const QByteArray sql = rows + " order by " + order + " limit 256";
              screen.show();
              QCoreApplication::processEvents();
              const QList<QByteArray> params = { rq1, rq2 };
              measure(
                  name, *screen.recordsGrid,
                  [&] {
                      screen.fromDateEdit->setText(QStringLiteral("2024-11-01"));
                      screen.toDateEdit->setText(QStringLiteral("2024-11-30"));
                      if (screen.showAllCheck) {
                          screen.showAllCheck->setChecked(false);
                          screen.cardNumberEdit->clear();
                      }
                  },
                  [&] { screen.runQuery(); }, { sql, footerOf(agg, rows), params });
              screen.hide();
          };
    month(QStringLiteral("consumption query, one month"), consumption,
        "select * from hyxfjl where rq>=:rq1 and rq<=:rq2 and hykh is not null", "rq desc, id desc", "count(*)");
    month(QStringLiteral("recharge query, one month"), recharge,
        "select * from hyczjl where rq>=:rq1 and rq<=:rq2 and hykh is not null", "rq desc, id desc", "sum(\"czje\")");
    month(QStringLiteral("business query, one month"), business,
        "select * from hyczjl where rq>=:rq1 and rq<=:rq2", "rq, id", "sum(\"czje\")");

    out << QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7\n")
               .arg(QStringLiteral("step"), -34)
               .arg(QStringLiteral("program ms"), 11)
               .arg(QStringLiteral("paint ms"), 9)
               .arg(QStringLiteral("floor ms"), 9)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("ratio w/o paint"), 16)
               .arg(QStringLiteral("rows held"), 10);
    bool ok = true;
    for (const Result &r : results) {
        const double ratio = r.program / r.floor;
        const double ratioWithoutPaint = (r.program - r.paint) / r.floor;
        // Target: within twice the floor plus filling the first visible page.
        const bool met = r.program <= 2 * r.floor + r.paint;
        ok = ok && met;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8\n")
                   .arg(r.step, -34)
                   .arg(r.program, 11, 'f', 2)
                   .arg(r.paint, 9, 'f', 2)
                   .arg(r.floor, 9, 'f', 2)
                   .arg(ratio, 6, 'f', 2)
                   .arg(ratioWithoutPaint, 16, 'f', 2)
                   .arg(r.fetched, 10)
                   .arg(met ? QString() : QStringLiteral("  (over the target)"));
    }
    out << (ok ? "every step within 2 x floor + first-page paint\n" : "some step over 2 x floor + first-page paint\n");
    sqlite3_close(floorDb);
    return 0;
}
