#include "core/backup.h"

#include "data/dberror.h"
#include "data/engine.h"
#include "data/files.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVersionNumber>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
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

const QString kLeftoverTag = QStringLiteral(".carwash-");

QString randomTag()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 8; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return tag;
}

// A new empty file (mode 0600) beside `beside`, removed again unless kept. Before the file is
// made, a marker naming it goes into the database's folder, so a copy left by a program that was
// killed half-way is found and removed at the next start.
class TempFile {
public:
    TempFile(const QString &beside, const QString &markers)
    {
        if (!makePrivateFolder(markers))
            fail(QStringLiteral("cannot create ") + markers);
        for (int attempt = 0; attempt < 16 && path_.isEmpty(); ++attempt) {
            const QString tag = randomTag();
            const QString path = beside + kLeftoverTag + tag;
            const QString marker = QDir(markers).filePath(tag + QStringLiteral(".copy"));
            if (!writeNew(marker, QFile::encodeName(path)))
                continue;
            const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) {
                QFile::remove(marker);
                if (errno == EEXIST)
                    continue;
                break;
            }
            ::close(fd);
            path_ = path;
            marker_ = marker;
        }
        if (path_.isEmpty())
            fail(QStringLiteral("cannot create a file beside ") + beside);
    }
    ~TempFile()
    {
        if (!kept_)
            removeWithSideFiles(path_);
        QFile::remove(marker_);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const QString &path() const { return path_; }

    // Puts the file in place of target atomically; target's stale side files go first, or
    // SQLite would replay an old -wal onto the new file.
    void moveTo(const QString &target)
    {
        removeSideFiles(target);
        replace(target);
    }
    // Puts the file in place of target atomically, as it is.
    void replace(const QString &target)
    {
        if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0)
            fail(QStringLiteral("cannot replace ") + target);
        kept_ = true;
    }

    static void removeSideFiles(const QString &db)
    {
        for (const char *suffix : { "-wal", "-shm", "-journal" })
            QFile::remove(db + QLatin1String(suffix));
    }
    static void removeWithSideFiles(const QString &db)
    {
        removeSideFiles(db);
        QFile::remove(db);
    }

private:
    // A file that did not exist before, owner-only, holding data.
    static bool writeNew(const QString &path, const QByteArray &data)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, data.constData(), size_t(data.size())) == ssize_t(data.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok)
            QFile::remove(path);
        return ok;
    }

    QString path_;
    QString marker_;
    bool kept_ = false;
};

QString markerFolder(const QString &database)
{
    return QFileInfo(database).absoluteDir().filePath(QStringLiteral(".unfinished"));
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
void copyToTemp(RawDb &source, TempFile &temp)
{
    RawDb out(temp.path(), SQLITE_OPEN_READWRITE);
    copyPages(source, out);
    // The copied header may still say WAL; a copy stands alone in one file.
    out.exec("pragma journal_mode=delete");
    out.close();
    TempFile::removeSideFiles(temp.path());
}

// A byte copy into a file readable by the owner only.
void copyBytes(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(QStringLiteral("cannot copy ") + from);
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            fail(QStringLiteral("cannot copy ") + from);
    if (in.error() != QFileDevice::NoError || !out.flush())
        fail(QStringLiteral("cannot copy ") + from);
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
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
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString text = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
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
    PQconninfoFree(options);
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
// place when whole.
void dumpTo(const QString &pgDump, const ServerLogin &login, const QString &database, const QString &target)
{
    TempFile temp(target, markerFolder(database));
    // A desk clearing data holds its tables briefly; a wait past that is reported, not endless.
    runTool(pgDump,
        { QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
            QStringLiteral("--lock-wait-timeout=5000"), QStringLiteral("--file=") + temp.path(),
            QStringLiteral("--dbname=") + login.conninfo },
        login);
    step("saved");
    temp.replace(target);
}

// A custom-format archive holding every table of the program with its rows.
void checkDump(const QString &pgRestore, const QString &path, const QString &source)
{
    const QString list = QString::fromUtf8(runTool(pgRestore, { QStringLiteral("--list"), path }));
    static const QRegularExpression format(
        QStringLiteral("^;\\s+Format: CUSTOM$"), QRegularExpression::MultilineOption);
    if (!format.match(list).hasMatch())
        fail(source + QStringLiteral(" is not a custom-format dump"));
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
            fail(source + QStringLiteral(" has no table ") + table);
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
        q.prepare(QStringLiteral("select pg_cancel_backend(l.pid) from pg_locks l join pg_stat_activity a on a.pid = l.pid "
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

void restoreToServer(const QString &database, const QString &conninfo, const QString &source)
{
    if (!QFileInfo(source).isFile())
        fail(QStringLiteral("no file at ") + source);
    const QString pgRestore = requireTool(QStringLiteral("pg_restore"));
    const QString pgDump = requireTool(QStringLiteral("pg_dump"));
    const ServerLogin login = serverLogin(conninfo);

    // A private copy, so the chosen file is only read and the file checked is the file restored.
    TempFile incoming(database, markerFolder(database));
    copyBytes(source, incoming.path());
    step("incoming");
    checkDump(pgRestore, incoming.path(), source);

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

void Backup::removeLeftovers(const QString &databaseFolder)
{
    const QDir markers(QDir(databaseFolder).filePath(QStringLiteral(".unfinished")));
    for (const QFileInfo &marker : markers.entryInfoList({ QStringLiteral("*.copy") }, QDir::Files | QDir::Hidden)) {
        QFile f(marker.absoluteFilePath());
        const QString path = f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.read(4096)) : QString();
        f.close();
        // Only a name this program makes is removed, whatever a marker says.
        const QString tag = marker.completeBaseName();
        if (!path.isEmpty() && path.endsWith(kLeftoverTag + tag))
            TempFile::removeWithSideFiles(path);
        QFile::remove(marker.absoluteFilePath());
    }
}

void Backup::save(const QString &database, const QString &target)
{
    if (const QString conninfo = Engines::serverConf(database); !conninfo.isEmpty())
        return saveFromServer(database, conninfo, target);
    // Never over the database nor its side files: the log holds committed rows not yet in the file.
    for (const char *suffix : { "", "-wal", "-shm", "-journal" })
        if (sameFile(database + QLatin1String(suffix), target))
            fail(QStringLiteral("the backup cannot replace the database or its side files"));
    if (!QFileInfo(database).isFile())
        fail(QStringLiteral("no database at ") + database);
    RawDb source(database, SQLITE_OPEN_READWRITE);
    TempFile temp(QFileInfo(target).absoluteFilePath(), markerFolder(database));
    copyToTemp(source, temp);
    source.close();
    step("saved");
    temp.moveTo(QFileInfo(target).absoluteFilePath());
}

void Backup::restore(const QString &database, const QString &source)
{
    if (const QString conninfo = Engines::serverConf(database); !conninfo.isEmpty())
        return restoreToServer(database, conninfo, source);
    if (!QFileInfo(source).isFile())
        fail(QStringLiteral("no file at ") + source);
    if (!QFileInfo(database).isFile())
        fail(QStringLiteral("no database at ") + database);

    // Work on a private copy of the chosen file (with its -wal, if it has one), so the chosen
    // file is only read; opening the copy as a single file also proves it is a database.
    TempFile incoming(database, markerFolder(database));
    copyBytes(source, incoming.path());
    if (QFileInfo::exists(source + QStringLiteral("-wal")))
        copyBytes(source + QStringLiteral("-wal"), incoming.path() + QStringLiteral("-wal"));
    step("incoming");
    RawDb fresh(incoming.path(), SQLITE_OPEN_READWRITE);
    fresh.exec("pragma journal_mode=delete");
    // The whole check: indexes against their tables too, so a card-number index that lost a card
    // never reaches the desk.
    if (fresh.scalar("pragma integrity_check") != QLatin1String("ok"))
        fail(source + QStringLiteral(" is damaged"));
    const QMap<QString, QStringList> &expected = expectedColumns();
    if (expected.isEmpty())
        fail(QStringLiteral("cannot read the program's own tables"));
    for (auto table = expected.cbegin(); table != expected.cend(); ++table) {
        if (fresh.scalar("select count(*) from sqlite_master where type='table' and name=?1", table.key()).toInt() != 1)
            fail(source + QStringLiteral(" has no table ") + table.key());
        const QString columns = fresh.scalar("select group_concat(name, ',') from pragma_table_info(?1)", table.key());
        const QStringList present = columns.split(u',');
        for (const QString &column : table.value())
            if (!present.contains(column, Qt::CaseInsensitive))
                fail(source + QStringLiteral(" has no column ") + table.key() + u'.' + column);
    }

    RawDb live(database, SQLITE_OPEN_READWRITE);
    // Pages are copied as they are; a database in WAL mode takes only pages of its own size.
    const QString pageSize = live.scalar("pragma page_size");
    if (fresh.scalar("pragma page_size") != pageSize) {
        fresh.exec(QStringLiteral("pragma page_size=%1").arg(pageSize.toInt()).toLatin1().constData());
        fresh.exec("vacuum");
    }

    // The contents being replaced stay beside the database, so a wrong choice can be undone.
    {
        TempFile previous(database + QStringLiteral(".bak"), markerFolder(database));
        copyToTemp(live, previous);
        previous.moveTo(database + QStringLiteral(".bak"));
    }

    // Written through SQLite in one transaction: the -wal and -shm files stay consistent and a
    // program that still has the file open sees the restored contents at its next read.
    copyPages(fresh, live);
    sqlite3_wal_checkpoint_v2(live.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}
