#include "data/dmcode.h"

#include "data/dberror.h"
#include "data/engine.h"
#include "data/schema.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {
const QString kConnection = QStringLiteral("carwash");
}

Tdm &Tdm::instance()
{
    static Tdm dm;
    return dm;
}

namespace {
// SQLite's own wait sleeps up to 100 ms between looks, so a desk that keeps meeting other desks'
// short writes can miss the lock for seconds; short pauses with a little jitter share it fairly.
int shortPauses(void *, int count)
{
    thread_local std::chrono::steady_clock::time_point started;
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        started = now;
    if (now >= Sql::waitEnd(started))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + QRandomGenerator::global()->bounded(1500)));
    return 1;
}
} // namespace

bool Tdm::openConnection(QSqlDatabase &db, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // A file that is not a database fails at its first read.
    if (!q.exec(QStringLiteral("pragma journal_mode=wal")) || !q.exec(QStringLiteral("pragma synchronous=full"))
        || !q.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        db.close();
        return false;
    }
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3 *h = *static_cast<sqlite3 *const *>(handle.data()))
            sqlite3_busy_handler(h, shortPauses, nullptr);
    return true;
}

bool Tdm::open(const QString &path)
{
    close();
    path_ = path;
    if (!Engines::connect(kConnection, path))
        return false;
    QSqlDatabase db = QSqlDatabase::database(kConnection, false);
    // A shop's older file gets the trail's tables here; a file busy just now gets them at the
    // next use of the connection.
    ownTablesMade_ = false;
    makeOwnTables(db);
    return true;
}

void Tdm::makeOwnTables(const QSqlDatabase &db)
{
    try {
        Schema::addOwnTables(db);
        ownTablesMade_ = true;
    } catch (const AppError &) {
    }
}

void Tdm::close()
{
    Sql::forgetPrepared(kConnection);
    if (QSqlDatabase::contains(kConnection))
        QSqlDatabase::database(kConnection, false).close();
}

bool Tdm::isServer() const
{
    return QSqlDatabase::contains(kConnection) && Engines::of(QSqlDatabase::database(kConnection, false)) == Engine::Server;
}

bool Tdm::isOpen() const
{
    return QSqlDatabase::contains(kConnection) && QSqlDatabase::database(kConnection, false).isOpen();
}

QSqlDatabase Tdm::db()
{
    // A server connection that broke is made anew at the next use, unless a transaction was open
    // on it: that one's statements must fail rather than go on outside it. One look-up of the
    // connection: each costs a lock and a copy, and a swipe asks for it a few times.
    QSqlDatabase db = QSqlDatabase::database(kConnection, false);
    const bool open = db.isValid() && db.isOpen();
    const bool broken = open && Engines::lost(db) && !Transaction::openOn(db);
    if (!open || broken) {
        db = QSqlDatabase(); // not held while the connection is made anew
        if (path_.isEmpty() || !this->open(path_))
            Engines::failToOpen(path_);
        db = QSqlDatabase::database(kConnection, false);
    }
    if (!ownTablesMade_)
        makeOwnTables(db);
    return db;
}

QSqlQuery Tdm::exec(const QString &sql, const Params &params) { return Sql::exec(db(), sql, params); }
QVariant Tdm::scalar(const QString &sql, const Params &params) { return Sql::scalar(db(), sql, params); }
bool Tdm::exists(const QString &sql, const Params &params) { return exec(sql, params).next(); }

const QStringList &Tdm::permissionNames() { return Schema::permissionNames(); }

bool Tdm::HasRight(const QString &name)
{
    // The column name is joined into the statement, so only the fixed names may pass.
    QSqlQuery q = exec(QStringLiteral("select ") + Schema::permissionColumn(name)
            + QStringLiteral(" from rootk where username=:username order by rowid limit 1"),
        { { "username", operatorName_ } });
    return q.next() && q.value(0).toInt() != 0;
}
