#include "core/backup.h"

#include "core/backupmanifest.h"
#include "core/markedtempfile.h"
#include "data/dberror.h"
#include "data/locks.h"
#include "data/pqapi.h"
#include "data/engine.h"
#include "data/files.h"
#include "data/schema.h"
#include "data/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVersionNumber>

#include <optional>

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &what) { throw AppError(what); }

// One raw connection, closed when it goes out of scope.
class RawDb {
public:
    RawDb(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = h_ ? QString::fromUtf8(sqlite3_errmsg(h_)) : QStringLiteral("out of memory");
            sqlite3_close(h_);
            h_ = nullptr;
            fail(path + QStringLiteral(": ") + msg);
        }
        sqlite3_busy_timeout(h_, 5000);
    }
    ~RawDb() { close(); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    sqlite3 *get() const { return h_; }
    void close()
    {
        if (h_)
            sqlite3_close_v2(h_);
        h_ = nullptr;
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(h_)); }

    void exec(const char *sql)
    {
        if (sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromLatin1(sql) + QStringLiteral(": ") + error());
    }

    // First column of the first row as text, with one optional text parameter.
    QString scalar(const char *sql, const QString &param = QString())
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h_, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(QString::fromLatin1(sql) + QStringLiteral(": ") + error());
        if (!param.isNull()) {
            const QByteArray p = param.toUtf8();
            sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(st);
        QString out;
        if (rc == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(QString::fromLatin1(sql) + QStringLiteral(": ") + error());
        return out;
    }

private:
    sqlite3 *h_ = nullptr;
};

std::function<void(const char *)> &stepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}
void step(const char *name)
{
    if (stepHook())
        stepHook()(name);
}

// Every column of the program's tables, as a new database has them.
const QMap<QString, QStringList> &expectedColumns()
{
    static const QMap<QString, QStringList> columns = [] {
        QMap<QString, QStringList> out;
        const QString name = QStringLiteral("carwash-expected-schema");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open()) {
                for (const QString &sql : Schema::tableStatements())
                    Sql::exec(db, sql);
                for (const QString &table : Schema::tableNames()) {
                    QSqlQuery q
                        = Sql::exec(db, QStringLiteral("select name from pragma_table_info(:t)"), { { "t", table } });
                    while (q.next())
                        out[table] << q.value(0).toString();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }();
    return columns;
}

// Copies every page of from's main database into to's, in one read transaction on from.
void copyPages(RawDb &from, RawDb &to)
{
    sqlite3_backup *b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!b)
        fail(to.error());
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") + to.error() + QStringLiteral(" / ")
            + from.error());
}

// A whole, single-file copy of the database at source in a private temporary file beside target.
void copyToTemp(RawDb &source, MarkedTempFile &temp)
{
    RawDb out(temp.path(), SQLITE_OPEN_READWRITE);
    copyPages(source, out);
    // The copied header may still say WAL; a copy stands alone in one file.
    out.exec("pragma journal_mode=delete");
    out.close();
    MarkedTempFile::removeSideFiles(temp.path());
}

struct Copied {
    qint64 size = 0;
    QByteArray hash;
};

// A byte copy into a file readable by the owner only; the size and hash of what was copied.
Copied copyBytes(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(QStringLiteral("cannot copy ") + from);
    Blake2b hash;
    Copied copied;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            fail(QStringLiteral("cannot copy ") + from);
        hash.add(chunk);
        copied.size += chunk.size();
    }
    if (in.error() != QFileDevice::NoError || !out.flush())
        fail(QStringLiteral("cannot copy ") + from);
    copied.hash = hash.result();
    return copied;
}

[[noreturn]] void refuse(const QString &reason)
{
    throw Backup::Refused(QStringLiteral("恢复失败：") + reason + QStringLiteral("。"));
}

const QString kDamaged = QStringLiteral("，备份已损坏");

// The manifest beside a chosen copy; nothing when there is none.
std::optional<BackupManifest> manifestOf(const QString &copy)
{
    QFile f(BackupManifest::pathFor(copy));
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + f.fileName());
    const std::optional<BackupManifest> m = BackupManifest::parse(f.read(4096));
    if (!m)
        refuse(QStringLiteral("备份的校验信息无法读取") + kDamaged);
    return m;
}

void checkAgainst(const BackupManifest &manifest, const Copied &copied)
{
    if (copied.size != manifest.size)
        refuse(QStringLiteral("备份文件的大小与其校验信息不符") + kDamaged);
    if (copied.hash != manifest.hash)
        refuse(QStringLiteral("备份文件的内容与其校验信息不符") + kDamaged);
}

// A file written whole and flushed to the disk, readable by the owner only.
void writeSynced(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()
        || ::fsync(f.handle()) != 0)
        fail(QStringLiteral("cannot write ") + path);
}

// Puts a finished copy in place of target with its manifest. The old manifest goes first and the
// new one comes last, so a kill on the way leaves the copy without a manifest, never beside the
// manifest of another copy.
void putInPlace(MarkedTempFile &copy, const QString &target, const QString &database, bool isDatabaseFile)
{
    const QString manifestPath = BackupManifest::pathFor(target);
    MarkedTempFile manifest(manifestPath, database);
    writeSynced(manifest.path(), BackupManifest::of(copy.path()).toText());
    if (QFileInfo::exists(manifestPath) || QFileInfo(manifestPath).isSymLink()) {
        if (!QFile::remove(manifestPath))
            fail(QStringLiteral("cannot replace ") + manifestPath);
        MarkedTempFile::syncFolderOf(manifestPath);
    }
    step("old manifest gone");
    if (isDatabaseFile)
        copy.moveTo(target);
    else
        copy.replace(target);
    step("copy in place");
    manifest.replace(manifestPath);
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// The database header (its first 100 bytes) of a copy: a database in UTF-8 whose size is its
// page size times the page count it records; a copy cut short or grown is not whole.
void checkHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    const QByteArray h = f.read(100);
    const qint64 size = f.size();
    if (h.size() < 100 || !h.startsWith(QByteArray("SQLite format 3\0", 16)))
        refuse(QStringLiteral("所选文件不是本程序的备份"));
    const auto number = [&](int at, int bytes) {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | quint8(h[at + i]);
        return v;
    };
    const quint32 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    // The page count is good only when written together with the change counter.
    const bool countValid = number(24, 4) == number(92, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || !countValid || size != qint64(pageSize) * number(28, 4))
        refuse(QStringLiteral("备份文件的大小与其页数不符，备份不完整"));
    if (number(56, 4) != 1)
        refuse(QStringLiteral("备份文件的文字编码不是 UTF-8") + kDamaged);
}

// carwash_text(x): 1 for NULL or text in valid UTF-8; 0 for anything else.
void textFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    int ok = 0;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        ok = 1;
        break;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        ok = QByteArrayView(text, sqlite3_value_bytes(argv[0])).isValidUtf8();
        break;
    }
    default:
        break;
    }
    sqlite3_result_int(context, ok);
}

QString quoted(const QString &name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// A card's status is 正常 from the issue, 已补卡 from a reissue, or what the member editor took: its
// status box takes free typing, but not a status that is blank or longer than its 50 characters.
constexpr int kStatusLength = 50;
const QString &blanks()
{
    static const QString chars = [] {
        QString out;
        for (char16_t c = 1; c <= 0x20; ++c)
            out += QChar(c);
        return out + QChar(0x7f);
    }();
    return chars;
}
bool statusWritable(const QString &status) { return !trimText(status).isEmpty() && status.size() <= kStatusLength; }
const QString kBadStatus = QStringLiteral("的卡状态为空白或超过 50 个字符，不是程序能写入的状态");

// Refuses a copy holding a value that no operation writes: text that is not UTF-8, an amount that
// is not a whole count of ten-thousandths, a count or switch out of its range, a card status the
// editor would not take. One pass over each table, whatever its size.
void checkValues(RawDb &db)
{
    if (sqlite3_create_function(
            db.get(), "carwash_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, textFunction, nullptr, nullptr)
        != SQLITE_OK)
        fail(db.error());
    QMap<QString, QList<Schema::Column>> tables;
    for (const Schema::Column &c : Schema::columns())
        tables[c.table] << c;
    for (auto t = tables.cbegin(); t != tables.cend(); ++t) {
        // A table of the program's own that an older copy lacks is made at the next start.
        const QString present
            = u',' + db.scalar("select group_concat(lower(name), ',') from pragma_table_info(?1)", t.key()) + u',';
        QStringList cases;
        for (const Schema::Column &c : t.value()) {
            if (!present.contains(u',' + c.name.toLower() + u','))
                continue;
            const QString q = quoted(c.name);
            const QString tag = u'\'' + c.name + u'\'';
            if (c.type == QLatin1String("varchar") || c.type == QLatin1String("datetime"))
                cases << QStringLiteral("when not carwash_text(%1) then 'text:'||%2").arg(q, tag);
            if (t.key() == QLatin1String("hyda") && c.name == QLatin1String("zt"))
                cases << QStringLiteral("when %1 is not null and (trim(%1,?1)='' or length(%1)>%3) then 'status:'||%2")
                             .arg(q, tag)
                             .arg(kStatusLength);
            if (c.type == QLatin1String("money"))
                cases << QStringLiteral("when typeof(%1) not in ('integer','null') then 'money:'||%2").arg(q, tag);
            if (c.type == QLatin1String("int"))
                cases << QStringLiteral("when typeof(%1) not in ('integer','null') or %1 not between -2147483648 "
                                        "and 2147483647 then 'int:'||%2")
                             .arg(q, tag);
            if (c.type == QLatin1String("bit"))
                cases << QStringLiteral("when %1 is not null and (typeof(%1)<>'integer' or %1 not in (0,1)) "
                                        "then 'bit:'||%2")
                             .arg(q, tag);
        }
        if (cases.isEmpty())
            continue;
        const QByteArray sql = QStringLiteral("select at, bad from (select rowid as at, case %1 end as bad from %2) "
                                              "where bad is not null limit 1")
                                   .arg(cases.join(u' '), quoted(t.key()))
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql) + QStringLiteral(": ") + db.error());
        if (sql.contains("?1")) {
            const QByteArray chars = blanks().toUtf8();
            sqlite3_bind_text(st, 1, chars.constData(), int(chars.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(st);
        const qint64 row = sqlite3_column_int64(st, 0);
        const QString bad = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        if (rc == SQLITE_DONE)
            continue;
        if (rc != SQLITE_ROW)
            fail(QString::fromUtf8(sql) + QStringLiteral(": ") + db.error());
        const QString kind = bad.section(u':', 0, 0);
        const QString column = bad.section(u':', 1);
        const QString where = QStringLiteral("备份中 %1 表 id 为 %2 的行").arg(t.key()).arg(row);
        if (kind == QLatin1String("text"))
            refuse(where + QStringLiteral("的 %1 不是有效的 UTF-8 文字").arg(column) + kDamaged);
        if (kind == QLatin1String("status"))
            refuse(where + kBadStatus + kDamaged);
        if (kind == QLatin1String("money"))
            refuse(where + QStringLiteral("的金额 %1 超出程序能保存的范围").arg(column) + kDamaged);
        if (kind == QLatin1String("int"))
            refuse(where + QStringLiteral("的 %1 不是程序能保存的整数").arg(column) + kDamaged);
        refuse(where + QStringLiteral("的 %1 不是 0 或 1").arg(column) + kDamaged);
    }
}

// Checks a private copy of a file shop's backup every way but its manifest.
void checkCopy(RawDb &fresh)
{
    // The whole check: indexes against their tables too, so a card-number index that lost a card
    // never reaches the desk.
    if (fresh.scalar("pragma integrity_check") != QLatin1String("ok"))
        refuse(QStringLiteral("备份文件未通过完整性检查") + kDamaged);
    const QMap<QString, QStringList> &expected = expectedColumns();
    if (expected.isEmpty())
        fail(QStringLiteral("cannot read the program's own tables"));
    for (auto table = expected.cbegin(); table != expected.cend(); ++table) {
        if (fresh.scalar("select count(*) from sqlite_master where type='table' and name=?1", table.key()).toInt() != 1)
            refuse(QStringLiteral("所选文件缺少本程序的表 %1，不是本程序的备份").arg(table.key()));
        const QString columns = fresh.scalar("select group_concat(name, ',') from pragma_table_info(?1)", table.key());
        const QStringList present = columns.split(u',');
        for (const QString &column : table.value())
            if (!present.contains(column, Qt::CaseInsensitive))
                refuse(QStringLiteral("所选文件缺少本程序的列 %1.%2，不是本程序的备份").arg(table.key(), column));
    }
    checkValues(fresh);
}

// --- A shop on a server: PostgreSQL's own tools, run as programs of their own.

QString &toolsRoot()
{
    static QString root = QStringLiteral("/usr/lib/postgresql");
    return root;
}

// A tool that ran and failed; the text is the first line of its complaint.
class ToolFailed : public AppError {
public:
    using AppError::AppError;
};

QString requireTool(const QString &name)
{
    const QString path = Backup::serverTool(name);
    if (path.isEmpty())
        throw Backup::ToolError(QStringLiteral("未找到 %1，请安装 postgresql-client 软件包。").arg(name));
    return path;
}

struct ServerLogin {
    QString conninfo; // for --dbname
    QString password; // for the tool's environment; empty without one
};

// The shop's connection string for a tool. A password that server.conf holds after all goes to the
// tool's environment instead, where other users' process lists do not show it.
ServerLogin serverLogin(const QString &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = pq().conninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString text = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        pq().freemem(error);
        fail(QStringLiteral("server.conf: ") + text);
    }
    ServerLogin out;
    // The program's defaults come first, so the shop's own values win, as for its connections.
    QStringList parts = { QStringLiteral("connect_timeout=5"), QStringLiteral("application_name=carwash") };
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromUtf8(o->keyword);
        QString value = QString::fromUtf8(o->val);
        if (key == QLatin1String("password")) {
            out.password = value;
            continue;
        }
        value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        parts << key + QStringLiteral("='") + value + u'\'';
    }
    pq().conninfoFree(options);
    out.conninfo = parts.join(u' ');
    return out;
}

// The line of a tool's complaint that says what went wrong: the first error, else its first line.
QString complaint(const QByteArray &stderrBytes)
{
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(stderrBytes).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    for (const QString &line : lines)
        if (line.contains(QLatin1String("error"), Qt::CaseInsensitive) || line.contains(QStringLiteral("错误")))
            return line;
    return lines.value(0);
}

// Runs a tool to its end, with no input, and returns what it wrote to its standard output.
// `watch`, when given, is called every quarter second while the tool runs.
QByteArray runTool(const QString &program, const QStringList &arguments, const ServerLogin &login = {},
    const std::function<void()> &watch = {})
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!login.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), login.password);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1))
        throw ToolFailed(program + QStringLiteral(": ") + p.errorString());
    while (!p.waitForFinished(watch ? 250 : -1) && p.state() != QProcess::NotRunning)
        watch();
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString line = complaint(p.readAllStandardError());
        throw ToolFailed(
            line.isEmpty() ? QFileInfo(program).fileName() + QStringLiteral(" exit %1").arg(p.exitCode()) : line);
    }
    return out;
}

// A custom-format dump of the connected database into a private file beside target, put in its
// place with its manifest when whole.
void dumpTo(const QString &pgDump, const ServerLogin &login, const QString &database, const QString &target)
{
    MarkedTempFile temp(target, database);
    // A desk clearing data holds its tables briefly; a wait past that is reported, not endless.
    runTool(pgDump,
        { QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
            QStringLiteral("--lock-wait-timeout=5000"), QStringLiteral("--file=") + temp.path(),
            QStringLiteral("--dbname=") + login.conninfo },
        login);
    step("saved");
    putInPlace(temp, target, database, false);
}

// A custom-format archive holding every table of the program with its rows.
void checkDump(const QString &pgRestore, const QString &path)
{
    QString list;
    try {
        list = QString::fromUtf8(runTool(pgRestore, { QStringLiteral("--list"), path }));
    } catch (const ToolFailed &) {
        refuse(QStringLiteral("所选文件不是本程序的备份"));
    }
    static const QRegularExpression format(
        QStringLiteral("^;\\s+Format: CUSTOM$"), QRegularExpression::MultilineOption);
    if (!format.match(list).hasMatch())
        refuse(QStringLiteral("所选文件不是本程序的备份"));
    static const QRegularExpression entry(
        QStringLiteral("^\\d+; \\d+ \\d+ (TABLE DATA|TABLE) \\S+ (\\S+)"), QRegularExpression::MultilineOption);
    QSet<QString> tables;
    QSet<QString> rows;
    for (auto it = entry.globalMatch(list); it.hasNext();) {
        const auto m = it.next();
        (m.captured(1) == QLatin1String("TABLE") ? tables : rows).insert(m.captured(2));
    }
    for (const QString &table : Schema::tableNames())
        if (!tables.contains(table) || !rows.contains(table))
            refuse(QStringLiteral("所选文件缺少本程序的表 %1，不是本程序的备份").arg(table));
}

// One field of a COPY line in pg_dump's text format: nothing for \N, else its bytes unescaped.
std::optional<QByteArray> copyField(const QByteArray &field)
{
    if (field == "\\N")
        return std::nullopt;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const char e = field[++i];
        static const char plain[] = "btnvfr";
        static const char escaped[] = "\b\t\n\v\f\r";
        if (const char *at = std::strchr(plain, e); at && e) {
            out += escaped[at - plain];
        } else if (e >= '0' && e <= '7') {
            int v = e - '0';
            for (int k = 0; k < 2 && i + 1 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7'; ++k)
                v = v * 8 + (field[++i] - '0');
            out += char(v);
        } else if (e == 'x' && i + 1 < field.size() && std::isxdigit(uchar(field[i + 1]))) {
            int digits = 0;
            while (digits < 2 && i + 1 < field.size() && std::isxdigit(uchar(field[i + 1]))) {
                ++i;
                ++digits;
            }
            out += char(field.mid(i - digits + 1, digits).toInt(nullptr, 16));
        } else {
            out += e;
        }
    }
    return out;
}

// What is wrong with one value of a column of the given type ("money", "int"...), in the words of
// the refusal; empty when nothing is. The value is NULL when absent.
QString badValue(const QString &table, const QString &column, const QString &type, const std::optional<QByteArray> &v)
{
    if (!v)
        return {};
    bool ok = false;
    if (type == QLatin1String("varchar") || type == QLatin1String("datetime")) {
        if (!QByteArrayView(*v).isValidUtf8())
            return QStringLiteral("的 %1 不是有效的 UTF-8 文字").arg(column);
        if (table == QLatin1String("hyda") && column == QLatin1String("zt") && !statusWritable(QString::fromUtf8(*v)))
            return kBadStatus;
    } else if (type == QLatin1String("money")) {
        v->toLongLong(&ok);
        if (!ok)
            return QStringLiteral("的金额 %1 超出程序能保存的范围").arg(column);
    } else if (type == QLatin1String("int")) {
        v->toInt(&ok);
        if (!ok)
            return QStringLiteral("的 %1 不是程序能保存的整数").arg(column);
    } else if (type == QLatin1String("bit")) {
        if (*v != "0" && *v != "1")
            return QStringLiteral("的 %1 不是 0 或 1").arg(column);
    }
    return {};
}

// The same values as on a file, read in one pass from the rows of a dump as pg_restore writes
// them out: text in UTF-8, amounts and counts that are whole numbers in range, known card statuses.
// Reading them through also proves every row of the dump can be read.
void checkDumpValues(const QString &pgRestore, const QString &path)
{
    QHash<QString, QHash<QString, QString>> types;
    for (const Schema::Column &c : Schema::columns())
        types[c.table][c.name.toLower()] = c.type;

    QProcess p;
    p.setProgram(pgRestore);
    p.setArguments({ QStringLiteral("--data-only"), QStringLiteral("--file=-"), path });
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1))
        fail(pgRestore + QStringLiteral(": ") + p.errorString());

    static const QRegularExpression copyLine(QStringLiteral("^COPY (?:\\S+\\.)?(\\S+) \\((.*)\\) FROM stdin;$"));
    QString table; // null outside a table's rows
    QStringList names;
    QStringList columnTypes;
    int idAt = -1;
    QString failure;
    const auto take = [&](const QByteArray &line) {
        if (table.isNull()) {
            const auto m = copyLine.match(QString::fromUtf8(line));
            if (!m.hasMatch())
                return;
            table = m.captured(1);
            names.clear();
            columnTypes.clear();
            idAt = -1;
            for (QString name : m.captured(2).split(QStringLiteral(", "))) {
                if (name.startsWith(u'"'))
                    name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
                if (name == QLatin1String("id") || (idAt < 0 && name == QLatin1String("rowid")))
                    idAt = int(names.size());
                columnTypes << types.value(table).value(name.toLower());
                names << name;
            }
            return;
        }
        if (line == "\\.") {
            table = QString();
            return;
        }
        const QList<QByteArray> fields = line.split('\t');
        for (int i = 0; i < fields.size() && i < names.size(); ++i) {
            const QString bad = badValue(table, names[i], columnTypes[i], copyField(fields[i]));
            if (!bad.isEmpty()) {
                failure = QStringLiteral("备份中 %1 表 id 为 %2 的行")
                              .arg(table, idAt >= 0 ? QString::fromUtf8(fields.value(idAt)) : QStringLiteral("?"))
                    + bad + kDamaged;
                return;
            }
        }
    };

    QByteArray pending;
    while (failure.isEmpty()) {
        const bool more = p.waitForReadyRead(-1);
        pending += p.readAllStandardOutput();
        qsizetype from = 0;
        for (qsizetype nl; failure.isEmpty() && (nl = pending.indexOf('\n', from)) >= 0; from = nl + 1)
            take(pending.mid(from, nl - from));
        pending.remove(0, from);
        if (!more)
            break;
    }
    if (!failure.isEmpty()) {
        p.kill();
        p.waitForFinished(-1);
        refuse(failure);
    }
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        refuse(QStringLiteral("备份文件无法读取") + kDamaged);
}

bool sameAsOwnFile(const QString &database, const QString &target)
{
    for (const char *suffix : { "", "-wal", "-shm", "-journal" })
        if (sameFile(database + QLatin1String(suffix), target))
            return true;
    return false;
}

void saveFromServer(const QString &database, const QString &conninfo, const QString &target)
{
    // Neither over the data file (a shop's earlier data may still be in it) nor over server.conf.
    if (sameAsOwnFile(database, target)
        || sameFile(QFileInfo(database).absolutePath() + QStringLiteral("/server.conf"), target))
        fail(QStringLiteral("the backup cannot replace the shop's own files"));
    const QString pgDump = requireTool(QStringLiteral("pg_dump"));
    const ServerLogin login = serverLogin(conninfo);
    try {
        dumpTo(pgDump, login, database, QFileInfo(target).absoluteFilePath());
    } catch (const ToolFailed &e) {
        // An older pg_dump than the server, a refused login: the operator can act on the tool's words.
        throw Backup::ToolError(QStringLiteral("备份失败：") + e.text());
    }
}

// A desk in the middle of a transaction holds the tables a restore replaces. The dump sets
// lock_timeout to 0 for itself, so the restore would wait on it without end; instead it is
// cancelled once it has waited for a lock as long as a desk would, and fails as a whole.
class LockWatch {
public:
    LockWatch(const QString &database, const QString &application)
        : own_(QStringLiteral("carwash-restore-watch"), database)
        , application_(application)
        , watching_(own_.isOpen())
    {
    }
    void check()
    {
        if (!watching_)
            return;
        QSqlQuery q(own_.db());
        q.prepare(
            QStringLiteral("select pg_cancel_backend(l.pid) from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                           "where not l.granted and a.application_name = :app "
                           "and l.waitstart < now() - make_interval(secs => :secs)"));
        q.bindValue(QStringLiteral(":app"), application_);
        q.bindValue(QStringLiteral(":secs"), Engines::kServerLockTimeoutMs / 1000.0);
        // A server that cannot say (too old for waitstart, gone) is no longer watched.
        watching_ = q.exec();
    }

private:
    Engines::OwnConnection own_;
    QString application_;
    bool watching_;
};

bool restoreToServer(const QString &database, const QString &conninfo, const QString &source,
    const std::function<bool()> &confirmUnverified)
{
    if (!QFileInfo(source).isFile())
        refuse(QStringLiteral("所选文件不存在"));
    const QString pgRestore = requireTool(QStringLiteral("pg_restore"));
    const QString pgDump = requireTool(QStringLiteral("pg_dump"));
    const ServerLogin login = serverLogin(conninfo);
    const std::optional<BackupManifest> manifest = manifestOf(source);

    // A private copy, so the chosen file is only read and the file checked is the file restored.
    MarkedTempFile incoming(database, database);
    const Copied copied = copyBytes(source, incoming.path());
    if (manifest)
        checkAgainst(*manifest, copied);
    step("incoming");
    checkDump(pgRestore, incoming.path());
    checkDumpValues(pgRestore, incoming.path());
    if (!manifest && !(confirmUnverified && confirmUnverified()))
        return false;

    // The contents being replaced stay beside the data file, so a wrong choice can be undone.
    dumpTo(pgDump, login, database, database + QStringLiteral(".bak"));

    // One transaction: a failure leaves the database as it was. Objects belong to the login that
    // restores, whoever made the dump.
    const QString app = QStringLiteral("carwash-restore-%1").arg(QCoreApplication::applicationPid());
    LockWatch watch(database, app);
    runTool(pgRestore,
        { QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
            QStringLiteral("--no-owner"), QStringLiteral("--no-password"),
            QStringLiteral("--dbname=") + login.conninfo + QStringLiteral(" application_name='") + app + u'\'',
            incoming.path() },
        login, [&] { watch.check(); });
    // The other desks keep their settings between swipes: the restored ones replace them.
    const Engines::OwnConnection notice(QStringLiteral("restore-notice"), database);
    if (notice.isOpen())
        Lock::settingsChanged(notice.db());
    return true;
}

} // namespace

void Backup::setServerToolsRoot(const QString &folder) { toolsRoot() = folder; }

QString Backup::serverTool(const QString &name)
{
    // Debian's versioned tools first, the newest: the wrapper on PATH runs the version of a local
    // cluster, which may be older than the shop's server, and a pg_dump older than its server fails.
    const QDir root(toolsRoot());
    QVersionNumber newest;
    QString found;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        qsizetype end = 0;
        const QVersionNumber version = QVersionNumber::fromString(folder, &end);
        const QFileInfo tool(root.filePath(folder + QStringLiteral("/bin/") + name));
        if (!version.isNull() && end == folder.size() && version > newest && tool.isFile() && tool.isExecutable()) {
            newest = version;
            found = tool.absoluteFilePath();
        }
    }
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

void Backup::setStepHook(std::function<void(const char *)> hook) { stepHook() = std::move(hook); }

void Backup::removeLeftovers(const QString &databaseFolder) { MarkedTempFile::removeLeftovers(databaseFolder); }

void Backup::save(const QString &database, const QString &target)
{
    if (const QString conninfo = Engines::serverConf(database); !conninfo.isEmpty())
        return saveFromServer(database, conninfo, target);
    // Never over the database nor its side files: the log holds committed rows not yet in the file.
    if (sameAsOwnFile(database, target))
        fail(QStringLiteral("the backup cannot replace the database or its side files"));
    if (!QFileInfo(database).isFile())
        fail(QStringLiteral("no database at ") + database);
    RawDb source(database, SQLITE_OPEN_READWRITE);
    MarkedTempFile temp(QFileInfo(target).absoluteFilePath(), database);
    copyToTemp(source, temp);
    source.close();
    step("saved");
    putInPlace(temp, QFileInfo(target).absoluteFilePath(), database, true);
}

bool Backup::restore(const QString &database, const QString &source, const std::function<bool()> &confirmUnverified)
{
    if (const QString conninfo = Engines::serverConf(database); !conninfo.isEmpty())
        return restoreToServer(database, conninfo, source, confirmUnverified);
    if (!QFileInfo(source).isFile())
        refuse(QStringLiteral("所选文件不存在"));
    if (!QFileInfo(database).isFile())
        fail(QStringLiteral("no database at ") + database);
    const std::optional<BackupManifest> manifest = manifestOf(source);

    // Work on a private copy of the chosen file, so the chosen file is only read and the file
    // checked is the file restored. A copy made by hand may come with its -wal; a backup's
    // manifest vouches for the file alone.
    MarkedTempFile incoming(database, database);
    const Copied copied = copyBytes(source, incoming.path());
    if (manifest)
        checkAgainst(*manifest, copied);
    else if (QFileInfo::exists(source + QStringLiteral("-wal")))
        copyBytes(source + QStringLiteral("-wal"), incoming.path() + QStringLiteral("-wal"));
    step("incoming");
    checkHeader(incoming.path());
    std::optional<RawDb> fresh;
    try {
        fresh.emplace(incoming.path(), SQLITE_OPEN_READWRITE);
        fresh->exec("pragma journal_mode=delete");
        checkCopy(*fresh);
    } catch (const Backup::Refused &) {
        throw;
    } catch (const AppError &) {
        // The engine cannot read it through: a damaged page, a damaged log.
        refuse(QStringLiteral("备份文件无法读取") + kDamaged);
    }
    if (!manifest && !(confirmUnverified && confirmUnverified()))
        return false;

    RawDb live(database, SQLITE_OPEN_READWRITE);
    // Pages are copied as they are; a database in WAL mode takes only pages of its own size.
    const QString pageSize = live.scalar("pragma page_size");
    if (fresh->scalar("pragma page_size") != pageSize) {
        fresh->exec(QStringLiteral("pragma page_size=%1").arg(pageSize.toInt()).toLatin1().constData());
        fresh->exec("vacuum");
    }

    // The contents being replaced stay beside the database, so a wrong choice can be undone.
    {
        MarkedTempFile previous(database + QStringLiteral(".bak"), database);
        copyToTemp(live, previous);
        putInPlace(previous, database + QStringLiteral(".bak"), database, true);
    }

    // Written through SQLite in one transaction: the -wal and -shm files stay consistent and a
    // program that still has the file open sees the restored contents at its next read.
    copyPages(*fresh, live);
    sqlite3_wal_checkpoint_v2(live.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return true;
}
