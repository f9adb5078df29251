#include "data/sql.h"

#include "data/dberror.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>

namespace {
// SQLite's busy and locked codes, extended forms included: the operator is told in Chinese
// that the database is busy rather than shown the engine's English text.
[[noreturn]] void fail(const QSqlError &error, const QString &sql)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6))
        throw BusyError(sql);
    throw DbError(error.text(), sql);
}
} // namespace

QSqlQuery Sql::exec(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec())
        fail(q.lastError(), sql);
    return q;
}

QVariant Sql::scalar(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    QSqlQuery q = exec(db, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

namespace {
QHash<QString, QHash<QString, QSqlQuery>> &prepared()
{
    static QHash<QString, QHash<QString, QSqlQuery>> p;
    return p;
}
} // namespace

void Sql::run(
    const QSqlDatabase &db, const QString &sql, const Params &params, const std::function<void(QSqlQuery &)> &read)
{
    QHash<QString, QSqlQuery> &kept = prepared()[db.connectionName()];
    auto it = kept.find(sql);
    // A connection of that name may have been removed and made anew since.
    if (it != kept.end() && it->driver() != db.driver()) {
        kept.erase(it);
        it = kept.end();
    }
    if (it == kept.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q.lastError(), sql);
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
        fail(q.lastError(), sql);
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

// Open guards per connection, so an inner guard becomes a savepoint.
QHash<QString, int> &depths()
{
    static QHash<QString, int> d;
    return d;
}
} // namespace

Transaction::Transaction(const QSqlDatabase &db)
    : db_(db)
{
    int &depth = depths()[db_.connectionName()];
    if (depth == 0) {
        // IMMEDIATE takes the write lock up front, so two desks never interleave a read and a write.
        // Another desk's long write can outlast the busy wait; a few short random pauses let the
        // desks that met there fall out of step before the operator is told.
        for (int attempt = 1;; ++attempt) {
            try {
                Sql::run(db_, QStringLiteral("begin immediate"));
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
