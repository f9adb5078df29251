// The two reports against the floor. The floor runs the reports' own grouped statements on the
// raw SQLite C API, every row stepped and every column read: the four of the chart (visits,
// recharged, charged, new cards) or the two of the liability report (by card type, by car model).
// The program's side is the whole step as the operator sees it: the main window's entry handler
// (permission check, the screen shown) or the 查询 button, the statements through Qt SQL, the
// charts or grids filled, and the screen painted. One database of 100,000 cards, 1,000,000
// consumption records (a fifth of them checkouts, one in a thousand a reversal) and 300,000
// recharge records over 2024; both sides run interleaved, and the median of the rounds is reported.
#include "app/mainwindow.h"
#include "benchkit.h"
#include "core/reports.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "queries/prepaidbalancereport.h"
#include "queries/businessstatsreport.h"
#include "ui/application.h"
#include "ui/maskeddateedit.h"
#include "ui/seams.h"

#include <QRandomGenerator>
#include <QToolButton>

#include <functional>

namespace {
constexpr int kCards = 100000;
constexpr int kConsumptions = 1000000;
constexpr int kRecharges = 300000;
constexpr int kRounds = 9;

using raw::bindText;
using raw::check;
using raw::ms;
using raw::Steady;
using raw::timeOf2024;

void fill(sqlite3 *db)
{
    const QList<QByteArray> types = { "金卡", "银卡", "普通卡", "次卡", "" };
    const QList<QByteArray> models
        = { "大众朗逸", "丰田卡罗拉", "本田雅阁", "别克英朗", "日产轩逸", "宝马3系", "奥迪A4L", "哈弗H6", "" };
    QRandomGenerator rng(20240315);
    std::vector<QByteArray> cardNo(kCards), cardType(kCards), cardModel(kCards);
    sqlite3_stmt *card = raw::prepare(
        db, "insert into hyda(hykh,klx,xm,sj,cx,ye,jf,bkrq,zt,xfmm,sycs,cphm) values(?,?,'会员',?,?,?,0,?,?,'',?,?)");
    sqlite3_stmt *reissue = raw::prepare(db, "insert into hybk(rq,jkh,xkh,czy) values(?,?,?,'管理员')");
    for (int i = 0; i < kCards; ++i) {
        cardNo[i] = QByteArray::number(100001 + i);
        cardType[i] = types.at(int(rng.bounded(types.size())));
        cardModel[i] = models.at(int(rng.bounded(models.size())));
        const quint32 status = rng.bounded(100);
        const QByteArray issued = timeOf2024(qint64(i) * 316);
        bindText(card, 1, cardNo[i]);
        bindText(card, 2, cardType[i]);
        bindText(card, 3, QByteArray::number(13000000000LL + i));
        bindText(card, 4, cardModel[i]);
        // One card in a hundred carries a negative balance from old data.
        sqlite3_bind_int64(card, 5, (rng.bounded(100) == 0 ? -1 : 1) * qint64(rng.bounded(3000)) * 10000);
        bindText(card, 6, issued);
        bindText(card, 7, status < 2 ? QByteArray("挂失") : status < 3 ? QByteArray("已补卡") : QByteArray("正常"));
        sqlite3_bind_int(card, 8, int(rng.bounded(60)));
        bindText(card, 9, "晋A" + QByteArray::number(10000 + i));
        check(sqlite3_step(card), db, "insert hyda");
        sqlite3_reset(card);
        // A replaced card's number leads to the next card, which is then no new card.
        if (status == 2 && i + 1 < kCards) {
            bindText(reissue, 1, issued);
            bindText(reissue, 2, cardNo[i]);
            bindText(reissue, 3, QByteArray::number(100001 + i + 1));
            check(sqlite3_step(reissue), db, "insert hybk");
            sqlite3_reset(reissue);
        }
    }
    sqlite3_finalize(card);
    sqlite3_finalize(reissue);

    // Records in time order; ids run from 1, so record i has id i + 1.
    sqlite3_stmt *use = raw::prepare(
        db, "insert into hyxfjl(rq,hykh,klx,xm,sj,cx,yybh,xfje,jf,kycs) values(?,?,?,'会员','13000000000',?,?,?,?,?)");
    sqlite3_stmt *link
        = raw::prepare(db, "insert into hyxfcx(rq,yid,cxid,hykh,czy,yy) values(?,?,?,?,'管理员','刷错卡')");
    const qint64 year = 366LL * 86400;
    int lastCard = 0;
    bool lastCheckout = false;
    QByteArray lastOrder;
    qint64 lastAmount = 0;
    for (int i = 0; i < kConsumptions; ++i) {
        const QByteArray rq = timeOf2024(year * i / kConsumptions);
        const bool reversal = i > 0 && i % 1000 == 0;
        const int m = reversal ? lastCard : int(rng.bounded(kCards));
        const bool checkout = reversal ? lastCheckout : rng.bounded(5) == 0;
        const QByteArray order = reversal ? lastOrder : rq.left(10).replace("-", "") + QByteArray::number(i % 1000);
        const qint64 amount = reversal ? -lastAmount : (30 + qint64(rng.bounded(270))) * 10000;
        bindText(use, 1, rq);
        bindText(use, 2, cardNo[m]);
        if (checkout) {
            bindText(use, 3, cardType[m]);
            bindText(use, 4, cardModel[m]);
            bindText(use, 5, order);
            sqlite3_bind_int64(use, 6, amount);
            sqlite3_bind_int64(use, 7, amount);
            sqlite3_bind_null(use, 8);
        } else {
            for (int c = 3; c <= 7; ++c)
                sqlite3_bind_null(use, c);
            sqlite3_bind_int(use, 8, int(rng.bounded(60)));
        }
        check(sqlite3_step(use), db, "insert hyxfjl");
        sqlite3_reset(use);
        if (reversal) {
            bindText(link, 1, rq);
            sqlite3_bind_int64(link, 2, i);
            sqlite3_bind_int64(link, 3, i + 1);
            bindText(link, 4, cardNo[m]);
            check(sqlite3_step(link), db, "insert hyxfcx");
            sqlite3_reset(link);
        }
        lastCard = m;
        lastCheckout = checkout;
        lastOrder = order;
        lastAmount = amount;
    }
    sqlite3_finalize(use);
    sqlite3_finalize(link);

    sqlite3_stmt *charge
        = raw::prepare(db, "insert into hyczjl(rq,hykh,klx,xm,lsye,czje,ye,kycs) values(?,?,'','会员',0,?,?,?)");
    for (int i = 0; i < kRecharges; ++i) {
        const qint64 amount = (100 + qint64(rng.bounded(900))) * 10000 + (rng.bounded(2) ? 5000 : 0);
        bindText(charge, 1, timeOf2024(year * i / kRecharges));
        bindText(charge, 2, cardNo[rng.bounded(kCards)]);
        sqlite3_bind_int64(charge, 3, amount);
        sqlite3_bind_int64(charge, 4, amount);
        sqlite3_bind_int(charge, 5, 10 * int(1 + rng.bounded(5)));
        check(sqlite3_step(charge), db, "insert hyczjl");
        sqlite3_reset(charge);
    }
    sqlite3_finalize(charge);
}

void buildFixture(const QByteArray &path) { raw::load(path, "'hyda','hyxfjl','hyczjl','hyxfcx','hybk'", fill); }

// The floor: each statement prepared, its named parameters bound, every row stepped and every
// column read.
double runFloor(sqlite3 *db, const QStringList &statements, const Params &params)
{
    const auto t0 = Steady::now();
    qint64 seen = 0;
    for (const QString &sql : statements) {
        sqlite3_stmt *st = raw::prepare(db, sql.toUtf8());
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (const int i = sqlite3_bind_parameter_index(st, (u':' + it.key()).toUtf8().constData()); i > 0)
                bindText(st, i, it.value().toString().toUtf8());
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                sqlite3_column_text(st, c);
                seen += sqlite3_column_bytes(st, c);
            }
        sqlite3_finalize(st);
    }
    const auto t1 = Steady::now();
    if (seen < 0)
        std::abort();
    return ms(t0, t1);
}

struct Result {
    QString step;
    double program;
    double paint;
    double floor;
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
        QStringLiteral("%1 cards, %2 consumption and %3 recharge records")
            .arg(kCards)
            .arg(kConsumptions)
            .arg(kRecharges),
        out);
    QDir::setCurrent(dir.path());
    Clock::set([] { return QDateTime(QDate(2024, 12, 31), QTime(18, 0)); });
    // The main window opens the database as at start-up; its entries show the screens without a loop.
    MainWindow main;
    dm().setOperatorName(QStringLiteral("管理员"));
    setShowModalHook([](QDialog &d) {
        d.show();
        return 0;
    });
    sqlite3 *db = raw::open(QFile::encodeName(file));

    const auto firstOpen = [&](const QString &name, void (MainWindow::*entry)()) {
        const auto t0 = Steady::now();
        (main.*entry)();
        QCoreApplication::processEvents();
        out << QStringLiteral("%1, first open (the screen made): %2 ms\n")
                   .arg(name)
                   .arg(ms(t0, Steady::now()), 0, 'f', 1);
    };
    firstOpen(QStringLiteral("营业统计"), &MainWindow::openBusinessStats);
    firstOpen(QStringLiteral("预付余额"), &MainWindow::openPrepaidBalance);
    auto *chart = main.findChild<BusinessStatsReport *>();
    auto *liability = main.findChild<PrepaidBalanceReport *>();

    std::vector<Result> results;
    // `act` is the step; the screen is painted at its end. Both sides in turns; medians of the rounds.
    const auto measure = [&](const QString &name, QWidget &screen, const std::function<void()> &prepare,
                             const std::function<void()> &act, const QStringList &statements, const Params &params) {
        std::vector<double> program, painted, floors;
        for (int round = 0; round < kRounds + 1; ++round) {
            prepare();
            QCoreApplication::processEvents();
            const auto t0 = Steady::now();
            act();
            QCoreApplication::processEvents();
            screen.repaint();
            const double whole = ms(t0, Steady::now());
            const auto p0 = Steady::now();
            screen.repaint();
            const double paint = ms(p0, Steady::now());
            const double f = runFloor(db, statements, params);
            if (round >= 1) { // the first round warms the caches
                program.push_back(whole);
                painted.push_back(paint);
                floors.push_back(f);
            }
        }
        results.push_back({ name, raw::median(program), raw::median(painted), raw::median(floors) });
    };

    const QStringList business = Reports::businessStatements();
    measure(
        QStringLiteral("营业统计: open (December so far)"), *chart, [&] { chart->hide(); },
        [&] { main.openBusinessStats(); }, business, Reports::rangeParams(QDate(2024, 12, 1), QDate(2024, 12, 31)));
    measure(
        QStringLiteral("营业统计: 查询 one year"), *chart,
        [&] {
            chart->fromDateEdit->setText(QStringLiteral("2024-01-01"));
            chart->toDateEdit->setText(QStringLiteral("2024-12-31"));
        },
        [&] { chart->queryButton->click(); }, business, Reports::rangeParams(QDate(2024, 1, 1), QDate(2024, 12, 31)));
    Params liabilityParams = Reports::liabilityParams();
    measure(
        QStringLiteral("预付余额: open"), *liability, [&] { liability->hide(); }, [&] { main.openPrepaidBalance(); },
        { Reports::liabilityStatement(Reports::Grouping::CardType),
            Reports::liabilityStatement(Reports::Grouping::CarModel) },
        liabilityParams);

    out << QStringLiteral("\n%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("step"), -34)
               .arg(QStringLiteral("program ms"), 11)
               .arg(QStringLiteral("paint ms"), 9)
               .arg(QStringLiteral("floor ms"), 9)
               .arg(QStringLiteral("ratio"), 6);
    bool ok = true;
    for (const Result &r : results) {
        const double ratio = r.program / r.floor;
        ok = ok && ratio <= 2;
        out << QStringLiteral("%1 %2 %3 %4 %5%6\n")
                   .arg(r.step, -34)
                   .arg(r.program, 11, 'f', 1)
                   .arg(r.paint, 9, 'f', 1)
                   .arg(r.floor, 9, 'f', 1)
                   .arg(ratio, 6, 'f', 2)
                   .arg(ratio <= 2 ? QString() : QStringLiteral("  (over the target)"));
    }
    out << (ok ? "every step within 2 x floor\n" : "some step over 2 x floor\n");
    sqlite3_close(db);
    setShowModalHook({});
    return 0;
}
