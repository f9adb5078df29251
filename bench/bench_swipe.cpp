// The front-desk swipe's database work (card lookup + DeductVisit) against the floor: the same
// lookup, guarded update, record insert and trail row in one transaction on the raw SQLite C API, prepared once.
// Both run on one database of 100,000 cards and 1,000,000 consumption records, interleaved in
// rounds, with the program's connection settings (WAL, synchronous=FULL).
#include "benchkit.h"
#include "core/frontdesk.h"
#include "data/clock.h"
#include "data/dmcode.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
constexpr int kCards = 100000;
constexpr int kRecords = 1000000;
constexpr int kRounds = 10;
constexpr int kSwipesPerRound = 200;
constexpr int kWarmUp = 200;

using Clock_ = std::chrono::steady_clock;

using raw::bindText;
using raw::check;
using raw::exec;
using raw::prepare;

sqlite3 *openRaw(const QByteArray &path)
{
    sqlite3 *db = raw::open(path);
    exec(db, "pragma synchronous=full");
    return db;
}

QByteArray cardNo(int i) { return QByteArray::number(880000000 + i); }

double seconds(Clock_::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of this process: what each side costs apart from waiting for the disk.
double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// 100,000 cards and 1,000,000 records in one transaction through prepared statements.
void buildFixture(const QByteArray &path)
{
    sqlite3 *db = openRaw(path);
    exec(db, "pragma synchronous=off");
    exec(db, "begin");
    const QList<QByteArray> indexes = raw::dropIndexes(db, "'hyda', 'hyxfjl'");
    sqlite3_stmt *card = prepare(db,
        "insert into hyda(hykh, klx, xm, sj, cx, ye, jf, bkrq, zt, xfmm, sycs, cphm) "
        "values(?, '', ?, ?, '轿车', 0, 0, '2024-01-01 09:00:00', '正常', '', ?, '晋A00000')");
    const QByteArray names[] = { "张三", "李四", "王五", "赵六", "孙七", "周八" };
    for (int i = 0; i < kCards; ++i) {
        bindText(card, 1, cardNo(i));
        bindText(card, 2, names[i % 6]);
        bindText(card, 3, QByteArray::number(13900000000LL + i));
        sqlite3_bind_int(card, 4, 1000000);
        check(sqlite3_step(card), db, "insert hyda");
        sqlite3_reset(card);
    }
    sqlite3_finalize(card);
    sqlite3_stmt *rec = prepare(db, "insert into hyxfjl(rq, hykh, xm, sj, kycs) values(?, ?, ?, ?, ?)");
    QRandomGenerator rng(7);
    char rq[32];
    for (int i = 0; i < kRecords; ++i) {
        const int c = int(rng.bounded(kCards));
        std::snprintf(rq, sizeof rq, "2024-%02d-%02d %02d:%02d:%02d", 1 + (i / 90000) % 12, 1 + (i / 3000) % 28,
            8 + (i / 60) % 12, (i / 7) % 60, i % 60);
        sqlite3_bind_text(rec, 1, rq, -1, SQLITE_TRANSIENT);
        bindText(rec, 2, cardNo(c));
        bindText(rec, 3, names[c % 6]);
        bindText(rec, 4, QByteArray::number(13900000000LL + c));
        sqlite3_bind_int(rec, 5, 999999);
        check(sqlite3_step(rec), db, "insert hyxfjl");
        sqlite3_reset(rec);
    }
    sqlite3_finalize(rec);
    for (const QByteArray &sql : indexes)
        exec(db, sql.constData());
    exec(db, "commit");
    exec(db, "pragma wal_checkpoint(truncate)");
    sqlite3_close(db);
}

struct Floor {
    sqlite3 *db;
    sqlite3_stmt *find, *begin, *dec, *ins, *trail, *commit;

    explicit Floor(const QByteArray &path)
        : db(openRaw(path))
    {
        find = prepare(db, "select id, hykh, xm, sj, zt, xfmm, sycs, ye, jf from hyda where hykh=?");
        begin = prepare(db, "begin immediate");
        dec = prepare(db, "update hyda set sycs=sycs-1 where id=? and sycs>0");
        ins = prepare(db, "insert into hyxfjl(rq, hykh, xm, sj, kycs) values(?, ?, ?, ?, ?)");
        trail = prepare(db, "insert into czrz(rq, czy, dz, hykh, xgq, xgh) values(?, ?, ?, ?, ?, ?)");
        commit = prepare(db, "commit");
    }
    ~Floor()
    {
        for (sqlite3_stmt *st : { find, begin, dec, ins, trail, commit })
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    static void run(sqlite3_stmt *st, sqlite3 *db)
    {
        check(sqlite3_step(st), db, sqlite3_sql(st));
        sqlite3_reset(st);
    }

    void swipe(const QByteArray &no, const QByteArray &rq)
    {
        bindText(find, 1, no);
        check(sqlite3_step(find), db, "find");
        const sqlite3_int64 id = sqlite3_column_int64(find, 0);
        const QByteArray xm(reinterpret_cast<const char *>(sqlite3_column_text(find, 2)));
        const QByteArray sj(reinterpret_cast<const char *>(sqlite3_column_text(find, 3)));
        const int sycs = sqlite3_column_int(find, 6);
        const QByteArray zt(reinterpret_cast<const char *>(sqlite3_column_text(find, 4)));
        const sqlite3_int64 ye = sqlite3_column_int64(find, 7);
        const sqlite3_int64 jf = sqlite3_column_int64(find, 8);
        sqlite3_reset(find);
        // The trail row: the card's values before and after, as text.
        const auto state = [&](int visits) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "可用次数:%d；余额:%lld.%04lld；积分:%lld.%04lld；状态:%s", visits,
                ye / 10000, ye % 10000, jf / 10000, jf % 10000, zt.constData());
            return QByteArray(buf);
        };
        run(begin, db);
        sqlite3_bind_int64(dec, 1, id);
        run(dec, db);
        if (sqlite3_changes(db) != 1)
            std::exit(2);
        bindText(ins, 1, rq);
        bindText(ins, 2, no);
        bindText(ins, 3, xm);
        bindText(ins, 4, sj);
        sqlite3_bind_int(ins, 5, sycs - 1);
        run(ins, db);
        bindText(trail, 1, rq);
        bindText(trail, 2, QByteArray("管理员"));
        bindText(trail, 3, QByteArray("刷卡消费"));
        bindText(trail, 4, no);
        bindText(trail, 5, state(sycs));
        bindText(trail, 6, state(sycs - 1));
        run(trail, db);
        run(commit, db);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Database/data.mdb"));
    Schema::createFile(file);

    const auto t0 = Clock_::now();
    buildFixture(file.toUtf8());
    out << "fixture: " << kCards << " cards and " << kRecords << " consumption records built in "
        << QString::number(seconds(Clock_::now() - t0), 'f', 2) << " s\n";

    if (!dm().open(file))
        return 1;
    dm().setOperatorName(QStringLiteral("管理员"));
    Floor floor(file.toUtf8());
    const QDateTime visit(QDate(2024, 12, 1), QTime(10, 0, 0));
    const QByteArray rq = DbTime::format(visit).toUtf8();

    QRandomGenerator rng(11);
    auto oursSwipe = [&](int c) {
        const QString no = QString::fromLatin1(cardNo(c));
        const auto card = FrontDesk::findCard(dm().db(), no);
        if (!card || FrontDesk::deductVisit(dm().db(), no, visit).outcome != FrontDesk::Outcome::Taken)
            std::exit(3);
    };
    auto floorSwipe = [&](int c) { floor.swipe(cardNo(c), rq); };
    struct Side {
        std::vector<double> wall;
        double cpu = 0;
    };
    auto timed = [](Side &side, auto &&swipe, int c) {
        const double c0 = cpuSeconds();
        const auto s = Clock_::now();
        swipe(c);
        side.wall.push_back(seconds(Clock_::now() - s));
        side.cpu += cpuSeconds() - c0;
    };
    for (int i = 0; i < kWarmUp; ++i) {
        oursSwipe(int(rng.bounded(kCards)));
        floorSwipe(int(rng.bounded(kCards)));
    }

    // One swipe each in turn, the first side alternating, so both meet the same disk and cache;
    // medians keep the odd slow sync of a busy machine from deciding the result.
    Side ours, fl;
    const int n = kRounds * kSwipesPerRound;
    for (int i = 0; i < n; ++i) {
        const int c = int(rng.bounded(kCards));
        if (i % 2 == 0) {
            timed(ours, oursSwipe, c);
            timed(fl, floorSwipe, c);
        } else {
            timed(fl, floorSwipe, c);
            timed(ours, oursSwipe, c);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    auto mean = [](const std::vector<double> &v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return sum / double(v.size());
    };
    auto us = [](double secs) { return QString::number(secs * 1e6, 'f', 1); };
    out << "swipe (card lookup + DeductVisit), " << n << " swipes per side after " << kWarmUp
        << " warm-up swipes, per swipe:\n"
        << "  program (Qt SQL, FrontDesk): median " << us(median(ours.wall)) << " us, mean " << us(mean(ours.wall))
        << " us, CPU " << us(ours.cpu / n) << " us\n"
        << "  floor (raw SQLite C API):    median " << us(median(fl.wall)) << " us, mean " << us(mean(fl.wall))
        << " us, CPU " << us(fl.cpu / n) << " us\n"
        << "  ratio program/floor: median " << QString::number(median(ours.wall) / median(fl.wall), 'f', 2) << ", mean "
        << QString::number(mean(ours.wall) / mean(fl.wall), 'f', 2) << ", CPU "
        << QString::number(ours.cpu / fl.cpu, 'f', 2) << " (target <= 1.5)\n";
    const qint64 rows = dm().scalar(QStringLiteral("select count(*) from hyxfjl")).toLongLong();
    out << "  consumption records now: " << rows << "\n";
    dm().close();
    return 0;
}
