#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>
#include <chrono>
#include <functional>

// Parameters by name, without the colon: {{"hykh", cardNo}}.
using Params = QVariantMap;

// The rows a kept statement hands back, read forward once.
class Rows {
public:
    virtual ~Rows() = default;
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0;
};

namespace Sql {
// Prepares, binds and runs one statement; throws DbError on failure.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const Params &params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const Params &params = {});
// Runs an insert into a table with an id column and returns the new row's id.
QVariant insert(const QSqlDatabase &db, const QString &sql, const Params &params = {});
// Runs a statement that is prepared once per connection and kept: for the few statements that
// run at every swipe. `read` sees the rows; the statement is finished before this returns, so
// nothing stays open on the connection. On a server the statement goes straight through libpq,
// prepared by the protocol and run with its values apart from its text, in one round trip.
void run(const QSqlDatabase &db, const QString &sql, const Params &params = {},
         const std::function<void(Rows &)> &read = {});
// On a server: has a notice on `channel` come to this session since the last look? Reads what
// the socket holds without waiting. False on a file.
bool notified(const QSqlDatabase &db, const char *channel);
// Drops the kept statements of a connection; before it closes.
void forgetPrepared(const QString &connectionName);
// Throws the failure of a statement in the operator's words: BusyError, the connection message,
// or a DbError whose first line says in Chinese what failed.
[[noreturn]] void fail(const QSqlDatabase &db, const QSqlError &error, const QString &sql);
// When a lock wait that began at `waitStarted` gives up: the connection's own wait (5 s), or
// sooner, the end of the write wait of the transaction being opened.
std::chrono::steady_clock::time_point waitEnd(std::chrono::steady_clock::time_point waitStarted);
// Quotes an identifier for SQLite.
QString ident(const QString &name);
} // namespace Sql

// Commits on commit(), rolls back otherwise. Nested guards become savepoints.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    // How long a writer waits for a lock (5 s unless a test shortens it).
    static void setWriteWait(std::chrono::milliseconds wait);
    // Is a guard open on the connection (in this thread)?
    static bool openOn(const QSqlDatabase &db);

private:
    QSqlDatabase db_;
    QString savepoint_;
    bool done_ = false;
};
