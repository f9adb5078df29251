#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh database in a temporary folder, made by the same schema code as carwash-initdb.
// The folder becomes the working directory (the program looks for Database/data.mdb there)
// and the data module is opened on it.
//
// Under CARWASH_TEST_ENGINE=server the shop is a PostgreSQL database instead: the folder gets a
// Database/server.conf naming this process's database on the cluster of CARWASH_TEST_PG, which is
// emptied and made anew by the same schema code.
class TempDb {
public:
    TempDb();
    ~TempDb();
    QString dir() const { return dir_.path(); }
    QString file() const;

    // A second, independent connection to the same shop (another desk, the companion program).
    QString openSecondConnection(const QString &name) const;

private:
    QTemporaryDir dir_;
    QString oldCwd_;
};

// Do the tests run on the server engine?
bool testOnServer();
// The libpq connection string of this process's test database on the server.
QString testServerConninfo();
// Empties the test database on the server and creates every table anew.
void resetServerDatabase();
// Empties the test database on the server, leaving no table.
void emptyServerDatabase();
// Ends a server session from a connection of its own, as the server's shutdown does, and waits for
// it to go; whether it was ended.
bool endServerSession(int pid);

// Counts rows: count(tbl where condition).
int rowCount(const QString &table, const QString &where = {});
