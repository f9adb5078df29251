#include "data/sql.h"

#include "data/dberror.h"
#include "data/engine.h"
#include "data/schema.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>

namespace {
// Busy and locked (SQLite's codes, extended forms included; PostgreSQL's lock timeout,
// serialization failure and deadlock): the operator is told in Chinese that the database is busy
// rather than shown the engine's English text.
[[noreturn]] void fail(const QSqlDatabase &db, const QSqlError &error, const QString &sql)
{
    const QString native = error.nativeErrorCode();
    if (Engines::of(db) == Engine::Server) {
        if (native == QLatin1String("55P03") || native == QLatin1String("40001") || native == QLatin1String("40P01"))
            throw BusyError(sql);
        if (native.startsWith(QLatin1String("08")) || (native.isEmpty() && !db.isOpen()))
            throw DbError(QStringLiteral("与数据库服务器的连接中断，请检查网络后重试。"), sql);
        throw DbError(error.text(), sql);
    }
    bool ok = false;
    const int code = native.toInt(&ok);
    if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6))
        throw BusyError(sql);
    throw DbError(error.text(), sql);
}

// Open guards per connection, so an inner guard becomes a savepoint. Per thread, as connections
// are: a statement failing on the grid loader's thread asks here too.
QHash<QString, int> &depths()
{
    thread_local QHash<QString, int> d;
    return d;
}

// Statements that failed inside a server transaction, per connection. The server frees a prepared
// statement only outside an aborted transaction, so they are let go after the rollback.
QHash<QString, QList<QSqlQuery>> &failedInTransaction()
{
    thread_local QHash<QString, QList<QSqlQuery>> f;
    return f;
}

[[noreturn]] void failStatement(const QSqlDatabase &db, const QSqlQuery &q, const QString &sql)
{
    if (Engines::of(db) == Engine::Server && depths().value(db.connectionName()) > 0)
        failedInTransaction()[db.connectionName()].append(q);
    fail(db, q.lastError(), sql);
}

// The few words the engines spell differently in a statement the program runs; outside input
// is always bound, so a statement holds only the program's own text.
QString forEngine(const QSqlDatabase &db, const QString &sql)
{
    if (Engines::of(db) == Engine::File)
        return sql;
    // Per thread: the grid loader runs statements on a thread of its own.
    thread_local QHash<QString, QString> done;
    auto it = done.constFind(sql);
    if (it != done.cend())
        return *it;
    return done.insert(sql, Schema::runtimeDialect(sql, Engine::Server)).value();
}
} // namespace

QSqlQuery Sql::exec(const QSqlDatabase &db, const QString &text, const Params &params)
{
    const QString sql = forEngine(db, text);
    QSqlQuery q(db);
    // A forward-only read on a server streams its rows, and the next statement on the connection
    // throws away what is left; the file has no such limit, and the program reads one list while
    // it runs another statement. On a server the rows are therefore read whole.
    q.setForwardOnly(Engines::of(db) == Engine::File);
    // A server prepares only reads and writes of rows, never DDL or BEGIN; a statement without
    // parameters has nothing to prepare for, and goes in one round trip.
    if (params.isEmpty() && Engines::of(db) == Engine::Server) {
        if (!q.exec(sql))
            fail(db, q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        failStatement(db, q, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec())
        failStatement(db, q, sql);
    return q;
}

QVariant Sql::scalar(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    QSqlQuery q = exec(db, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

QVariant Sql::insert(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    // RETURNING on both engines: a server has no last row id of the connection to ask for.
    return scalar(db, sql + QStringLiteral(" returning id"), params);
}

namespace {
// What a server can keep prepared: reads and writes of rows (its lock included), not BEGIN or COMMIT.
bool rowStatement(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const QLatin1String word : { QLatin1String("select"), QLatin1String("insert"), QLatin1String("update"),
             QLatin1String("delete"), QLatin1String("with") })
        if (s.startsWith(word, Qt::CaseInsensitive) && (s.size() == word.size() || !s[word.size()].isLetterOrNumber()))
            return true;
    return false;
}

QHash<QString, QHash<QString, QSqlQuery>> &prepared()
{
    static QHash<QString, QHash<QString, QSqlQuery>> p;
    return p;
}
} // namespace

void Sql::run(
    const QSqlDatabase &db, const QString &text, const Params &params, const std::function<void(QSqlQuery &)> &read)
{
    const QString sql = forEngine(db, text);
    const bool server = Engines::of(db) == Engine::Server;
    QHash<QString, QSqlQuery> &kept = prepared()[db.connectionName()];
    auto it = kept.find(sql);
    // A connection of that name may have been removed and made anew since.
    if (it != kept.end() && it->driver() != db.driver()) {
        kept.erase(it);
        it = kept.end();
    }
    if (it == kept.end() && server && !rowStatement(sql)) {
        QSqlQuery q = exec(db, sql);
        if (read)
            read(q);
        return;
    }
    if (it == kept.end()) {
        QSqlQuery q(db);
        // A kept statement hands back a row or a few: a server's driver then takes them in one
        // result rather than copying its description into a result per row.
        q.setForwardOnly(!server);
        if (!q.prepare(sql))
            fail(db, q.lastError(), sql);
        it = kept.insert(sql, q);
    }
    QSqlQuery &q = *it;
    struct Finish {
        QSqlQuery &q;
        ~Finish() { q.finish(); }
    } finish { q };
    for (auto p = params.cbegin(); p != params.cend(); ++p)
        q.bindValue(u':' + p.key(), p.value());
    if (!q.exec())
        fail(db, q.lastError(), sql);
    if (read)
        read(q);
}

void Sql::forgetPrepared(const QString &connectionName) { prepared().remove(connectionName); }

QString Sql::ident(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {
constexpr int kBeginAttempts = 4;
} // namespace

Transaction::Transaction(const QSqlDatabase &db)
    : db_(db)
{
    int &depth = depths()[db_.connectionName()];
    if (depth == 0) {
        // The write lock is taken up front, so two desks never interleave a read and a write: on a
        // file, BEGIN IMMEDIATE; on a server, one transaction-scoped advisory lock that every
        // writing transaction of every desk takes first. Read committed then gives each statement
        // after it a view that includes every write committed before, so a read-then-update of a
        // card is as safe as on the file. Another desk's long write can outlast the wait; a few
        // short random pauses let the desks that met there fall out of step before the operator is told.
        const bool server = Engines::of(db_) == Engine::Server;
        for (int attempt = 1;; ++attempt) {
            try {
                if (server) {
                    Sql::run(db_, QStringLiteral("begin"));
                    try {
                        static const QString lock = QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kServerWriteLock);
                        Sql::run(db_, lock);
                    } catch (...) {
                        QSqlQuery(db_).exec(QStringLiteral("rollback"));
                        throw;
                    }
                } else {
                    Sql::run(db_, QStringLiteral("begin immediate"));
                }
                break;
            } catch (const BusyError &) {
                if (attempt >= kBeginAttempts)
                    throw;
                QThread::msleep(20 + QRandomGenerator::global()->bounded(180));
            }
        }
    } else {
        savepoint_ = QStringLiteral("sp%1").arg(depth);
        Sql::exec(db_, QStringLiteral("savepoint ") + savepoint_);
    }
    ++depth;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    --depths()[db_.connectionName()];
    QSqlQuery q(db_);
    if (savepoint_.isEmpty()) {
        q.exec(QStringLiteral("rollback"));
    } else {
        q.exec(QStringLiteral("rollback to ") + savepoint_);
        q.exec(QStringLiteral("release ") + savepoint_);
    }
    failedInTransaction().remove(db_.connectionName());
}

void Transaction::commit()
{
    if (done_)
        return;
    if (savepoint_.isEmpty())
        Sql::run(db_, QStringLiteral("commit"));
    else
        Sql::exec(db_, QStringLiteral("release ") + savepoint_);
    done_ = true;
    --depths()[db_.connectionName()];
}
