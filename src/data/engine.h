#pragma once

#include <QSqlDatabase>
#include <QString>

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
} // namespace Engines
