// The swipe on the server engine, and several desks at once on both engines.
//
// 1. The swipe on PostgreSQL against its floor: the program's card lookup and FrontDesk's deduction,
//    and the same two statements on raw libpq, prepared once (PQprepare/PQexecPrepared): the lookup,
//    then the swipe in one statement that commits on its own (guarded update, record, trail row,
//    operation id). Interleaved in one run on 100,000 cards (CARWASH_BENCH_CARDS=1000000 for a
//    chain) and 1,000,000 consumption records.
// 2. Swipes per second of 1, 2 and 4 desks, each its own process (this program in desk mode), on
//    random cards of one shop: a file (WAL, synchronous=FULL, the program's settings), a server,
//    and the server with the floor's desks (the two statements on libpq, row locks only).
//
// The server is CARWASH_BENCH_PG's (a libpq connection string), else a durable throwaway cluster
// started here through scripts/pg-test-cluster and stopped at the end.
#include "core/frontdesk.h"
#include "core/gridmodel.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/schema.h"
#include "data/sql.h"
#include "benchkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTextStream>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
// Cards in the shop: 100,000, or CARWASH_BENCH_CARDS (a chain: 1000000); the desk processes
// inherit it.
int cards()
{
    static const int n = [] {
        const int env = qEnvironmentVariableIntValue("CARWASH_BENCH_CARDS");
        return env > 0 ? env : 100000;
    }();
    return n;
}
constexpr int kRecords = 1000000;
constexpr int kFirstCard = 880000000;
constexpr int kSwipes = 2000; // per side
constexpr int kWarmUp = 200;
constexpr int kDeskSwipes = 1000; // per desk and run
constexpr int kDeskRounds = 3;
const int kDeskCounts[] = { 1, 2, 4 };

using raw::cpuSeconds;
using raw::mean;
using Steady = std::chrono::steady_clock;

QByteArray cardNo(int i) { return QByteArray::number(kFirstCard + i); }

double seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

[[noreturn]] void die(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// --- the server ------------------------------------------------------------------------------

// The cluster this run started; a static, so that it is stopped even when a failure ends the run
// through exit().
struct Cluster {
    QString dir;
    QString conninfo;
    ~Cluster()
    {
        if (!dir.isEmpty())
            std::system(("'" CARWASH_SOURCE_DIR "/scripts/pg-test-cluster' stop '" + dir.toStdString() + "'").c_str());
    }
} cluster;

PGconn *pgConnect(const QString &conninfo)
{
    PGconn *c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        die(QStringLiteral("cannot reach the server: ") + QString::fromUtf8(PQerrorMessage(c)));
    return c;
}

void pgCheck(PGresult *r, PGconn *c, const char *what)
{
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s: %s\n", what, PQerrorMessage(c));
        std::exit(1);
    }
}

void pgExec(PGconn *c, const char *sql)
{
    PGresult *r = PQexec(c, sql);
    pgCheck(r, c, sql);
    PQclear(r);
}

// A new database of that name on the server with the program's tables, filled by the server itself.
QString makeServerShop(const QString &cluster, const QString &name, QTextStream &out)
{
    PGconn *admin = pgConnect(cluster + QStringLiteral(" dbname=postgres"));
    pgExec(admin, ("drop database if exists " + name.toUtf8()).constData());
    pgExec(admin, ("create database " + name.toUtf8()).constData());
    PQfinish(admin);
    const QString conninfo = cluster + QStringLiteral(" dbname=") + name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-setup"));
        if (!Engines::openServer(db, conninfo))
            die(QStringLiteral("cannot open the bench database: ") + db.lastError().text());
        Schema::createAll(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-setup"));

    const auto t0 = Steady::now();
    PGconn *c = pgConnect(conninfo);
    pgExec(c, "set synchronous_commit=off");
    pgExec(c, "begin");
    pgExec(c, QByteArray("insert into hyda(hykh, klx, xm, sj, cx, ye, jf, bkrq, zt, xfmm, sycs, cphm) "
                         "select (" + QByteArray::number(kFirstCard) + " + i)::text, '', "
                         "(array['张三','李四','王五','赵六','孙七','周八'])[i % 6 + 1], (13900000000 + i)::text, '轿车', "
                         "0, 0, '2024-01-01 09:00:00', '正常', '', 1000000, '晋A00000' "
                         "from generate_series(0, " + QByteArray::number(cards() - 1) + ") i")
                  .constData());
    pgExec(c, "select setseed(0.7)");
    pgExec(c, QByteArray("insert into hyxfjl(rq, hykh, xm, sj, kycs) "
                         "select to_char(timestamp '2024-01-01 08:00:00' + (i * 31) * interval '1 second', "
                         "'YYYY-MM-DD HH24:MI:SS'), h.hykh, h.xm, h.sj, 999999 "
                         "from (select i, floor(random() * " + QByteArray::number(cards()) + ")::int + 1 as c "
                         "from generate_series(0, " + QByteArray::number(kRecords - 1) + ") i) r "
                         "join hyda h on h.id = r.c")
                  .constData());
    pgExec(c, "commit");
    pgExec(c, "vacuum analyze");
    PQfinish(c);
    out << "server fixture: " << cards() << " cards and " << kRecords << " consumption records in "
        << QString::number(seconds(Steady::now() - t0), 'f', 1) << " s\n";
    out.flush();
    return conninfo;
}

// A shop folder whose Database/server.conf names the server's database.
void writeServerConf(const QString &shop, const QString &conninfo)
{
    QDir().mkpath(QDir(shop).filePath(QStringLiteral("Database")));
    QFile conf(QDir(shop).filePath(QStringLiteral("Database/server.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write(conninfo.toUtf8() + '\n') < 0)
        die(QStringLiteral("cannot write server.conf"));
}

// The file shop: the same cards and records, loaded through the raw API.
void makeFileShop(const QString &shop, QTextStream &out)
{
    const QString file = QDir(shop).filePath(QStringLiteral("Database/data.mdb"));
    Schema::createFile(file);
    const auto t0 = Steady::now();
    sqlite3 *db = raw::open(QFile::encodeName(file));
    raw::exec(db, "pragma synchronous=off");
    raw::exec(db, "begin");
    sqlite3_stmt *card = raw::prepare(db,
        "insert into hyda(hykh, klx, xm, sj, cx, ye, jf, bkrq, zt, xfmm, sycs, cphm) "
        "values(?, '', '张三', ?, '轿车', 0, 0, '2024-01-01 09:00:00', '正常', '', 1000000, '晋A00000')");
    for (int i = 0; i < cards(); ++i) {
        raw::bindText(card, 1, cardNo(i));
        raw::bindText(card, 2, QByteArray::number(13900000000LL + i));
        raw::check(sqlite3_step(card), db, "insert hyda");
        sqlite3_reset(card);
    }
    sqlite3_finalize(card);
    sqlite3_stmt *rec = raw::prepare(db,
        "insert into hyxfjl(rq, hykh, xm, sj, kycs) values(?, ?, '张三', ?, 999999)");
    QRandomGenerator rng(7);
    for (int i = 0; i < kRecords; ++i) {
        const int c = int(rng.bounded(cards()));
        char rq[32];
        std::snprintf(rq, sizeof rq, "2024-%02d-%02d %02d:%02d:%02d", 1 + (i / 90000) % 12, 1 + (i / 3000) % 28,
            8 + (i / 60) % 12, (i / 7) % 60, i % 60);
        sqlite3_bind_text(rec, 1, rq, -1, SQLITE_TRANSIENT);
        raw::bindText(rec, 2, cardNo(c));
        raw::bindText(rec, 3, QByteArray::number(13900000000LL + c));
        raw::check(sqlite3_step(rec), db, "insert hyxfjl");
        sqlite3_reset(rec);
    }
    sqlite3_finalize(rec);
    raw::exec(db, "commit");
    raw::exec(db, "analyze");
    raw::exec(db, "pragma wal_checkpoint(truncate)");
    sqlite3_close(db);
    out << "file fixture: " << cards() << " cards and " << kRecords << " consumption records in "
        << QString::number(seconds(Steady::now() - t0), 'f', 1) << " s\n";
    out.flush();
}

// --- the floor on libpq ----------------------------------------------------------------------

// A statement of the program with its :names as $1, $2...: the names in order of their place.
struct Positional {
    QByteArray text;
    QStringList names;
};
Positional positional(const QString &sql)
{
    static const QRegularExpression name(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    Positional out;
    QString text;
    qsizetype at = 0;
    for (auto it = name.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        text += sql.mid(at, m.capturedStart() - at) + u'$' + QString::number(out.names.size() + 1);
        out.names << m.captured(1);
        at = m.capturedEnd();
    }
    out.text = (text + sql.mid(at)).toUtf8();
    return out;
}

// The program's two swipe statements on a server, word for word, prepared once: the card's lookup,
// then the swipe in one statement that commits on its own. Two round trips, row locks only.
struct PgFloor {
    PGconn *c;
    Positional find = positional(FrontDesk::serverLookupStatement());
    Positional swipeStatement = positional(FrontDesk::serverSwipeStatement());
    QByteArray desk;
    long long serial = 0;

    explicit PgFloor(const QString &conninfo, int deskNo = 0)
        : c(pgConnect(conninfo))
        , desk("floor-" + QByteArray::number(deskNo) + "-" + QByteArray::number(QCoreApplication::applicationPid()) + "-")
    {
        pgExec(c, "set lock_timeout = 5000");
        prepare("find", find.text.constData(), int(find.names.size()));
        prepare("swipe", swipeStatement.text.constData(), int(swipeStatement.names.size()));
    }
    ~PgFloor() { PQfinish(c); }

    void prepare(const char *name, const char *sql, int n)
    {
        PGresult *r = PQprepare(c, name, sql, n, nullptr);
        pgCheck(r, c, sql);
        PQclear(r);
    }
    PGresult *run(const char *name, const std::vector<const char *> &values)
    {
        PGresult *r = PQexecPrepared(c, name, int(values.size()), values.data(), nullptr, nullptr, 0);
        pgCheck(r, c, name);
        return r;
    }
    // The statements' values by name, in this order; each statement's places point into it.
    static inline const QStringList kNames { QStringLiteral("hykh"), QStringLiteral("normal"), QStringLiteral("today"),
        QStringLiteral("timecard"), QStringLiteral("rq"), QStringLiteral("czy"), QStringLiteral("dz"),
        QStringLiteral("bs"), QStringLiteral("now") };
    static std::vector<int> places(const Positional &st)
    {
        std::vector<int> out;
        for (const QString &n : st.names)
            out.push_back(int(kNames.indexOf(n)));
        return out;
    }
    const std::vector<int> findAt = places(find), swipeAt = places(swipeStatement);

    void swipe(const QByteArray &no, const QByteArray &rq)
    {
        static const QByteArray normal = QStringLiteral("正常").toUtf8(), timecard = QStringLiteral("期限卡").toUtf8(),
                                czy = QStringLiteral("管理员").toUtf8(), dz = QStringLiteral("刷卡消费").toUtf8();
        char today[11] = {};
        std::memcpy(today, rq.constData(), 10);
        char bs[64];
        std::snprintf(bs, sizeof bs, "%s%lld", desk.constData(), ++serial);
        const char *named[] = { no.constData(), normal.constData(), today, timecard.constData(), rq.constData(),
            czy.constData(), dz.constData(), bs, rq.constData() };
        std::vector<const char *> values;
        values.reserve(swipeAt.size());
        for (int k : findAt)
            values.push_back(named[k]);
        PGresult *r = run("find", values);
        if (PQntuples(r) != 1)
            std::exit(2);
        PQclear(r);
        values.clear();
        for (int k : swipeAt)
            values.push_back(named[k]);
        r = run("swipe", values);
        if (PQntuples(r) != 1)
            std::exit(2);
        PQclear(r);
    }
};

// --- the program's side ----------------------------------------------------------------------

const QDateTime kVisit(QDate(2024, 12, 1), QTime(10, 0, 0));

// What bench_swipe's first program side does: the lookup, then the deduction.
bool programSwipe(int c)
{
    const QString no = QString::fromLatin1(cardNo(c));
    const auto card = FrontDesk::findCard(dm().db(), no);
    return card && FrontDesk::deductVisit(dm().db(), no, kVisit).outcome == FrontDesk::Outcome::Taken;
}

void openShop(const QString &shop)
{
    if (!dm().open(QDir(shop).filePath(QStringLiteral("Database/data.mdb"))))
        die(QStringLiteral("cannot open the shop in ") + shop);
    dm().setOperatorName(QStringLiteral("管理员"));
}

// Desk mode: swipes random cards of the shop once told to go; tells how many it took and how
// many failed (BusyError included), and the first failure's text. The floor's desk swipes through
// PgFloor on the shop's server.
int runDesk(const QString &shop, int count, quint32 seed, bool floorDesk)
{
    std::unique_ptr<PgFloor> floor;
    if (floorDesk)
        floor = std::make_unique<PgFloor>(
            Engines::serverConf(QDir(shop).filePath(QStringLiteral("Database/data.mdb"))), int(seed));
    else
        openShop(shop);
    Clock::set([] { return kVisit; });
    const QByteArray rq = DbTime::format(kVisit).toUtf8();
    const auto swipe = [&](int c) {
        if (!floor)
            return programSwipe(c);
        floor->swipe(cardNo(c), rq);
        return true;
    };
    QRandomGenerator rng(seed);
    for (int i = 0; i < 20; ++i)
        swipe(int(rng.bounded(cards())));
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    int taken = 0, failed = 0;
    QString firstFailure;
    for (int i = 0; i < count; ++i) {
        try {
            if (swipe(int(rng.bounded(cards()))))
                ++taken;
            else
                ++failed;
        } catch (const AppError &e) {
            ++failed;
            if (firstFailure.isEmpty())
                firstFailure = e.text();
        }
    }
    std::cout << "done " << taken << ' ' << failed << ' ' << firstFailure.toStdString() << std::endl;
    if (!floor)
        dm().close();
    return 0;
}

// Swipes per second of `desks` desk processes on the shop, from the go to the last one done.
double throughput(const QString &shop, int desks, QTextStream &out, bool floorDesks = false)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int d = 0; d < desks; ++d) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
            { floorDesks ? QStringLiteral("--floor-desk") : QStringLiteral("--desk"), shop, QString::number(kDeskSwipes), QString::number(100 + d * 7 + desks) });
        procs.push_back(std::move(p));
    }
    for (auto &p : procs)
        if (!p->waitForReadyRead(120000) || !p->readLine().startsWith("ready"))
            die(QStringLiteral("a desk did not start"));
    const auto t0 = Steady::now();
    // Written out at once: a QProcess otherwise holds the line until its own next wait.
    for (auto &p : procs) {
        p->write("go\n");
        p->waitForBytesWritten();
    }
    int taken = 0, failed = 0;
    for (auto &p : procs) {
        p->closeWriteChannel();
        if (!p->waitForFinished(600000))
            die(QStringLiteral("a desk did not finish"));
        const QList<QByteArray> words = p->readAll().trimmed().split(' ');
        if (words.size() < 3 || words[0] != "done")
            die(QStringLiteral("a desk ended without its figures"));
        taken += words[1].toInt();
        failed += words[2].toInt();
        if (words[2].toInt() > 0)
            out << "  a desk failed: " << QString::fromUtf8(words.mid(3).join(' ')) << "\n";
    }
    const double secs = seconds(Steady::now() - t0);
    if (failed > 0)
        out << "  " << failed << " of " << desks * kDeskSwipes << " swipes failed\n";
    return taken / secs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A page of the member browser's list on the server: the grid's own reading (GridModel's
// statement through readGridPage, rows into QVariants) against the same statement on libpq,
// parameters apart, all rows read. The first page, and a page from the middle of the list.
void listPages(PGconn *c, QTextStream &out)
{
    const GridQuery q { QStringLiteral("select * from hyda"), {}, {} };
    const GridRow middle { qlonglong(cards() / 2) };
    out << "member list on the server, " << GridModel::BlockRows << " rows a page, median of 200:\n";
    for (const GridRow *after : { static_cast<const GridRow *>(nullptr), &middle }) {
        Params params;
        QString sql = gridPageStatement(q, after, GridModel::BlockRows, params);
        QList<QByteArray> values;
        int n = 0;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const QRegularExpression name(u':' + it.key() + QStringLiteral("\\b"));
            if (!sql.contains(name))
                continue; // bound but not used, as the grid's key ladder leaves some
            sql.replace(name, u'$' + QString::number(++n));
            values << it.value().toString().toUtf8();
        }
        std::vector<const char *> raw;
        for (const QByteArray &v : values)
            raw.push_back(v.constData());
        const QByteArray text = sql.toUtf8();
        std::vector<double> program, fl;
        for (int i = 0; i < 220; ++i) {
            auto s = Steady::now();
            const GridPage page = readGridPage(dm().db(), q, after, GridModel::BlockRows);
            const double p = seconds(Steady::now() - s);
            s = Steady::now();
            PGresult *r = PQexecParams(c, text.constData(), n, nullptr, raw.data(), nullptr, nullptr, 0);
            int cells = 0;
            for (int row = 0; row < PQntuples(r); ++row)
                for (int col = 0; col < PQnfields(r); ++col)
                    cells += PQgetlength(r, row, col) > 0;
            const double f = seconds(Steady::now() - s);
            if (PQntuples(r) != int(page.rows.size()) || cells == 0)
                die(QStringLiteral("the list and its floor differ: %1 rows against %2 (%3)")
                        .arg(page.rows.size())
                        .arg(PQntuples(r))
                        .arg(QString::fromUtf8(PQresultErrorMessage(r))));
            PQclear(r);
            if (i >= 20) {
                program.push_back(p);
                fl.push_back(f);
            }
        }
        out << (after ? "  a page from the middle: " : "  the first page:         ") << QString::number(median(program) * 1e3, 'f', 2)
            << " ms against " << QString::number(median(fl) * 1e3, 'f', 2) << " ms, ratio "
            << QString::number(median(program) / median(fl), 'f', 2) << "\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && (args[1] == QLatin1String("--desk") || args[1] == QLatin1String("--floor-desk")))
        return runDesk(args[2], args[3].toInt(), args[4].toUInt(), args[1] == QLatin1String("--floor-desk"));
    const bool swipeOnly = args.contains(QStringLiteral("--swipe-only"));
    const bool desksOnly = args.contains(QStringLiteral("--desks-only"));
    QTextStream out(stdout);

    QTemporaryDir tmp;
    cluster.conninfo = QString::fromLocal8Bit(qgetenv("CARWASH_BENCH_PG"));
    if (cluster.conninfo.isEmpty()) {
        // Beside the temporary folder, not in it: the cluster's owner must reach it.
        cluster.dir = QDir::temp().filePath(QStringLiteral("carwash-bench-pg.%1").arg(QCoreApplication::applicationPid()));
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(QStringLiteral(CARWASH_SOURCE_DIR "/scripts/pg-test-cluster"),
            { QStringLiteral("start"), cluster.dir, QStringLiteral("--durable") });
        if (!start.waitForFinished(120000) || start.exitCode() != 0)
            die(QStringLiteral("cannot start a cluster"));
        cluster.conninfo = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        out << "durable cluster started in " << cluster.dir << "\n";
    } else {
        out << "server: " << cluster.conninfo << "\n";
    }
    const QString serverShop = QDir(tmp.path()).filePath(QStringLiteral("server-shop"));
    writeServerConf(serverShop, makeServerShop(cluster.conninfo, QStringLiteral("carwash_bench"), out));

    if (!desksOnly) {
        openShop(serverShop);
        Clock::set([] { return kVisit; });
        PgFloor floor(Engines::serverConf(QDir(serverShop).filePath(QStringLiteral("Database/data.mdb"))));
        const QByteArray rq = DbTime::format(kVisit).toUtf8();
        QRandomGenerator rng(11);
        struct Side {
            std::vector<double> wall;
            double cpu = 0;
        };
        auto ours = [](int c) {
            if (!programSwipe(c))
                std::exit(3);
        };
        auto floorSwipe = [&](int c) { floor.swipe(cardNo(c), rq); };
        auto timed = [](Side &side, auto &&swipe, int c) {
            const double c0 = cpuSeconds();
            const auto s = Steady::now();
            swipe(c);
            side.wall.push_back(seconds(Steady::now() - s));
            side.cpu += cpuSeconds() - c0;
        };
        for (int i = 0; i < kWarmUp; ++i) {
            ours(int(rng.bounded(cards())));
            floorSwipe(int(rng.bounded(cards())));
        }
        // One swipe each in turn, the first alternating, so both meet the same server and disk.
        Side program, fl;
        for (int i = 0; i < kSwipes; ++i) {
            const int c = int(rng.bounded(cards()));
            if (i % 2 == 0) {
                timed(program, ours, c);
                timed(fl, floorSwipe, c);
            } else {
                timed(fl, floorSwipe, c);
                timed(program, ours, c);
            }
        }
        auto us = [](double secs) { return QString::number(secs * 1e6, 'f', 1); };
        const auto line = [&](const char *name, const Side &side) {
            out << name << "median " << us(median(side.wall)) << " us, mean " << us(mean(side.wall)) << " us, CPU "
                << us(side.cpu / kSwipes) << " us\n";
        };
        out << "swipe on the server, " << kSwipes << " swipes per side after " << kWarmUp
            << " warm-up swipes, per swipe:\n";
        line("  lookup + DeductVisit (QPSQL, FrontDesk): ", program);
        line("  floor (libpq, prepared once):            ", fl);
        out << "  ratio: median " << QString::number(median(program.wall) / median(fl.wall), 'f', 2) << ", mean "
            << QString::number(mean(program.wall) / mean(fl.wall), 'f', 2) << ", CPU "
            << QString::number(program.cpu / fl.cpu, 'f', 2) << " (target <= 1.5)\n";
        out.flush();
        listPages(floor.c, out);
        dm().close();
        Clock::set({});
    }

    if (!swipeOnly) {
        const QString fileShop = QDir(tmp.path()).filePath(QStringLiteral("file-shop"));
        makeFileShop(fileShop, out);
        out << "desks, each a process doing " << kDeskSwipes << " swipes (lookup + DeductVisit) on random cards, "
            << "swipes per second, median of " << kDeskRounds << " rounds (lowest-highest):\n"
            << "  desks   file (WAL, synchronous=FULL)   server (durable)           server floor (libpq, 2 round trips)\n";
        out.flush();
        // Rounds rather than one long run, the engines and desk counts in turn: a shared machine's
        // disk changes pace over minutes, and each figure should meet the same mix of it.
        std::vector<double> rates[std::size(kDeskCounts)][3];
        for (int round = 0; round < kDeskRounds; ++round)
            for (size_t k = 0; k < std::size(kDeskCounts); ++k) {
                rates[k][0].push_back(throughput(fileShop, kDeskCounts[k], out));
                rates[k][1].push_back(throughput(serverShop, kDeskCounts[k], out));
                rates[k][2].push_back(throughput(serverShop, kDeskCounts[k], out, true));
            }
        const auto cell = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return QStringLiteral("%1 (%2-%3)")
                .arg(v[v.size() / 2], 0, 'f', 0)
                .arg(v.front(), 0, 'f', 0)
                .arg(v.back(), 0, 'f', 0);
        };
        for (size_t k = 0; k < std::size(kDeskCounts); ++k)
            out << "  " << kDeskCounts[k] << "       " << cell(rates[k][0]).leftJustified(31)
                << cell(rates[k][1]).leftJustified(27) << cell(rates[k][2]) << "   ratio "
                << QString::number(median(rates[k][1]) / median(rates[k][2]), 'f', 2) << "\n";
    }
    return 0;
}
