#pragma once
// The floor's side of the benchmarks: the raw SQLite C API with the program's connection settings.

#include <QByteArray>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace raw {

inline void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db, sql.constData());
    return st;
}

inline void exec(sqlite3 *db, const char *sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

inline void bindText(sqlite3_stmt *st, int i, const QByteArray &v)
{
    sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

inline sqlite3 *open(const QByteArray &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    exec(db, "pragma journal_mode=wal");
    exec(db, "pragma synchronous=full");
    exec(db, "pragma busy_timeout=5000");
    return db;
}

// Steps a statement to its end or `limit` rows, reading every column as the grid does; the rows read.
inline int stepRows(sqlite3_stmt *st, int limit = -1)
{
    int rows = 0;
    while ((limit < 0 || rows < limit) && sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
        ++rows;
    }
    return rows;
}

} // namespace raw
