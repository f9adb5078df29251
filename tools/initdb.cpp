// carwash-initdb DIR: creates DIR/Database/data.mdb with every table and the starting rows.
#include "data/dberror.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTextStream>

#include <sys/stat.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "用法：carwash-initdb 目录\n";
        return 1;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString folder = dir.filePath(QStringLiteral("Database"));
    const QString path = QDir(folder).filePath(QStringLiteral("data.mdb"));
    if (QFile::exists(path)) {
        err << "数据库文件已存在，未作改动：" << path << "\n";
        return 2;
    }
    if (!QDir().mkpath(folder)) {
        err << "无法创建目录：" << folder << "\n";
        return 1;
    }
    // Owner only: the file holds operators and member data.
    const mode_t old = umask(077);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("initdb"));
        db.setDatabaseName(path);
        bool ok = db.open();
        if (ok) {
            try {
                Sql::exec(db, QStringLiteral("pragma journal_mode=wal"));
                Schema::createAll(db);
            } catch (const DbError &e) {
                err << "创建数据库失败：" << e.text() << "\n";
                ok = false;
            }
        }
        db.close();
        if (!ok) {
            QFile::remove(path);
            umask(old);
            return 1;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("initdb"));
    umask(old);
    QTextStream(stdout) << "已创建数据库：" << path << "\n";
    return 0;
}
