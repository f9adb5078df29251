#include "support/tempdb.h"

#include "data/dmcode.h"
#include "data/schema.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTest>

TempDb::TempDb()
{
    oldCwd_ = QDir::currentPath();
    Schema::createFile(file());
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
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!Tdm::openConnection(db, file()))
        qFatal("cannot open a second connection");
    return name;
}

int rowCount(const QString &table, const QString &where)
{
    return dm().scalar(QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where)).toInt();
}
