// carwash-initdb DIR: creates DIR/Database/data.mdb with every table and the starting rows.
// carwash-initdb --server CONNINFO [--from FILE] DIR: the same on a PostgreSQL database, named by
// DIR/Database/server.conf; --from moves a shop's data file across, checked before it is committed.
#include "data/dberror.h"
#include "data/engine.h"
#include "data/files.h"
#include "data/money.h"
#include "data/schema.h"
#include "data/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QTemporaryFile>
#include <QTextStream>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kRefused = 2; // nothing was written

// A request the tool turns down before it writes anything.
struct Refusal {
    QString text;
};

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The program's tables: the thirteen and its own.
QStringList shopTables()
{
    return Schema::tableNames()
        + QStringList { QStringLiteral("xtsz"), QStringLiteral("czrz"), QStringLiteral("hyxfcx"),
              QStringLiteral("hybk"), QStringLiteral("czbs"), QStringLiteral("skfs"), QStringLiteral("skjl") };
}

int fileShop(const QDir &dir)
{
    const QString path = QDir(dir.filePath(QStringLiteral("Database"))).filePath(QStringLiteral("data.mdb"));
    if (QFile::exists(path))
        throw Refusal { QStringLiteral("数据库文件已存在，未作改动：") + path };
    Schema::createFile(path);
    out() << "已创建数据库：" << path << "\n";
    return 0;
}

// ---- the connection string

QString quotedValue(const QString &value)
{
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

// The connection string as server.conf keeps it. The program puts its own options in front of it,
// which only the key=value form allows, so a URI is rewritten into that form.
QString checkedConninfo(const QString &given)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(given.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw Refusal { QStringLiteral("连接串无法识别：") + why };
    }
    bool password = false;
    QStringList pairs;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        if (qstrcmp(o->keyword, "password") == 0)
            password = true;
        pairs << QString::fromUtf8(o->keyword) + u'=' + quotedValue(QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    // server.conf is read by every desk and copied with the folder; the password stays in the
    // operating system user's own ~/.pgpass.
    if (password)
        throw Refusal { QStringLiteral(
            "连接串里不能写密码（password）。请把密码写进 ~/.pgpass（权限 0600），未作改动。") };
    const QString trimmed = given.trimmed();
    const bool uri
        = trimmed.startsWith(QLatin1String("postgresql://")) || trimmed.startsWith(QLatin1String("postgres://"));
    return uri ? pairs.join(u' ') : trimmed;
}

// ---- the data file being moved

// A shop's data file, read-only, every read in one snapshot: a desk still writing to it changes
// neither the copy nor the figures it is checked against.
class SourceFile {
public:
    explicit SourceFile(const QString &path)
        : path_(path)
    {
        if (!QFileInfo(path).isFile())
            throw AppError(QStringLiteral("找不到数据文件：") + path);
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail();
        sqlite3_busy_timeout(db_, 5000);
        if (sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
        scalar(QStringLiteral("select count(*) from sqlite_master"));
        for (const QString &t : { QStringLiteral("hyda"), QStringLiteral("userk"), QStringLiteral("rootk") })
            if (!has(t))
                throw AppError(QStringLiteral("不是会员卡数据文件（没有表 %1）：%2").arg(t, path));
    }
    ~SourceFile()
    {
        sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    [[noreturn]] void fail() const
    {
        throw AppError(QStringLiteral("读取数据文件失败：%1（%2）").arg(QString::fromUtf8(sqlite3_errmsg(db_)), path_));
    }

    struct Statement {
        sqlite3_stmt *s = nullptr;
        ~Statement() { sqlite3_finalize(s); }
    };
    std::unique_ptr<Statement> prepare(const QString &sql) const
    {
        auto st = std::make_unique<Statement>();
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st->s, nullptr) != SQLITE_OK)
            fail();
        return st;
    }
    // Read as text, so a sum is compared digit for digit.
    QString scalar(const QString &sql) const
    {
        auto st = prepare(sql);
        const int rc = sqlite3_step(st->s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail();
        return rc == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st->s, 0)))
                                : QString();
    }
    bool has(const QString &table) const
    {
        return !scalar(QStringLiteral("select 1 from sqlite_master where type='table' and name='%1'").arg(table))
                    .isEmpty();
    }
    QStringList columns(const QString &table) const
    {
        QStringList names;
        auto st = prepare(QStringLiteral("select name from pragma_table_info('%1') order by cid").arg(table));
        while (sqlite3_step(st->s) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st->s, 0)));
        return names;
    }

private:
    QString path_;
    sqlite3 *db_ = nullptr;
};

// ---- the copy

// The server refuses any other text; telling which row beats its message about a batch.
bool validUtf8(const unsigned char *s, int n)
{
    for (int i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        if ((c & 0xe0) == 0xc0) {
            len = 2;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            len = 3;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        static constexpr char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += len;
    }
    return true;
}

struct ServerColumn {
    QString name;
    bool integer = false;
    bool identity = false;
};

QList<ServerColumn> serverColumns(const QSqlDatabase &db, const QString &table)
{
    QList<ServerColumn> cols;
    QSqlQuery q = Sql::exec(db,
        QStringLiteral("select column_name, data_type, is_identity from information_schema.columns "
                       "where table_schema=current_schema() and table_name=:t order by ordinal_position"),
        { { "t", table } });
    while (q.next()) {
        const QString type = q.value(1).toString();
        cols.push_back({ q.value(0).toString(), type == QLatin1String("integer") || type == QLatin1String("bigint"),
            q.value(2).toString() == QLatin1String("YES") });
    }
    return cols;
}

PGconn *pgConnection(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The driver names the type by libpq's struct tag.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        throw AppError(QStringLiteral("数据库驱动不是 PostgreSQL 的。"));
    return *static_cast<PGconn *const *>(handle.data());
}

QString pgError(PGconn *conn) { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }

// Rows go across in multi-row inserts prepared once per table: a round trip and a plan per batch,
// not per row. Every value travels as the text the file holds, so texts arrive byte for byte.
class TableCopy {
public:
    TableCopy(PGconn *conn, const SourceFile &file, const QString &table, const QList<ServerColumn> &server)
        : conn_(conn)
        , file_(file)
        , table_(table)
    {
        // The file's hidden rowid orders rootk's rows; the server keeps it in a column.
        QStringList select { QStringLiteral("rowid") };
        for (const QString &name : file.columns(table)) {
            const auto it = std::find_if(server.cbegin(), server.cend(),
                [&](const ServerColumn &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
            if (it == server.cend())
                throw AppError(QStringLiteral("数据文件的表 %1 有一列 %2，程序的表没有，未作改动。").arg(table, name));
            select << Sql::ident(name);
            targets_ << *it;
        }
        const bool fileHasRowid = std::any_of(
            targets_.cbegin(), targets_.cend(), [](const ServerColumn &c) { return c.name == QLatin1String("rowid"); });
        for (const ServerColumn &c : server)
            if (c.name == QLatin1String("rowid") && !fileHasRowid) {
                rowidTarget_ = targets_.size();
                targets_ << c;
            }
        select_ = QStringLiteral("select %1 from %2 order by rowid").arg(select.join(u','), Sql::ident(table));
        batch_ = std::max<qsizetype>(1, std::min<qsizetype>(1000, 30000 / std::max<qsizetype>(1, targets_.size())));
    }

    // Copies every row; their number.
    qint64 run()
    {
        auto st = file_.prepare(select_);
        const qsizetype width = targets_.size();
        std::vector<std::string> text(width * batch_);
        std::vector<const char *> values(width * batch_);
        qsizetype rows = 0;
        qint64 total = 0;
        qint64 firstKey = 0;
        int rc = 0;
        while ((rc = sqlite3_step(st->s)) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(st->s, 0);
            if (rows == 0)
                firstKey = key;
            for (qsizetype c = 0; c < width; ++c) {
                const int source = c == rowidTarget_ ? 0 : int(c) + 1;
                const qsizetype slot = rows * width + c;
                values[slot] = value(st->s, source, targets_[c], key, text[slot]);
            }
            if (++rows == batch_) {
                send(values, rows, firstKey);
                total += rows;
                rows = 0;
            }
        }
        if (rc != SQLITE_DONE)
            file_.fail();
        if (rows > 0) {
            send(values, rows, firstKey);
            total += rows;
        }
        return total;
    }

private:
    const char *value(sqlite3_stmt *st, int column, const ServerColumn &target, qint64 key, std::string &buffer) const
    {
        const int type = sqlite3_column_type(st, column);
        if (type == SQLITE_NULL)
            return nullptr;
        const auto *bytes = static_cast<const unsigned char *>(
            type == SQLITE_BLOB ? sqlite3_column_blob(st, column) : sqlite3_column_text(st, column));
        const int n = sqlite3_column_bytes(st, column);
        if (target.integer && type != SQLITE_INTEGER)
            throw AppError(QStringLiteral("数据文件的表 %1 中编号 %2 的行：%3 列应是整数，文件里是“%4”，未作改动。")
                               .arg(table_)
                               .arg(key)
                               .arg(target.name, QString::fromUtf8(reinterpret_cast<const char *>(bytes), n).left(40)));
        if (!target.integer && !validUtf8(bytes, n))
            throw AppError(
                QStringLiteral("数据文件的表 %1 中编号 %2 的行：%3 列的文字不是有效的 UTF-8 或含有空字符，未作改动。")
                    .arg(table_)
                    .arg(key)
                    .arg(target.name));
        buffer.assign(reinterpret_cast<const char *>(bytes), size_t(n));
        return buffer.c_str();
    }

    void send(const std::vector<const char *> &values, qsizetype rows, qint64 firstKey)
    {
        const QByteArray name = prepared(rows);
        PGresult *res
            = PQexecPrepared(conn_, name.constData(), int(rows * targets_.size()), values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        const QString why = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
        if (!ok)
            throw AppError(QStringLiteral("复制表 %1 失败（编号 %2 起的 %3 行）：%4")
                               .arg(table_)
                               .arg(firstKey)
                               .arg(rows)
                               .arg(why.isEmpty() ? pgError(conn_) : why));
    }

    // The statement for a batch of that many rows, prepared at its first use.
    QByteArray prepared(qsizetype rows)
    {
        const QByteArray name = QStringLiteral("carwash_copy_%1_%2").arg(table_).arg(rows).toUtf8();
        if (preparedRows_.contains(rows))
            return name;
        QStringList cols;
        for (const ServerColumn &c : targets_)
            cols << Sql::ident(c.name);
        QStringList tuples;
        int p = 0;
        for (qsizetype r = 0; r < rows; ++r) {
            QStringList places;
            for (qsizetype c = 0; c < targets_.size(); ++c)
                places << QStringLiteral("$%1").arg(++p);
            tuples << u'(' + places.join(u',') + u')';
        }
        const QByteArray sql = QStringLiteral("insert into %1(%2) values %3")
                                   .arg(Sql::ident(table_), cols.join(u','), tuples.join(u','))
                                   .toUtf8();
        PGresult *res = PQprepare(conn_, name.constData(), sql.constData(), 0, nullptr);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
        if (!ok)
            throw AppError(QStringLiteral("复制表 %1 失败：%2").arg(table_, pgError(conn_)));
        preparedRows_ << rows;
        return name;
    }

    PGconn *conn_;
    const SourceFile &file_;
    QString table_;
    QList<ServerColumn> targets_;
    qsizetype rowidTarget_ = -1;
    QString select_;
    qsizetype batch_ = 1;
    QList<qsizetype> preparedRows_;
};

// One figure of the check: a row count, or the sum of a column of visits or money.
struct Figure {
    QString table;
    QString column; // empty for the row count
    bool money = false;
};

QList<Figure> figuresFor(const QStringList &tables, const SourceFile &file)
{
    static const QList<Figure> sums = {
        { "hyda", "sycs", false },
        { "hyda", "ye", true },
        { "hyda", "jf", true },
        { "hyxfjl", "kycs", false },
        { "hyxfjl", "xfje", true },
        { "hyxfjl", "jf", true },
        { "hyczjl", "kycs", false },
        { "hyczjl", "lsye", true },
        { "hyczjl", "czje", true },
        { "hyczjl", "ye", true },
        { "hyczjl", "scje", true },
    };
    QList<Figure> figures;
    for (const QString &t : tables) {
        figures.push_back({ t, QString(), false });
        const QStringList columns = file.columns(t);
        for (const Figure &f : sums)
            if (f.table == t && columns.contains(f.column, Qt::CaseInsensitive))
                figures.push_back(f);
    }
    return figures;
}

QString shown(const Figure &f, const QString &value)
{
    bool ok = false;
    const qint64 raw = value.toLongLong(&ok);
    return f.money && ok ? Money::fromRaw(raw).toPlainString() : value;
}

// Prints the figures of both sides; true when every one agrees.
bool compare(const QSqlDatabase &db, const SourceFile &file, const QStringList &tables)
{
    bool same = true;
    out() << "核对（数据文件 / 服务器）：\n";
    for (const Figure &f : figuresFor(tables, file)) {
        const QString what = f.column.isEmpty() ? QStringLiteral("count(*)")
                                                : QStringLiteral("coalesce(sum(%1),0)").arg(Sql::ident(f.column));
        const QString here = file.scalar(QStringLiteral("select %1 from %2").arg(what, Sql::ident(f.table)));
        const QString there
            = Sql::scalar(db, QStringLiteral("select (%1)::text from %2").arg(what, Sql::ident(f.table))).toString();
        const bool agree = here == there;
        same = same && agree;
        out() << "  " << f.table << " "
              << (f.column.isEmpty() ? QStringLiteral("行数") : f.column + QStringLiteral(" 合计")) << "："
              << shown(f, here) << " / " << shown(f, there) << (agree ? "  一致" : "  不一致") << "\n";
    }
    out().flush();
    return same;
}

// Moves the file's rows into the tables createAll has just made, inside the caller's transaction.
void copyShop(const QSqlDatabase &db, const SourceFile &file)
{
    QStringList tables;
    for (const QString &t : shopTables()) {
        if (file.has(t))
            tables << t;
        else
            out() << "数据文件里没有表 " << t << "，保持新建时的样子。\n";
    }
    PGconn *conn = pgConnection(db);
    const bool hasSequence = file.has(QStringLiteral("sqlite_sequence"));
    for (const QString &t : tables) {
        const QList<ServerColumn> columns = serverColumns(db, t);
        // The starting rows (administrator, rights, settings) come from the file instead.
        Sql::exec(db, QStringLiteral("delete from ") + Sql::ident(t));
        TableCopy copy(conn, file, t, columns);
        const qint64 rows = copy.run();
        out() << "已复制 " << t << "：" << rows << " 行\n";
        out().flush();
        // New rows continue where the file's would: after the highest id it ever gave, even one
        // since deleted, so a reversal's or the trail's link to a gone row never meets a new one.
        const qint64 given = hasSequence
            ? file.scalar(QStringLiteral("select seq from sqlite_sequence where name='%1'").arg(t)).toLongLong()
            : 0;
        for (const ServerColumn &c : columns)
            if (c.identity)
                Sql::exec(db,
                    QStringLiteral(
                        "select setval(pg_get_serial_sequence(:t, :c), greatest(coalesce(max(%1), 0), :given) + 1, "
                        "false) from %2")
                        .arg(Sql::ident(c.name), Sql::ident(t)),
                    { { "t", t }, { "c", c.name }, { "given", c.name == QLatin1String("id") ? given : 0 } });
    }
    if (!compare(db, file, tables))
        throw AppError(QStringLiteral("核对不一致，已撤销：服务器上未作改动。"));
}

int serverShop(const QString &given, const QString &from, const QDir &dir)
{
    const QString conninfo = checkedConninfo(given);
    const QString folder = dir.filePath(QStringLiteral("Database"));
    const QString confPath = QDir(folder).filePath(QStringLiteral("server.conf"));
    if (QFile::exists(confPath))
        throw Refusal { QStringLiteral("server.conf 已存在，未作改动：") + confPath };
    std::unique_ptr<SourceFile> file;
    if (!from.isEmpty())
        file = std::make_unique<SourceFile>(QFileInfo(from).absoluteFilePath());

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("initdb"));
    if (!Engines::openServer(db, conninfo))
        throw AppError(QStringLiteral("无法连接数据库服务器：") + db.lastError().text().trimmed());
    // Chinese texts need it; a database in another encoding would refuse or garble them.
    const QString encoding = Sql::scalar(db, QStringLiteral("show server_encoding")).toString();
    if (encoding != QLatin1String("UTF8"))
        throw Refusal {
            QStringLiteral("数据库的编码是 %1，须是 UTF8（createdb -E UTF8 -T template0），未作改动。").arg(encoding)
        };

    // A folder made here goes again when the work fails, so a failed run leaves nothing behind.
    struct MadeFolder {
        QString path;
        bool made = false;
        bool keep = false;
        ~MadeFolder()
        {
            if (made && !keep)
                QDir().rmdir(path);
        }
    } made { folder, !QFileInfo(folder).isDir() };
    QTemporaryFile conf(folder + QStringLiteral("/server.conf.XXXXXX"));
    {
        // The write lock first: two runs at once cannot both find the database empty.
        Transaction tx(db);
        QStringList present;
        for (const QString &t : shopTables())
            if (Schema::hasTable(db, t))
                present << t;
        if (!present.isEmpty())
            throw Refusal {
                QStringLiteral("服务器上的数据库已有本程序的表（%1），未作改动。").arg(present.join(u'、'))
            };
        // The file is made before the commit, so a shop is never left on the server without it.
        // QTemporaryFile makes it readable by its owner only.
        if (!makePrivateFolder(folder))
            throw AppError(QStringLiteral("无法创建目录：") + folder);
        if (!conf.open() || conf.write(conninfo.toUtf8() + '\n') < 0 || !conf.flush())
            throw AppError(QStringLiteral("无法写入：") + conf.fileName());
        Schema::createAll(db);
        if (file)
            copyShop(db, *file);
        tx.commit();
    }
    if (!conf.rename(confPath)) {
        throw AppError(QStringLiteral("数据库已在服务器上建好，但无法写入 %1：请把这一行写进去（权限 0600）：%2")
                           .arg(confPath, conninfo));
    }
    conf.setAutoRemove(false);
    made.keep = true;
    if (file) {
        // The planner's figures for the tables just filled, before the first desk asks.
        QSqlQuery(db).exec(QStringLiteral("analyze"));
    }
    out() << "已在服务器上创建数据库，连接写入：" << confPath << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString server;
    QString from;
    QStringList rest;
    bool usage = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if ((a == QLatin1String("--server") || a == QLatin1String("--from")) && i + 1 < args.size())
            (a == QLatin1String("--server") ? server : from) = args[++i];
        else if (a.startsWith(QLatin1String("--")))
            usage = true;
        else
            rest << a;
    }
    if (usage || rest.size() != 1 || (!from.isEmpty() && server.isEmpty())) {
        err << "用法：carwash-initdb 目录\n"
               "      carwash-initdb --server \"连接串\" [--from 原有的 data.mdb] 目录\n";
        return kFailed;
    }
    const QDir dir(rest.first());
    int code = kFailed;
    try {
        code = server.isEmpty() ? fileShop(dir) : serverShop(server, from, dir);
    } catch (const Refusal &r) {
        err << r.text << "\n";
        code = kRefused;
    } catch (const AppError &e) {
        err << (server.isEmpty() ? "创建数据库失败：" : "") << e.text() << "\n";
        code = kFailed;
    }
    if (QSqlDatabase::contains(QStringLiteral("initdb"))) {
        QSqlDatabase::database(QStringLiteral("initdb"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("initdb"));
    }
    return code;
}
