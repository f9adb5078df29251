#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh database in a temporary folder, made by the same schema code as carwash-initdb.
// The folder becomes the working directory (the program looks for Database/data.mdb there)
// and the data module is opened on it.
class TempDb {
public:
    TempDb();
    ~TempDb();
    QString dir() const { return dir_.path(); }
    QString file() const;

    // A second, independent connection to the same file (another desk, the companion program).
    QString openSecondConnection(const QString &name) const;

private:
    QTemporaryDir dir_;
    QString oldCwd_;
};

// Counts rows: count(tbl where condition).
int rowCount(const QString &table, const QString &where = {});
