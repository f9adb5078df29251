// What the operator meets in a large shop, each step against its floor in the same run:
// - start-up until the login dialog 系统登陆 is mapped, each a fresh process, in the shop's folder
//   and in an empty shop, against bench_start_floor (Qt Widgets alone, a dialog with one Chinese
//   label); apart, the same dialogs in this program's process (every library loaded), and until
//   the main window behind the login, made once the login is painted, is filled in;
// - one keystroke in the member browser: how long the GUI thread is held, and how long until the
//   rows and the footer are on screen, against the same list statement's first page and footer
//   aggregate on the raw SQLite C API;
// - scrolling the whole member list to its last row, against the same keyset pages on the raw
//   API, with the memory it adds;
// - the three record queries over one month, as the keystroke.
// usage: bench_scale SHOP_FOLDER [--cold]   (a folder made by scripts/make-bench-shop.py;
//        --cold empties the page cache before each start-up, as root)
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/gridmodel.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/schema.h"
#include "membership/memberbrowser.h"
#include "queries/rechargequery.h"
#include "queries/consumptionquery.h"
#include "queries/businessquery.h"
#include "rawsqlite.h"
#include "ui/application.h"
#include "ui/debouncer.h"
#include "ui/footergrid.h"
#include "ui/maskeddateedit.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextStream>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double ms(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Resident memory of this process in MB.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// A child's last act: this moment, on the clock all processes share.
[[noreturn]] void reportNow()
{
    std::printf("%lld\n", static_cast<long long>(Steady::now().time_since_epoch().count()));
    std::fflush(stdout);
    std::_Exit(0);
}

// The moment its window is mapped.
[[noreturn]] void reportMapped(QWidget &w)
{
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    reportNow();
}

int programChild(int argc, char **argv)
{
    CarwashApp app(argc, argv);
    setShowModalHook([](QDialog &d) -> int { reportMapped(d); });
    return runProgram(app);
}

// The same start-up, on past the login's mapping until the main window behind it is filled in and
// painted: the work the login no longer waits for, timed apart.
int programFilledChild(int argc, char **argv)
{
    CarwashApp app(argc, argv);
    setShowModalHook([](QDialog &d) -> int {
        d.show();
        QEventLoop loop; // the login's own loop, which turns to wait between events
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
            [&loop] {
                if (screens().mainWindow->categoryPages)
                    loop.quit();
            });
        loop.exec();
        screens().mainWindow->repaint();
        reportNow();
    });
    return runProgram(app);
}

// The empty dialog; with `text`, a dialog showing one line of Chinese, so the first use of
// the CJK font is counted too.
int dialogChild(int argc, char **argv, bool text)
{
    CarwashApp app(argc, argv);
    app.loadChinese();
    QDialog d;
    d.resize(385, 233);
    if (text)
        new QLabel(QStringLiteral("用户名称："), &d);
    reportMapped(d);
}

// Milliseconds from the start of a child process until it says its window is mapped.
double startChild(const QString &mode, const QString &folder, bool cold, const QString &program = QString())
{
    if (cold) {
        ::sync();
        QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
        if (drop.open(QIODevice::WriteOnly))
            drop.write("3\n");
    }
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const auto t0 = Steady::now();
    p.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
        mode.isEmpty() ? QStringList() : QStringList { mode });
    if (!p.waitForFinished(60000))
        return -1;
    const long long mapped = p.readAllStandardOutput().trimmed().toLongLong();
    return std::chrono::duration<double, std::milli>(Steady::time_point(Steady::duration(mapped)) - t0).count();
}

struct Row {
    QString step;
    double program = 0; // until the rows and footer are on screen
    double gui = 0; // of which the GUI thread was held
    double floor = 0;
    QString note {};
};

// The floor of a grid step: the same statement the grid reads first, stepped on the raw API.
int rawStatement(sqlite3 *db, const QString &sql, const Params &params, int limit = -1)
{
    sqlite3_stmt *st = raw::prepare(db, sql.toUtf8());
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int i = sqlite3_bind_parameter_index(st, (u':' + it.key()).toUtf8().constData());
        if (i <= 0)
            continue;
        if (it.value().typeId() == QMetaType::Int || it.value().typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(st, i, it.value().toLongLong());
        else
            raw::bindText(st, i, it.value().toString().toUtf8());
    }
    const int rows = raw::stepRows(st, limit);
    sqlite3_finalize(st);
    return rows;
}

double floorFirstPage(sqlite3 *db, const GridQuery &q, const QString &aggregates)
{
    const auto t0 = Steady::now();
    Params p;
    rawStatement(db, gridPageStatement(q, nullptr, GridModel::BlockRows, p), p);
    rawStatement(db, footerStatement(aggregates, q.sql), q.params);
    return ms(t0, Steady::now());
}

// The longest the GUI thread went without turning its event loop while it lives: what the
// operator feels as a frozen screen.
class StallWatch : public QObject {
public:
    StallWatch()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const auto now = Steady::now();
            longest_ = std::max(longest_, ms(last_, now));
            last_ = now;
        });
        last_ = Steady::now();
        timer_.start();
    }
    // Counts up to now, as if the loop turned here.
    double longest()
    {
        longest_ = std::max(longest_, ms(last_, Steady::now()));
        return longest_;
    }

private:
    QTimer timer_;
    Steady::time_point last_;
    double longest_ = 0;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Until a search read off the GUI thread has arrived.
void waitLoaded(FooterGrid &grid)
{
    if (!grid.isLoading())
        return;
    QEventLoop loop;
    QObject::connect(&grid, &FooterGrid::loaded, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc > 1 && qstrcmp(argv[1], "--program-child") == 0)
        return programChild(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--program-filled-child") == 0)
        return programFilledChild(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--dialog-child") == 0)
        return dialogChild(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--text-dialog-child") == 0)
        return dialogChild(argc, argv, true);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_scale SHOP_FOLDER [--cold]\n");
        return 2;
    }
    CarwashApp app(argc, argv);
    app.loadChinese();
    QTextStream out(stdout);
    const QString shop = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const bool cold = argc > 2 && qstrcmp(argv[2], "--cold") == 0;
    const QString file = QDir(shop).filePath(QStringLiteral("Database/data.mdb"));
    // The single-instance lock of the children lives apart from a running program's.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    std::vector<Row> rows;

    // Start-up: the shop, an empty shop, and the empty dialog, in turns.
    {
        QTemporaryDir empty;
        Schema::createFile(QDir(empty.path()).filePath(QStringLiteral("Database/data.mdb")));
        std::vector<double> inShop, inEmpty, dialog, textDialog, filled, floorText, floorEmpty;
        // The floor is a process of its own that links Qt Widgets alone.
        const QString floor = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_start_floor"));
        for (int round = 0; round < (cold ? 3 : 9); ++round) {
            inShop.push_back(startChild(QStringLiteral("--program-child"), shop, cold));
            floorText.push_back(startChild(QString(), shop, cold, floor));
            dialog.push_back(startChild(QStringLiteral("--dialog-child"), shop, cold));
            inEmpty.push_back(startChild(QStringLiteral("--program-child"), empty.path(), cold));
            textDialog.push_back(startChild(QStringLiteral("--text-dialog-child"), shop, cold));
            floorEmpty.push_back(startChild(QStringLiteral("--empty"), shop, cold, floor));
            filled.push_back(startChild(QStringLiteral("--program-filled-child"), shop, cold));
        }
        const QString how = cold ? QStringLiteral("cold") : QStringLiteral("warm");
        rows.push_back({ QStringLiteral("start-up to 系统登陆, %1").arg(how), median(inShop), median(inShop),
            median(floorText),
            QStringLiteral("floor: a Qt Widgets program with a dialog and one Chinese label; the same empty %1 ms; "
                           "in this program's process, an empty dialog %2 ms, with the label %3 ms; empty shop %4 ms; "
                           "main window behind the login filled in at %5 ms")
                .arg(median(floorEmpty), 0, 'f', 1)
                .arg(median(dialog), 0, 'f', 1)
                .arg(median(textDialog), 0, 'f', 1)
                .arg(median(inEmpty), 0, 'f', 1)
                .arg(median(filled), 0, 'f', 1) });
    }
    out << "start-up measured\n";
    out.flush();

    QDir::setCurrent(shop);
    if (!dm().open(file))
        return 1;
    dm().setOperatorName(QStringLiteral("管理员"));
    Clock::set([] { return QDateTime(QDate(2024, 12, 31), QTime(18, 0)); });
    sqlite3 *db = raw::open(file.toUtf8());
    const QString memberAggregates = QStringLiteral("count(*),sum(\"sycs\")");

    // A grid step: `act` on the GUI thread, then until its rows and footer are on screen.
    const auto step = [&](FooterGrid &grid, const std::function<void()> &act, Row &r) {
        const auto t0 = Steady::now();
        act();
        const auto t1 = Steady::now();
        waitLoaded(grid);
        grid.view()->viewport()->repaint();
        const auto t2 = Steady::now();
        r.gui = std::max(r.gui, ms(t0, t1));
        return ms(t0, t2);
    };

    MemberBrowser browser;
    browser.resize(1024, 738);
    {
        Row r { QStringLiteral("open the member browser") };
        std::vector<double> program, floors, stalls;
        int paints = 0;
        for (int round = 0; round < 5; ++round) {
            browser.hide();
            QCoreApplication::processEvents();
            PaintCounter counter(browser.membersGrid->view()->viewport());
            const auto t0 = Steady::now();
            StallWatch watch;
            browser.show();
            waitLoaded(*browser.membersGrid);
            // Whatever the rows' arrival set off, until the loop is idle.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            program.push_back(ms(t0, Steady::now()));
            stalls.push_back(watch.longest());
            paints = std::max(paints, counter.paints);
            floors.push_back(floorFirstPage(db, browser.membersGrid->model()->query(), memberAggregates));
        }
        r.program = median(program);
        r.gui = median(stalls);
        r.floor = median(floors);
        r.note = QStringLiteral("GUI held: the longest the event loop stood still; the grid painted %1 time(s)").arg(paints);
        rows.push_back(r);
    }

    const auto keystroke = [&](const QString &mode, const QString &before, const QString &typed) {
        Row r { QStringLiteral("keystroke %1 \"%2\"").arg(mode, typed) };
        std::vector<double> program, floors;
        for (int round = 0; round < 5; ++round) {
            browser.searchModeCombo->setCurrentText(mode);
            browser.searchEdit->setText(before);
            browser.searchDelay->fire();
            waitLoaded(*browser.membersGrid);
            // The key, and the end of the pause in typing.
            program.push_back(step(*browser.membersGrid, [&] {
                browser.searchEdit->setText(typed);
                browser.searchDelay->fire();
            }, r));
            floors.push_back(floorFirstPage(db, browser.membersGrid->model()->query(), memberAggregates));
        }
        r.program = median(program);
        r.floor = median(floors);
        rows.push_back(r);
    };
    keystroke(QStringLiteral("姓名"), QString(), QStringLiteral("王"));
    keystroke(QStringLiteral("卡号"), QStringLiteral("1234"), QStringLiteral("12345"));
    keystroke(QStringLiteral("手机"), QStringLiteral("13"), QStringLiteral("139"));
    out << "keystrokes measured\n";
    out.flush();

    // Scrolling the whole list to its last row, from the first page shown.
    {
        browser.searchModeCombo->setCurrentText(QStringLiteral("全部"));
        waitLoaded(*browser.membersGrid);
        FooterGrid &grid = *browser.membersGrid;
        const GridQuery q = grid.model()->query();
        const double before = residentMb();
        const auto t0 = Steady::now();
        // As far as the rows go: the last row made current is where a jump to the end lands.
        grid.fetchUntil(std::numeric_limits<int>::max() - 1);
        grid.setCurrentRow(grid.rowCount() - 1);
        grid.view()->scrollToBottom();
        grid.view()->viewport()->repaint();
        const double program = ms(t0, Steady::now());
        const double added = residentMb() - before;
        // The floor: the same pages, each continuing after the last key read.
        const auto f0 = Steady::now();
        GridRow key { grid.model()->keyAt(GridModel::BlockRows - 1) };
        int batch = GridModel::BlockRows, total = GridModel::BlockRows;
        const int idColumn = grid.model()->record().indexOf(QStringLiteral("id"));
        for (;;) {
            Params p;
            sqlite3_stmt *st = raw::prepare(db, gridPageStatement(q, &key, batch, p).toUtf8());
            for (auto it = p.cbegin(); it != p.cend(); ++it)
                sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, (u':' + it.key()).toUtf8().constData()),
                    it.value().toLongLong());
            int n = 0;
            sqlite3_int64 last = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    sqlite3_column_text(st, c);
                last = sqlite3_column_int64(st, idColumn);
                ++n;
            }
            sqlite3_finalize(st);
            total += n;
            if (n < batch)
                break;
            key = { last };
            batch = std::min(batch * 2, GridModel::BlockRows * GridModel::MaxBatchBlocks);
        }
        const double floor = ms(f0, Steady::now());
        rows.push_back({ QStringLiteral("scroll to the last member"), program, program, floor,
            QStringLiteral("%1 rows; +%2 MB; %3 rows held")
                .arg(total)
                .arg(added, 0, 'f', 1)
                .arg(grid.model()->rowsHeld()) });
    }
    // Ctrl+End from the first page of every member: the count the footer has, the last block.
    {
        FooterGrid &grid = *browser.membersGrid;
        std::vector<double> program, floors;
        double added = 0;
        int held = 0;
        for (int round = 0; round < 5; ++round) {
            browser.searchModeCombo->setCurrentText(QStringLiteral("姓名"));
            browser.searchModeCombo->setCurrentText(QStringLiteral("全部"));
            waitLoaded(grid);
            QCoreApplication::processEvents();
            grid.view()->setFocus();
            const double before = residentMb();
            const auto t0 = Steady::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::sendEvent(grid.view(), &press);
            grid.view()->viewport()->repaint();
            program.push_back(ms(t0, Steady::now()));
            added = std::max(added, residentMb() - before);
            held = grid.model()->rowsHeld();
            // The floor: the count and the last page, on the raw API.
            const GridQuery q = grid.model()->query();
            const auto f0 = Steady::now();
            rawStatement(db, footerStatement(QStringLiteral("count(*)"), q.sql), q.params);
            Params p;
            rawStatement(db, gridBlockStatement(q, 0, GridModel::BlockRows, true, p), p);
            floors.push_back(ms(f0, Steady::now()));
            // Every member of the shop, whatever its size (the list asks for all of them).
            sqlite3_stmt *count = raw::prepare(db, "select count(*) from hyda");
            const qint64 members = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
            sqlite3_finalize(count);
            if (grid.currentRow() != grid.rowCount() - 1 || grid.rowCount() != members)
                out << "Ctrl+End did not reach the last member\n";
        }
        rows.push_back({ QStringLiteral("Ctrl+End to the last member"), median(program), median(program),
            median(floors), QStringLiteral("+%1 MB; %2 rows held; floor: count + last page").arg(added, 0, 'f', 1).arg(held) });
    }
    out << "scroll measured\n";
    out.flush();

    ConsumptionQuery consumption;
    RechargeQuery recharge;
    BusinessQuery business;
    const auto month = [&](const QString &name, RecordQuery &screen, const QString &aggregates) {
        screen.show();
        waitLoaded(*screen.recordsGrid);
        Row r { name };
        std::vector<double> program, floors;
        for (int round = 0; round < 5; ++round) {
            screen.fromDateEdit->setText(QStringLiteral("2024-11-01"));
            screen.toDateEdit->setText(QStringLiteral("2024-11-30"));
            if (screen.showAllCheck) {
                screen.showAllCheck->setChecked(false);
                screen.cardNumberEdit->clear();
            }
            program.push_back(step(*screen.recordsGrid, [&] { screen.runQuery(); }, r));
            floors.push_back(floorFirstPage(db, screen.recordsGrid->model()->query(), aggregates));
        }
        screen.hide();
        r.program = median(program);
        r.floor = median(floors);
        rows.push_back(r);
    };
    month(QStringLiteral("consumption query, one month"), consumption, QStringLiteral("count(*)"));
    month(QStringLiteral("recharge query, one month"), recharge, QStringLiteral("sum(\"czje\")"));
    month(QStringLiteral("business query, one month"), business, QStringLiteral("sum(\"czje\")"));

    const qint64 members = dm().scalar(QStringLiteral("select count(*) from hyda")).toLongLong();
    out << QStringLiteral("\nshop: %1 members\n").arg(members);
    out << QStringLiteral("%1 %2 %3 %4 %5  %6\n")
               .arg(QStringLiteral("step"), -34)
               .arg(QStringLiteral("program ms"), 11)
               .arg(QStringLiteral("GUI held"), 9)
               .arg(QStringLiteral("floor ms"), 9)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("note"));
    for (const Row &r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5  %6\n")
                   .arg(r.step, -34)
                   .arg(r.program, 11, 'f', 1)
                   .arg(r.gui, 9, 'f', 1)
                   .arg(r.floor, 9, 'f', 1)
                   .arg(r.program / r.floor, 6, 'f', 2)
                   .arg(r.note);
    sqlite3_close(db);
    return 0;
}
