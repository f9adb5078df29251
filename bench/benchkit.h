#pragma once

// What the benchmarks share beyond the raw API of rawsqlite.h (any failure ends the run): the
// database they build, and their timing.
#include "data/schema.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTextStream>

#include "rawsqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace raw {

// Indexes make a bulk load slow: the fixtures drop the tables' indexes, load, and create them
// again from the statements returned here.
inline QList<QByteArray> dropIndexes(sqlite3 *db, const char *tables)
{
    QList<QByteArray> names, sqls;
    sqlite3_stmt *st = prepare(db,
        QByteArray("select name, sql from sqlite_master where type='index' and sql is not null and tbl_name in (")
            + tables + ")");
    while (sqlite3_step(st) == SQLITE_ROW) {
        names << reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqls << reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    for (const QByteArray &n : names)
        exec(db, ("drop index \"" + n + "\"").constData());
    return sqls;
}

// Fills a new database in one transaction: the tables' indexes dropped for the load and made
// again after it, then analysed as a shop's database would be after use.
inline void load(const QByteArray &path, const char *tables, const std::function<void(sqlite3 *)> &fill)
{
    sqlite3 *db = open(path);
    exec(db, "pragma synchronous=off");
    exec(db, "begin");
    const QList<QByteArray> indexes = dropIndexes(db, tables);
    fill(db);
    for (const QByteArray &sql : indexes)
        exec(db, sql.constData());
    exec(db, "commit");
    exec(db, "analyze");
    exec(db, "pragma wal_checkpoint(truncate)");
    sqlite3_close(db);
}

using Steady = std::chrono::steady_clock;

inline double ms(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / double(v.size());
}

// CPU time of this process: what each side costs apart from waiting for the disk or the server.
inline double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// "yyyy-MM-dd HH:mm:ss" for second s of 2024 (366 days).
inline QByteArray timeOf2024(qint64 s)
{
    static const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    return start.addSecs(s).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}

// A new database file in the folder, made by the program's schema code and then filled by
// `build` on the raw API; says how long that took. The file's path.
inline QString makeDatabase(const QTemporaryDir &dir, const std::function<void(const QByteArray &)> &build,
    const QString &what, QTextStream &out)
{
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Database/data.mdb"));
    Schema::createFile(file);
    const auto t0 = Steady::now();
    build(QFile::encodeName(file));
    out << QStringLiteral("fixture: %1 in %2 s\n").arg(what).arg(ms(t0, Steady::now()) / 1000, 0, 'f', 1);
    out.flush();
    return file;
}

struct Run {
    double seconds;
    double cpu;
    long peakKb;
};

// Runs work in a child process, so its peak memory is its own; its wall time, CPU time and peak
// resident memory. A child that fails ends the run.
inline Run inChild(const std::function<void()> &work)
{
    const auto t0 = Steady::now();
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child failed: %d\n", status);
        std::exit(5);
    }
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return { wall, cpu, usage.ru_maxrss };
}

// The runs of a benchmark's two sides, the program ([0]) and its floor ([1]), for their medians.
struct Sides {
    std::vector<double> seconds[2];
    std::vector<double> cpu[2];
    long peakKb[2] = { 0, 0 };
    void add(const Run &program, const Run &floor)
    {
        const Run *runs[2] = { &program, &floor };
        for (int s = 0; s < 2; ++s) {
            seconds[s].push_back(runs[s]->seconds);
            cpu[s].push_back(runs[s]->cpu);
            peakKb[s] = std::max(peakKb[s], runs[s]->peakKb);
        }
    }
};

} // namespace raw
