#pragma once

#include <QSqlDatabase>
#include <QString>

struct pg_conn;

// One SQLite file for a single desk, or a PostgreSQL server that several desks share. The
// dialect and the transaction guard are the only places that ask which.
enum class Engine { File, Server };

namespace Engines {
Engine of(const QSqlDatabase &db);

// The server's libpq connection string when Database/server.conf lies beside the data file,
// else empty. Lines starting with # are comments; the rest is joined with spaces.
QString serverConf(const QString &dataFile);

// Opens the connection `name`, adding it or changing its driver when needed, to the shop whose
// data file is `dataFile`: the server named beside it, or the file itself. False when the server
// cannot be reached or the file is missing or unusable; never creates a file.
bool connect(const QString &name, const QString &dataFile);

// A connection of its own name for one job on the shop of `dataFile` (an export, a watch), so
// the job never closes another's; removed when the job ends.
class OwnConnection {
public:
    OwnConnection(const QString &name, const QString &dataFile);
    ~OwnConnection();
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;
    bool isOpen() const { return open_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
    bool open_ = false;
};

// How long a desk waits for another desk's lock on the server before it is told the database is
// busy, as the file engine's busy timeout.
inline constexpr int kServerLockTimeoutMs = 5000;

// Opens a QPSQL connection (already added) with the program's session settings.
bool openServer(QSqlDatabase &db, const QString &conninfo);

// libpq's connection under a server connection; nullptr on a file or while closed.
pg_conn *pgConnection(const QSqlDatabase &db);

// "host/database" of a libpq connection string, or of the server a connection was opened on: what
// the operator is told when the server cannot be reached. Never the password.
QString serverName(const QString &conninfo);
QString serverName(const QSqlDatabase &db);

// Has the server connection broken (the server or the network gone)? Never on a file.
bool lost(const QSqlDatabase &db);
// Does a failure with this SQLSTATE (empty when libpq made it up) mean the session is gone?
bool connectionLost(const QSqlDatabase &db, const QString &sqlState);

// The server process of the session a server connection was last opened with; 0 on a file.
int sessionOf(const QSqlDatabase &db);

// Opens the connection again as it was opened, in a new session with nothing kept from the old one.
// Throws ConnectionError when the server cannot be reached, DbError when the file cannot be opened.
void reopen(QSqlDatabase db);

// Throws what the operator is told when the shop of `dataFile` cannot be opened: the server named
// beside it, or the file.
[[noreturn]] void failToOpen(const QString &dataFile);
} // namespace Engines
