#pragma once

#include "data/sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The data module: the one database connection of the program, the logged-in operator
// and the routines several screens share.
class Tdm {
public:
    static Tdm &instance();

    // Opens the database file; false when it is missing or unusable. Never creates a file.
    bool open(const QString &path);
    void close();
    bool isOpen() const;
    // Connected to a shop's PostgreSQL server rather than its file.
    bool isServer() const;
    QString path() const { return path_; }

    // The connection, opened again when it is closed; throws DbError while the file stays unreachable.
    QSqlDatabase db();

    QSqlQuery exec(const QString &sql, const Params &params = {});
    QVariant scalar(const QString &sql, const Params &params = {});
    bool exists(const QString &sql, const Params &params = {});

    // The logged-in operator's name; empty before a login.
    const QString &operatorName() const { return operatorName_; }
    void setOperatorName(const QString &name) { operatorName_ = name; }

    // Does the logged-in operator hold the permission? Only the 23 names of rootk are accepted.
    bool HasRight(const QString &name);
    static const QStringList &permissionNames();

    // Connection options every connection of the program to a file uses (the companion program too).
    static bool openConnection(QSqlDatabase &db, const QString &path);

private:
    Tdm() = default;
    // Adds the program's own tables when the file lacks them; tried again at the next use when busy.
    void makeOwnTables(const QSqlDatabase &db);

    QString path_;
    QString operatorName_;
    bool ownTablesMade_ = false;
};

inline Tdm &dm() { return Tdm::instance(); }
