// carwash-initdb DIR: creates DIR/Database/data.mdb with every table and the starting rows.
#include "data/dberror.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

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
    try {
        Schema::createFile(path);
    } catch (const AppError &e) {
        err << "创建数据库失败：" << e.text() << "\n";
        return 1;
    }
    QTextStream(stdout) << "已创建数据库：" << path << "\n";
    return 0;
}
