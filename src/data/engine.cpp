#include "data/engine.h"

#include "data/dberror.h"
#include "data/pqapi.h"
#include "data/dmcode.h"
#include "data/sql.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>


namespace {
// The server process of each server connection's session, by connection name; per thread, as
// connections are.
QHash<QString, int> &sessions()
{
    thread_local QHash<QString, int> s;
    return s;
}

// Opens a server connection whose options are set, with the program's session settings.
bool openSession(QSqlDatabase &db)
{
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // A desk that waits longer than this for another desk's write is told the database is busy,
    // as on the file engine. Date-times are text, so the session's time zone changes nothing.
    if (!q.exec(QStringLiteral("set lock_timeout = %1").arg(Engines::kServerLockTimeoutMs))
        || !q.exec(QStringLiteral("set client_min_messages = warning"))) {
        db.close();
        return false;
    }
    PGconn *conn = Engines::pgConnection(db);
    sessions()[db.connectionName()] = conn ? pq().backendPID(conn) : 0;
    return true;
}
} // namespace

Engine Engines::of(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Server : Engine::File;
}

QString Engines::serverConf(const QString &dataFile)
{
    QFile file(QFileInfo(dataFile).absolutePath() + QStringLiteral("/server.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList parts;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            parts << line;
    }
    // A file that names nothing still means "the server": it must not fall back to a file silently.
    return parts.isEmpty() ? QStringLiteral(" ") : parts.join(u' ');
}

bool Engines::openServer(QSqlDatabase &db, const QString &conninfo)
{
    db.close();
    // The shop's own values come later in the string, so they win over these defaults.
    db.setConnectOptions(QStringLiteral("connect_timeout=5 application_name=carwash ") + conninfo.trimmed());
    // Sums of amounts come back as whole ten-thousandths, as on the file engine, never as doubles.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionInt64);
    return openSession(db);
}

pg_conn *Engines::pgConnection(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle's type by libpq's struct tag.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

QString Engines::serverName(const QString &conninfo)
{
    QString host;
    QString dbname;
    QString user;
    if (PQconninfoOption *options = pq().conninfoParse(conninfo.toUtf8().constData(), nullptr)) {
        for (const PQconninfoOption *o = options; o->keyword; ++o) {
            if (!o->val || !*o->val)
                continue;
            const QString value = QString::fromUtf8(o->val);
            if (qstrcmp(o->keyword, "host") == 0 || (qstrcmp(o->keyword, "hostaddr") == 0 && host.isEmpty()))
                host = value;
            else if (qstrcmp(o->keyword, "dbname") == 0)
                dbname = value;
            else if (qstrcmp(o->keyword, "user") == 0)
                user = value;
        }
        pq().conninfoFree(options);
    }
    // libpq's own defaults: the local server, a database named after the user.
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    if (dbname.isEmpty())
        dbname = user;
    return host + u'/' + dbname;
}

QString Engines::serverName(const QSqlDatabase &db) { return serverName(db.connectOptions()); }

bool Engines::lost(const QSqlDatabase &db)
{
    if (of(db) != Engine::Server)
        return false;
    const PGconn *conn = pgConnection(db);
    return !db.isOpen() || !conn || pq().status(conn) == CONNECTION_BAD;
}

bool Engines::connectionLost(const QSqlDatabase &db, const QString &sqlState)
{
    if (of(db) != Engine::Server)
        return false;
    // Class 08, and the server shutting down or starting (57P01-57P03): the session is gone.
    if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01")
        || sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03"))
        return true;
    // libpq's own failures carry no SQLSTATE: a broken connection among them.
    return sqlState.isEmpty() && lost(db);
}

int Engines::sessionOf(const QSqlDatabase &db) { return sessions().value(db.connectionName()); }

void Engines::reopen(QSqlDatabase db)
{
    const int old = sessionOf(db);
    Sql::forgetPrepared(db.connectionName());
    db.close();
    if (of(db) == Engine::Server) {
        if (!openSession(db))
            throw ConnectionError(serverName(db), QString());
        // The server may not have noticed yet that the old session's client is gone: it is ended
        // here and waited for, so whatever it was writing has committed or never will.
        // Still there after the wait, its write may yet commit: the desk hears that the database is
        // busy, not that nothing was recorded.
        if (old != 0) {
            const QVariant ended = Sql::scalar(db,
                QStringLiteral("select pg_terminate_backend(pid, 5000) from pg_stat_activity "
                               "where pid=:pid and usename=current_user and pid<>pg_backend_pid()"),
                { { QStringLiteral("pid"), old } });
            if (ended.isValid() && !ended.toBool())
                throw BusyError(QStringLiteral("pg_terminate_backend"));
        }
        return;
    }
    if (!Tdm::openConnection(db, db.databaseName()))
        throw DbError(QStringLiteral("无法打开数据库文件：") + db.databaseName(), QString());
}

void Engines::failToOpen(const QString &dataFile)
{
    const QString conninfo = serverConf(dataFile);
    if (!conninfo.isEmpty())
        throw ConnectionError(serverName(conninfo), QString());
    throw DbError(QStringLiteral("无法打开数据库文件：") + dataFile, QString());
}

bool Engines::connect(const QString &name, const QString &dataFile)
{
    const QString conninfo = serverConf(dataFile);
    const QString driver = conninfo.isEmpty() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).driverName() != driver) {
        Sql::forgetPrepared(name);
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db
        = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase::addDatabase(driver, name);
    if (conninfo.isEmpty())
        return Tdm::openConnection(db, dataFile);
    return openServer(db, conninfo);
}

Engines::OwnConnection::OwnConnection(const QString &name, const QString &dataFile)
    : name_(name)
    , open_(connect(name, dataFile))
{
}

Engines::OwnConnection::~OwnConnection()
{
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}
