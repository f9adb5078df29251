#include "data/engine.h"

#include "data/dmcode.h"
#include "data/sql.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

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
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // A desk that waits longer than this for another desk's write is told the database is busy,
    // as on the file engine. Date-times are text, so the session's time zone changes nothing.
    if (!q.exec(QStringLiteral("set lock_timeout = %1").arg(kServerLockTimeoutMs)) || !q.exec(QStringLiteral("set client_min_messages = warning"))) {
        db.close();
        return false;
    }
    return true;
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
