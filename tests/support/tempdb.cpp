/*
 * Builds each test's database on either a local file or, under CARWASH_TEST_ENGINE=server, a
 * per-process PostgreSQL database. On the server path a cached setup connection creates that
 * database once per process, and each TempDb then drops and recreates its public schema, writes
 * server.conf into the temporary folder, switches the working directory there and opens dm() on
 * it. The destructor closes dm() before restoring the old directory.
 */
#include "support/tempdb.h"

#include "data/dmcode.h"
#include "data/engine.h"
#include "data/files.h"
#include "data/schema.h"
#include "data/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

bool testOnServer() { return qgetenv("CARWASH_TEST_ENGINE") == "server"; }

namespace {
QString clusterConninfo()
{
    const QString base = QString::fromLocal8Bit(qgetenv("CARWASH_TEST_PG"));
    if (base.isEmpty())
        qFatal("CARWASH_TEST_ENGINE=server needs CARWASH_TEST_PG, the test cluster's connection string (./test.sh starts one)");
    return base;
}

// Named after the process id, e.g. t_4321, so test processes running at the same time on one
// cluster each get a database of their own.
QString databaseName() { return QStringLiteral("t_%1").arg(QCoreApplication::applicationPid()); }

// This process's own database on the cluster, made at its first use.
QSqlDatabase setupConnection()
{
    const QString name = QStringLiteral("carwash-test-setup");
    // Reused while open, so only the first call in a process drops and creates the database; later
    // calls go straight on to the schema reset.
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen())
        return QSqlDatabase::database(name, false);
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("carwash-test-admin"));
        if (!Engines::openServer(admin, clusterConninfo() + QStringLiteral(" dbname=postgres")))
            qFatal("cannot reach the test cluster: %s", qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        // Clears a leftover database from an earlier process that happened to have the same id.
        q.exec(QStringLiteral("drop database if exists ") + databaseName());
        if (!q.exec(QStringLiteral("create database ") + databaseName()))
            qFatal("cannot create the test database: %s", qPrintable(q.lastError().text()));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("carwash-test-admin"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!Engines::openServer(db, testServerConninfo()))
        qFatal("cannot open the test database: %s", qPrintable(db.lastError().text()));
    return db;
}
} // namespace

QString testServerConninfo() { return clusterConninfo() + QStringLiteral(" dbname=") + databaseName(); }

void emptyServerDatabase()
{
    QSqlDatabase db = setupConnection();
    // Cascade removes every object in the public schema, tables and their triggers included, so
    // the next test starts from nothing.
    Sql::exec(db, QStringLiteral("drop schema if exists public cascade"));
    Sql::exec(db, QStringLiteral("create schema public"));
}

void resetServerDatabase()
{
    emptyServerDatabase();
    Schema::createAll(setupConnection());
}

TempDb::TempDb()
{
    oldCwd_ = QDir::currentPath();
    if (testOnServer()) {
        // Whatever the data module still holds belongs to the database about to be dropped.
        dm().close();
        resetServerDatabase();
        const QString folder = QFileInfo(file()).absolutePath();
        makePrivateFolder(folder);
        QFile conf(QDir(folder).filePath(QStringLiteral("server.conf")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(testServerConninfo().toUtf8() + '\n') < 0)
            qFatal("cannot write server.conf");
    } else {
        Schema::createFile(file());
    }
    QDir::setCurrent(dir_.path());
    if (!dm().open(file()))
        qFatal("cannot open the test database");
    dm().setOperatorName(QString());
}

TempDb::~TempDb()
{
    dm().close();
    QDir::setCurrent(oldCwd_);
}

QString TempDb::file() const { return QDir(dir_.path()).filePath(QStringLiteral("Database/data.mdb")); }

QString TempDb::openSecondConnection(const QString &name) const
{
    if (!Engines::connect(name, file()))
        qFatal("cannot open a second connection");
    return name;
}

int rowCount(const QString &table, const QString &where)
{
    // The where text is pasted in as given; e.g. rowCount("hyda", "sycs > 0") runs select count(*)
    // from hyda where sycs > 0.
    return dm().scalar(QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where)).toInt();
}

// pg_terminate_backend with a 5000 ms timeout waits for the session to end and returns true only
// if it did; a failed open also gives false.
bool endServerSession(int pid)
{
    const QString name = QStringLiteral("end-session-admin");
    bool ended = false;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        ended = Engines::openServer(other, testServerConninfo())
            && Sql::scalar(other, QStringLiteral("select pg_terminate_backend(:pid, 5000)"), { { "pid", pid } })
                   .toBool();
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ended;
}
