/*
 * Drives backup (button btn_9) and restore (button btn_154) through the main window, both on a
 * file shop and, when testOnServer() holds, on a server shop. Before each test, init builds a
 * fresh fixture and a temporary output folder, seeds cards A001 and A002, and hooks the file
 * dialog so it records "open" or "save" in dialogs_ and returns chosen_. It also makes quitting a
 * no-op that is only recorded. A test sets chosen_, queues answers on a ScriptedPrompt and clicks.
 * It then checks the prompts shown, the quit request, the live rows through cards() and figures(),
 * and the files left in the output and Database folders. Backups are read back through a read-only
 * Inspect connection, or on a server by pg_restore into a scratch database.
 */
#include "app/mainwindow.h"
#include "core/backup.h"
#include "core/frontdesk.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/schema.h"
#include "data/sql.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include <sys/stat.h>

namespace {

// Card numbers in id order, so a comparison checks the order the rows were made in as well as
// which rows exist.
QStringList cards(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = Sql::exec(db, QStringLiteral("select hykh from hyda order by id"));
    while (q.next())
        out << q.value(QStringLiteral("hykh")).toString();
    return out;
}
// The same list read through the program's own connection.
QStringList cards() { return cards(dm().db()); }

// Opens a file as a plain database connection for inspection, closed with the object.
class Inspect {
public:
    // Opens the file read-only, so looking at a backup or a kept copy cannot change the bytes that
    // later checks compare. Every instance uses the connection name "inspect", so two must not be
    // alive at once.
    explicit Inspect(const QString &path)
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db_.setDatabaseName(path);
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ok_ = db_.open();
    }
    // The handle is emptied before removeDatabase, because Qt warns and cuts off queries when a
    // connection is removed while a QSqlDatabase still refers to it.
    ~Inspect()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    }
    bool ok() const { return ok_; }
    const QSqlDatabase &db() const { return db_; }

private:
    QSqlDatabase db_;
    bool ok_ = false;
};

// Only the permission bits are kept (mask 0777). A stat failure gives -1, so a missing file never
// compares equal to 0600.
int mode(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Bytes 18 and 19 of a database header: 1 for a single-file database, 2 for WAL.
QByteArray headerVersions(const QString &path)
{
    // An unreadable or too short file gives fewer than two bytes, which never equals an expected
    // pair.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(20).mid(18, 2);
}

// An unreadable file gives an empty array, which callers can compare like any other content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cards a backup holds: read from the file itself, or, for a server's dump, from a scratch
// database on the test cluster that pg_restore fills.
QStringList cardsInBackup(const QString &path)
{
    // "<unreadable>" differs from every card list, so a backup that cannot be read fails the
    // comparison instead of looking empty.
    if (!testOnServer()) {
        Inspect in(path);
        if (!in.ok())
            return { QStringLiteral("<unreadable>") };
        return cards(in.db());
    }
    // The scratch name carries the process id, so test runs sharing one cluster use separate
    // databases; it is dropped first in case an earlier run left it behind.
    const QString scratch = QStringLiteral("t_%1_inspect").arg(QCoreApplication::applicationPid());
    const QString scratchConninfo = testServerConninfo() + QStringLiteral(" dbname=") + scratch;
    QStringList out { QStringLiteral("<unreadable>") };
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("inspect-admin"));
        if (Engines::openServer(admin, testServerConninfo())) {
            Sql::exec(admin, QStringLiteral("drop database if exists ") + scratch);
            Sql::exec(admin, QStringLiteral("create database ") + scratch);
            QProcess restore;
            // --exit-on-error makes a restore that stops part-way fail as a whole, and --no-owner
            // skips setting ownership, so the dump does not need its roles on the test cluster.
            restore.start(Backup::serverTool(QStringLiteral("pg_restore")),
                { QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                    QStringLiteral("--dbname=") + scratchConninfo, path });
            // Waits with no time limit. Anything but a normal exit with code 0 leaves the
            // "<unreadable>" result and logs pg_restore's stderr.
            if (restore.waitForFinished(-1) && restore.exitStatus() == QProcess::NormalExit
                && restore.exitCode() == 0) {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("inspect"));
                if (Engines::openServer(db, scratchConninfo))
                    out = cards(db);
                db.close();
            } else {
                qWarning("%s", restore.readAllStandardError().constData());
            }
            // Reached only after the block holding the scratch connection's handle has closed, so
            // the handle is gone when the connection is removed.
            QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
            // Dropped only after the scratch connection is closed, since PostgreSQL refuses to
            // drop a database that has connections open.
            Sql::exec(admin, QStringLiteral("drop database ") + scratch);
        }
        admin.close();
    }
    // Outside the block, so the admin handle no longer exists when its connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("inspect-admin"));
    return out;
}

// Counts and sums of the rows a restore must bring back exactly.
QStringList figures()
{
    // Each query's rows are flattened into one '|'-joined string. The queries cover counts and
    // sums of cards, spending and top-ups, every card status in order, the vehicle types, users
    // and the settings row. A whole list compares equal only when all of them match.
    QStringList out;
    for (const char *sql : {
             "select count(*),sum(sycs),sum(ye),sum(jf) from hyda",
             "select coalesce(zt,'-') from hyda order by id",
             "select count(*),sum(xfje),sum(jf),sum(kycs) from hyxfjl",
             "select count(*),sum(czje),sum(scje),sum(kycs) from hyczjl",
             "select count(*),min(cx),max(cx) from cxda",
             "select count(*),min(username) from userk",
             "select jfl,xfmsg from xtcs",
         }) {
        // coalesce in the status query shows a null status as '-'. Without it, a null would turn
        // into the same empty string as a blank status.
        QSqlQuery q = dm().exec(QString::fromLatin1(sql));
        QStringList cells;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
        out << cells.join(u'|');
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY and QCOMPARE return only from this helper; the failure is still recorded, but the
    // calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// What b2sum prints for a file: its BLAKE2b-512 in hex.
QString b2sum(const QString &path)
{
    // The first space-separated field of b2sum's output is kept. If the tool is missing or runs
    // past 30 s the result is empty, so it cannot match a manifest line.
    QProcess p;
    p.start(QStringLiteral("b2sum"), { path });
    p.waitForFinished(30000);
    return QString::fromLatin1(p.readAllStandardOutput()).section(u' ', 0, 0);
}

// Runs statements on a copy of a file shop, as another tool would.
void editCopy(const QString &path, const QString &sql)
{
    {
        // The scoped block destroys the handle before removeDatabase, as Qt needs.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        d.setDatabaseName(path);
        QVERIFY(d.open());
        Sql::exec(d, sql);
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
}

// A dump of the test database written by pg_dump itself, uncompressed so its rows can be edited.
void plainDump(const QString &path)
{
    QProcess p;
    // Custom format with --compress=0 leaves row text in the file as plain bytes, so a test can
    // find a marker value and overwrite it.
    p.start(Backup::serverTool(QStringLiteral("pg_dump")),
        { QStringLiteral("--format=custom"), QStringLiteral("--compress=0"), QStringLiteral("--file=") + path,
            QStringLiteral("--dbname=") + testServerConninfo() });
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

// A shell script standing in for a tool, executable by the owner.
bool writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    // Creates the version/bin folders the tool root needs. The permissions are exactly owner read,
    // write and execute (0700), so the shell can run the script.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly)
        && f.write("#!/bin/sh\n" + body) > 0
        && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A PATH without the tools, put back when the object goes.
class NoToolsOnPath {
public:
    // Saves PATH and then empties it, so a tool cannot be found there either. The destructor puts
    // PATH back even when a check returns from the test early.
    NoToolsOnPath()
        : path_(qgetenv("PATH"))
    {
        qputenv("PATH", "");
    }
    ~NoToolsOnPath() { qputenv("PATH", path_); }

private:
    QByteArray path_;
};

} // namespace

class TestBackupRestore : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;
    // Folder for the files the dialog hook hands out; it is deleted in cleanup, after the fixture.
    std::unique_ptr<QTemporaryDir> out_;
    // Kinds of file dialogs opened, in order; an empty list shows that no dialog appeared.
    QStringList dialogs_;
    // The path the dialog hook returns. Empty, as init leaves it, stands for a cancelled dialog.
    QString chosen_;

    MainWindow &main() { return *screens().mainWindow; }
    QString outFile(const QString &name) const { return out_->filePath(name); }

    // Runs a handler as its button does, on the window as once the login is on screen.
    void click(const char *button)
    {
        main().buildContents();
        auto *b = main().findChild<QAbstractButton *>(QString::fromLatin1(button));
        QVERIFY(b);
        b->click();
    }

    // Needs the success message. A successful backup also asks the program to quit (see
    // backupWhileAnotherConnectionWrites), so the quit request and the dialog list are reset, and
    // the caller's later checks see only its own actions.
    void makeBackup(const QString &path)
    {
        chosen_ = path;
        ScriptedPrompt prompt;
        click("btn_9");
        QCOMPARE(prompt.texts(), QStringList { "备份成功！" });
        resetQuitRequest();
        dialogs_.clear();
    }

private slots:
    // Runs before every test function and every data row, so each starts with the same two cards.
    // The quit hook does nothing, so quitting never ends the test process; quitRequested() still
    // records the request.
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        out_ = std::make_unique<QTemporaryDir>();
        dm().setOperatorName(QStringLiteral("管理员"));
        seedCard({ .hykh = QStringLiteral("A001"), .xm = QStringLiteral("张三"), .sycs = 5 });
        seedCard({ .hykh = QStringLiteral("A002"), .xm = QStringLiteral("李四"), .sycs = 3 });
        dialogs_.clear();
        chosen_.clear();
        fx_->onFileDialog([this](FileChooser::Mode m, const QString &) {
            dialogs_ << (m == FileChooser::Mode::Open ? QStringLiteral("open") : QStringLiteral("save"));
            return chosen_;
        });
        setQuitHook([](int) {});
        resetQuitRequest();
    }
    // Puts back the tool root that the server-tool tests move and the real clock, then destroys
    // the fixture before the output folder.
    void cleanup()
    {
        Backup::setServerToolsRoot(QStringLiteral("/usr/lib/postgresql"));
        Clock::set({});
        fx_.reset();
        out_.reset();
    }

    // The writer holds an open write transaction with an uncommitted row; on a file, "begin
    // immediate" takes the write lock at once. The backup must still succeed and hold only the
    // committed cards. The fixed clock makes the manifest's time line predictable.
    void backupWhileAnotherConnectionWrites()
    {
        Clock::set([] { return QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)); });
        const QString writer = fx_->db().openSecondConnection(QStringLiteral("writer"));
        {
            QSqlDatabase w = QSqlDatabase::database(writer);
            Sql::exec(w, testOnServer() ? QStringLiteral("begin") : QStringLiteral("begin immediate"));
            // Kept raw: the seeding helper writes only through the program's own connection.
            Sql::exec(w, QStringLiteral("insert into hyda(hykh) values('UNCOMMITTED')"));

            chosen_ = outFile(QStringLiteral("copy.bak"));
            ScriptedPrompt prompt;
            click("btn_9");
            QCOMPARE(prompt.shown(), (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Warn, "备份成功！" } }));
            QCOMPARE(dialogs_, QStringList { "save" });
            QVERIFY(quitRequested());
            Sql::exec(w, QStringLiteral("rollback"));
            w.close();
        }
        QSqlDatabase::removeDatabase(writer);

        const QString copy = outFile(QStringLiteral("copy.bak"));
        QCOMPARE(mode(copy), 0600);
        // Exactly the backup and its manifest: no temporary or side file is left in the folder.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files), (QStringList { "copy.bak", "copy.bak.manifest" }));
        QCOMPARE(cardsInBackup(copy), (QStringList { "A001", "A002" }));
        // The manifest beside it: the program's version, the time, the size and what b2sum prints.
        QCOMPARE(mode(copy + QStringLiteral(".manifest")), 0600);
        const QStringList manifest = QString::fromUtf8(bytesOf(copy + QStringLiteral(".manifest"))).split(u'\n');
        QCOMPARE(manifest.size(), 6);
        QCOMPARE(manifest.mid(0, 4),
            (QStringList { "carwash backup manifest", "version=1.0", "time=2025-03-04 05:06:07",
                QStringLiteral("size=%1").arg(QFileInfo(copy).size()) }));
        // The checksum line must match b2sum run on the finished file, so the manifest describes
        // the bytes actually written.
        QCOMPARE(manifest[4], QStringLiteral("blake2b=") + b2sum(copy));
        if (testOnServer())
            return;
        // On a server the backup is a dump, so the checks from here on apply only to a file shop.
        QCOMPARE(headerVersions(copy), QByteArray("\x01\x01", 2)); // stands alone, not WAL
        QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")));
        Inspect in(copy);
        QVERIFY(in.ok());
        QCOMPARE(cards(in.db()), (QStringList { "A001", "A002" }));
        // quick_check and the count of the program's 13 tables show the copy is a whole database,
        // readable without any side file.
        QCOMPARE(Sql::scalar(in.db(), QStringLiteral("pragma quick_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(Sql::scalar(in.db(),
                     QStringLiteral("select count(*) from sqlite_master where type='table' and name "
                                    "in ('cxda','hyda','hyxfjl','hyczjl','userk','rootk','xtcs',"
                                    "'hyklx','fwxm','cxfwxmjg','yydj','yyxd','dxfsjl')"))
                     .toInt(),
            13);
    }

    // The target already holds bytes that are not a database; the backup must replace them instead
    // of failing on them.
    void backupReplacesAnExistingFile()
    {
        const QString target = outFile(QStringLiteral("old.bak"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older file that is not a database");
        f.close();
        makeBackup(target);
        QCOMPARE(cardsInBackup(target), (QStringList { "A001", "A002" }));
    }

    // Through the real save dialog: an existing file is chosen without being asked about.
    void saveDialogReplacesWithoutAsking()
    {
        // Clearing the hook lets the real QFileDialog open. The zero-delay timer fires inside the
        // dialog's own modal loop.
        FileChooser::setHook({});
        const QString target = outFile(QStringLiteral("old.bak"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older file");
        f.close();
        bool dialogSeen = false;
        QStringList asked;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialogSeen = true;
            // A box about the existing file would open inside accept(); it is noted and declined.
            QTimer::singleShot(0, this, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    asked << box->text();
                    box->reject();
                }
            });
            dialog->selectFile(target);
            static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
            // If accept() did not close the dialog, it is rejected so that click() returns.
            if (dialog->isVisible())
                dialog->reject();
        });
        ScriptedPrompt prompt;
        click("btn_9");
        QVERIFY(dialogSeen);
        QCOMPARE(asked, QStringList());
        QCOMPARE(prompt.texts(), QStringList { "备份成功！" });
        QCOMPARE(cardsInBackup(target), (QStringList { "A001", "A002" }));
    }

    // A target starting with 'D' names a file of the shop and is resolved against the current
    // folder. The empty target stands for a cancelled dialog, which shows no prompt at all.
    void backupCancelledOrFailing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("dialog cancelled") << "" << QStringList();
        QTest::newRow("folder missing") << "/nonexistent-folder/x.bak" << QStringList { "备份过程发现异常！" };
        QTest::newRow("onto the database itself") << "Database/data.mdb" << QStringList { "备份过程发现异常！" };
        // Its write-ahead log holds committed rows not yet in the file.
        QTest::newRow("onto the database's log") << "Database/data.mdb-wal" << QStringList { "备份过程发现异常！" };
        QTest::newRow("onto the database's index") << "Database/data.mdb-shm" << QStringList { "备份过程发现异常！" };
        // It names the server; a dump over it would cut the shop off.
        if (testOnServer())
            QTest::newRow("onto the server's settings")
                << "Database/server.conf" << QStringList { "备份过程发现异常！" };
    }

    void backupCancelledOrFailing()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, texts);
        // Absolute targets such as the missing folder are used exactly as given.
        chosen_ = target.startsWith(u'D') ? QDir::current().filePath(target) : target;
        // A row committed to the log only, as the companion program may leave it.
        if (!testOnServer())
            dm().exec(QStringLiteral("pragma wal_autocheckpoint=0"));
        seedCard({ .hykh = QStringLiteral("A003") });
        ScriptedPrompt prompt;
        click("btn_9");
        QCOMPARE(prompt.texts(), texts);
        for (const auto &s : prompt.shown())
            QCOMPARE(s.kind, Prompt::Kind::Warn);
        QVERIFY(!quitRequested());
        QVERIFY(dm().isOpen());
        QCOMPARE(cards(), (QStringList { "A001", "A002", "A003" }));
        // No data.mdb.* file, such as a kept .bak, may be left after a backup that failed or was
        // cancelled.
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            QStringList());
        // The next start still finds the row.
        dm().close();
        QVERIFY(dm().open(fx_->db().file()));
        QCOMPARE(cards(), (QStringList { "A001", "A002", "A003" }));
    }

    void withoutTheRightNoDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("right");
        QTest::newRow("backup") << "btn_9"
                                << "备份数据";
        QTest::newRow("restore") << "btn_154"
                                 << "恢复数据";
    }

    // Each row takes away exactly one right, so the refusal must come from that right. It must
    // come before any dialog, with no quit request and no file written.
    void withoutTheRightNoDialog()
    {
        QFETCH(QString, button);
        QFETCH(QString, right);
        // 李四 holds every right but the one asked for.
        dm().exec(QStringLiteral("insert into rootk(username) values('李四')"));
        // Sql::ident quotes each right's column name, since the rights are column names such as
        // 充值.
        for (const QString &r : Tdm::permissionNames())
            if (r != right)
                dm().exec(
                    QStringLiteral("update rootk set ") + Sql::ident(r) + QStringLiteral("=1 where username='李四'"));
        dm().setOperatorName(QStringLiteral("李四"));
        chosen_ = outFile(QStringLiteral("x.bak"));
        ScriptedPrompt prompt;
        click(button.toLatin1().constData());
        QCOMPARE(prompt.shown(), (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Warn, "对不起您没有此操作权限！" } }));
        QVERIFY(dialogs_.isEmpty());
        QVERIFY(!quitRequested());
        QVERIFY(!QFile::exists(chosen_));
    }

    // Answering no to the confirmation must end the click there, with no dialog, no quit request
    // and the connection still open.
    void restoreDeclinedDoesNothing()
    {
        ScriptedPrompt prompt;
        prompt.answer(false);
        click("btn_154");
        QCOMPARE(prompt.shown(), (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Ask, "确定要进行恢复操作吗？" } }));
        QVERIFY(dialogs_.isEmpty());
        QVERIFY(!quitRequested());
        QVERIFY(dm().isOpen());
    }

    // chosen_ is empty, so the open dialog counts as cancelled. The program still asks to quit,
    // yet the cards stay unchanged.
    void restoreDialogCancelledEndsTheProgram()
    {
        ScriptedPrompt prompt;
        prompt.answer(true);
        click("btn_154");
        QCOMPARE(prompt.texts(), QStringList { "确定要进行恢复操作吗？" });
        QCOMPARE(dialogs_, QStringList { "open" });
        QVERIFY(quitRequested());
        QCOMPARE(cards(), (QStringList { "A001", "A002" }));
    }

    void restoreRefusesWhatIsNotABackup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("text file") << "text"
                                   << "恢复失败：所选文件不是本程序的备份。";
        QTest::newRow("empty file") << "empty"
                                    << "恢复失败：所选文件不是本程序的备份。";
        QTest::newRow("database missing a table") << "missing table"
                                                  << "恢复失败：所选文件缺少本程序的表 dxfsjl，不是本程序的备份。";
        QTest::newRow("file not there") << "absent"
                                        << "恢复失败：所选文件不存在。";
        // A shop that moved to a server still has its file engine's backups.
        if (testOnServer())
            QTest::newRow("backup of a file shop") << "file backup"
                                                   << "恢复失败：所选文件不是本程序的备份。";
    }

    // Prepares the chosen file for each kind: an empty file is opened and closed with nothing
    // written, and "absent" creates nothing. A003 is added afterwards, so the check can see that
    // the live rows were left alone.
    void restoreRefusesWhatIsNotABackup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        const QString source = outFile(QStringLiteral("chosen"));
        // On a server the table is renamed around the backup, so the dump lacks it, and the live
        // database keeps it.
        if (kind == QLatin1String("missing table") && testOnServer()) {
            dm().exec(QStringLiteral("alter table dxfsjl rename to dxfsjl_old"));
            makeBackup(source);
            dm().exec(QStringLiteral("alter table dxfsjl_old rename to dxfsjl"));
        } else if (kind == QLatin1String("file backup")) {
            Schema::createFile(source);
        } else if (kind == QLatin1String("missing table")) {
            makeBackup(source);
            // The file copy loses the table after the backup. Its manifest is removed too, so the
            // table check, not the checksum, gives the refusal.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            d.setDatabaseName(source);
            QVERIFY(d.open());
            Sql::exec(d, QStringLiteral("drop table dxfsjl"));
            d.close();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("damage"));
            // Changed by hand, as its manifest would tell.
            QVERIFY(QFile::remove(source + QStringLiteral(".manifest")));
        } else if (kind != QLatin1String("absent")) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text"))
                f.write("hykh,xm\nA009,王五\n");
            f.close();
        }
        seedCard({ .hykh = QStringLiteral("A003") });

        chosen_ = source;
        ScriptedPrompt prompt;
        prompt.answer(true);
        click("btn_154");
        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> {
                { Prompt::Kind::Ask, "确定要进行恢复操作吗？" }, { Prompt::Kind::Warn, told } }));
        QVERIFY(!quitRequested());
        // Nothing changed, nothing left behind, and the connection opens again by itself.
        QCOMPARE(cards(), (QStringList { "A001", "A002", "A003" }));
        // The table is still there, so a refused restore dropped nothing.
        QVERIFY(Schema::hasTable(dm().db(), QStringLiteral("dxfsjl")));
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            QStringList());
    }

    // how picks the source: 0 is a backup made by the program, 1 a hand copy of the live file, and
    // 2 a hand copy with its -wal beside it.
    void restoreBringsBackTheBackup_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QStringList>("restored");
        QTest::newRow("file written by backup") << 0 << QStringList { "A001", "A002" };
        // Copies made by hand are still marked for WAL in their header.
        QTest::newRow("file copied by hand") << 1 << QStringList { "A001", "A002" };
        QTest::newRow("file and its -wal copied by hand") << 2 << QStringList { "A001", "A002", "A005" };
    }

    void restoreBringsBackTheBackup()
    {
        if (testOnServer())
            QSKIP("the database file's header, side files and copies made by hand belong to the file engine");
        QFETCH(int, how);
        QFETCH(QStringList, restored);
        const QString source = outFile(QStringLiteral("saved.bak"));
        if (how == 0) {
            makeBackup(source);
        } else {
            // The truncating checkpoint moves every committed row into the main file and empties
            // the -wal, so the copy taken next starts clean.
            dm().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
            if (how == 2) {
                // A005 is committed into the -wal only. That -wal is copied, then A005 is deleted
                // and the main file copied, so the card exists only in the copied -wal. Restoring
                // A005 therefore proves the side file beside the chosen copy is read.
                seedCard({ .hykh = QStringLiteral("A005") });
                QVERIFY(QFile::copy(fx_->db().file() + QStringLiteral("-wal"), source + QStringLiteral("-wal")));
                dm().exec(QStringLiteral("delete from hyda where hykh='A005'"));
            }
            QVERIFY(QFile::copy(fx_->db().file(), source));
            QCOMPARE(headerVersions(source), QByteArray("\x02\x02", 2));
        }
        // The folder listing and bytes are noted here, so the end of the test can show that the
        // restore only read the chosen file.
        const QStringList chosenFiles = QDir(out_->path()).entryList(QDir::Files);
        QFile chosenFile(source);
        QVERIFY(chosenFile.open(QIODevice::ReadOnly));
        const QByteArray chosenBytes = chosenFile.readAll();
        chosenFile.close();
        // The live file is set to owner read and write, so the later 0600 check shows that the
        // restore kept that mode.
        QVERIFY(QFile::setPermissions(fx_->db().file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // After these changes the live database holds A002 and A003; that is what the kept .bak
        // must hold.
        seedCard({ .hykh = QStringLiteral("A003") });
        dm().exec(QStringLiteral("delete from hyda where hykh='A001'"));

        chosen_ = source;
        ScriptedPrompt prompt;
        prompt.answer(true);
        // A copy made by hand has no manifest: the operator vouches for it.
        if (how != 0)
            prompt.answer(true);
        click("btn_154");
        QList<ScriptedPrompt::Shown> shown { { Prompt::Kind::Ask, "确定要进行恢复操作吗？" } };
        if (how != 0)
            shown << ScriptedPrompt::Shown { Prompt::Kind::Ask, "此备份没有校验信息，无法确认其完整，仍要恢复吗？" };
        shown << ScriptedPrompt::Shown { Prompt::Kind::Warn, "恢复数据成功，请重启软件！" };
        QCOMPARE(prompt.shown(), shown);
        QCOMPARE(dialogs_, QStringList { "open" });
        QVERIFY(quitRequested());

        // The database stays the same file: in WAL mode, owner only, with owner-only side files.
        QCOMPARE(headerVersions(fx_->db().file()), QByteArray("\x02\x02", 2));
        QCOMPARE(mode(fx_->db().file()), 0600);
        for (const char *side : { "-wal", "-shm" })
            if (QFile::exists(fx_->db().file() + QLatin1String(side)))
                QCOMPARE(mode(fx_->db().file() + QLatin1String(side)), 0600);

        // The next start sees the backup's rows.
        dm().close();
        QVERIFY(dm().open(fx_->db().file()));
        QCOMPARE(cards(), restored);
        QCOMPARE(Sql::scalar(dm().db(), QStringLiteral("pragma quick_check")).toString(), QStringLiteral("ok"));
        // What was replaced stays beside it, owner only.
        const QString kept = fx_->db().file() + QStringLiteral(".bak");
        // The replaced contents are kept beside the database as data.mdb.bak, owner only, with a
        // manifest of their own.
        QCOMPARE(mode(kept), 0600);
        {
            Inspect in(kept);
            QVERIFY(in.ok());
            QCOMPARE(cards(in.db()), (QStringList { "A002", "A003" }));
        }
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            (QStringList { "data.mdb.bak", "data.mdb.bak.manifest" }));
        // The chosen file is only read.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files), chosenFiles);
        QVERIFY(chosenFile.open(QIODevice::ReadOnly));
        QVERIFY(chosenFile.readAll() == chosenBytes);
    }

    void restoreReachesAnotherOpenConnection()
    {
        const QString source = outFile(QStringLiteral("saved.bak"));
        makeBackup(source);
        seedCard({ .hykh = QStringLiteral("A003") });
        // The companion program keeps its own connection open throughout.
        const QString other = fx_->db().openSecondConnection(QStringLiteral("companion"));
        {
            QSqlDatabase o = QSqlDatabase::database(other);
            QCOMPARE(cards(o).size(), 3);
            chosen_ = source;
            ScriptedPrompt prompt;
            prompt.answer(true);
            click("btn_154");
            QCOMPARE(prompt.texts().last(), QStringLiteral("恢复数据成功，请重启软件！"));
            QCOMPARE(cards(o), (QStringList { "A001", "A002" }));
            o.close();
        }
        QSqlDatabase::removeDatabase(other);
    }

    // Every row comes back with its figures; the replaced contents, kept beside, undo the restore.
    void restoreBringsBackEveryRowAndSum()
    {
        // Sets values in every column figures() sums, including statuses a reissue and the member
        // editor write, so the comparison after the restore covers each of them.
        dm().exec(QStringLiteral("insert into cxda(cx) values('轿车'),('越野车')"));
        dm().exec(QStringLiteral("update hyda set ye=1234500,jf=70000 where hykh='A001'"));
        // Statuses a reissue and the member editor write, typed ones included.
        dm().exec(QStringLiteral("update hyda set zt='已补卡' where hykh='A001'"));
        dm().exec(QStringLiteral("update hyda set zt=' 冻结' where hykh='A002'"));
        dm().exec(QStringLiteral("insert into hyczjl(hykh,czje,scje,kycs) values('A001',1000000,50000,10),"
                                 "('A002',300000,0,3)"));
        dm().exec(QStringLiteral("insert into hyxfjl(hykh,xfje,jf,kycs) values('A001',250000,25000,4)"));
        const QStringList saved = figures();
        const QString source = outFile(QStringLiteral("saved.bak"));
        makeBackup(source);
        const QByteArray sourceBytes = bytesOf(source);

        // Changes every table figures() reads, and checks that the figures really moved, so the
        // comparisons after the restore mean something.
        seedCard({ .hykh = QStringLiteral("A003"), .sycs = 9, .ye = 990000 });
        dm().exec(QStringLiteral("delete from hyda where hykh='A001'"));
        dm().exec(QStringLiteral("update hyda set sycs=sycs-1,ye=1 where hykh='A002'"));
        dm().exec(QStringLiteral("insert into hyczjl(hykh,czje,kycs) values('A003',990000,9)"));
        dm().exec(QStringLiteral("delete from hyxfjl"));
        dm().exec(QStringLiteral("delete from cxda where cx='轿车'"));
        dm().exec(QStringLiteral("update xtcs set jfl=30000,xfmsg='改过'"));
        const QStringList changed = figures();
        QVERIFY(changed != saved);

        // QCOMPARE inside the lambda returns only from the lambda, so each call is followed by a
        // check of currentTestFailed().
        const auto restore = [&](const QString &file) {
            chosen_ = file;
            ScriptedPrompt prompt;
            prompt.answer(true);
            click("btn_154");
            QCOMPARE(prompt.texts(), (QStringList { "确定要进行恢复操作吗？", "恢复数据成功，请重启软件！" }));
            resetQuitRequest();
        };
        restore(source);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(figures(), saved);
        QCOMPARE(cards(), (QStringList { "A001", "A002" }));
        // New rows number on from the restored ones, as they did when the backup was made.
        qint64 next = 0;
        QCOMPARE(refusalOf([&] { next = seedCard({ .hykh = QStringLiteral("A004") }); }), QString());
        QCOMPARE(next, qint64(3));
        dm().exec(QStringLiteral("delete from hyda where hykh='A004'"));
        // The chosen file is only read.
        QVERIFY(bytesOf(source) == sourceBytes);
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files), (QStringList { "saved.bak", "saved.bak.manifest" }));

        const QString kept = fx_->db().file() + QStringLiteral(".bak");
        QCOMPARE(mode(kept), 0600);
        // The replaced contents come with their own manifest, so restoring them asks nothing more.
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            (QStringList { "data.mdb.bak", "data.mdb.bak.manifest" }));
        // Restoring the kept copy must bring back exactly the changed figures, with no extra
        // question, which shows the kept copy is whole and its manifest matches.
        restore(kept);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(figures(), changed);
    }

    // A backup of a database made before the card types' kinds, the cards' expiry, the reminders and
    // the payments restores; the next opening adds what it lacks, its cards plain visit cards.
    void backupOfAnOlderDatabaseRestores()
    {
        // Drops the tables and columns that an older database lacks, then backs it up. Reopening
        // the live file brings it up to date again.
        for (const char *sql : { "drop table txjl", "drop table skjl", "drop table skfs",
                 "alter table hyklx drop column lb", "alter table hyklx drop column yxys",
                 "alter table hyklx drop column mrxc", "alter table hyda drop column yxq",
                 "alter table hyda drop column sr", "alter table hyxfjl drop column qx" })
            dm().exec(QString::fromLatin1(sql));
        dm().exec(QStringLiteral("update hyda set sycs=4,zt='正常' where hykh='A001'"));
        const QString source = outFile(QStringLiteral("older.bak"));
        makeBackup(source);
        dm().close();
        QVERIFY(dm().open(fx_->db().file())); // this file itself is brought up to date
        // These values exist only in the live, updated database; the restore must replace them
        // with the backup's.
        dm().exec(QStringLiteral("update hyda set sycs=0,yxq='2020-01-01' where hykh='A001'"));

        chosen_ = source;
        ScriptedPrompt prompt;
        prompt.answer(true);
        click("btn_154");
        QCOMPARE(prompt.texts(), (QStringList { "确定要进行恢复操作吗？", "恢复数据成功，请重启软件！" }));
        resetQuitRequest();
        // Reopening after the restore updates the restored database. The expiry column comes back
        // empty, the missing tables come back with four payment methods, and a visit can be taken
        // from 4 to 3.
        dm().close();
        QVERIFY(dm().open(fx_->db().file()));
        const QVariantMap card = rowOf(QStringLiteral("select sycs,yxq from hyda where hykh='A001'"));
        QCOMPARE(card.value("sycs").toInt(), 4);
        QVERIFY(card.value("yxq").isNull());
        QVERIFY(Schema::hasTable(dm().db(), QStringLiteral("txjl")));
        QVERIFY(Schema::hasTable(dm().db(), QStringLiteral("skjl")));
        QCOMPARE(rowCount(QStringLiteral("skfs")), 4);
        QCOMPARE(refusalOf([] { FrontDesk::deductVisit(dm().db(), QStringLiteral("A001"), Clock::now()); }), QString());
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda where hykh='A001'")).value("sycs").toInt(), 3);
    }

    // Copies whose bytes changed after the backup: 100 with 16 random bytes overwritten (seeded; on
    // a file half of them in the cards' own page) and one cut short by a byte. Each is refused by
    // its manifest, with the reason, and nothing is replaced.
    void changedCopiesAreRefused()
    {
        // 38 more cards (B003 to B040) make the cards' data take up more than 1000 bytes, so the
        // hyda range holds room for the 16 bytes and the size check passes.
        for (int i = 3; i <= 40; ++i)
            seedCard({ .hykh = QStringLiteral("B%1").arg(i, 3, 10, QChar(u'0')),
                .xm = QStringLiteral("会员%1").arg(i),
                .zt = QStringLiteral("正常"),
                .sycs = i,
                .ye = i * 12345,
                .jf = i * 100 });
        const QString saved = outFile(QStringLiteral("saved.bak"));
        makeBackup(saved);
        const QByteArray original = bytesOf(saved);
        const QByteArray manifest = bytesOf(saved + QStringLiteral(".manifest"));
        QVERIFY(original.size() > 1000 && !manifest.isEmpty());
        seedCard({ .hykh = QStringLiteral("A003") });
        const QStringList before = figures();

        qint64 cardsFrom = 0;
        qint64 cardsTo = original.size();
        // On a file, hyda's root page p lies at bytes (p − 1) × size up to p × size. With a
        // 4096-byte page and root 3, that is 8192 to 12288. On a server the range is the whole
        // dump.
        if (!testOnServer()) {
            Inspect in(saved);
            QVERIFY(in.ok());
            const qint64 pageSize = Sql::scalar(in.db(), QStringLiteral("pragma page_size")).toLongLong();
            const qint64 root
                = Sql::scalar(in.db(), QStringLiteral("select rootpage from sqlite_master where name='hyda'"))
                      .toLongLong();
            cardsFrom = (root - 1) * pageSize;
            cardsTo = root * pageSize;
        }
        QRandomGenerator random(27);
        QList<std::pair<QString, QByteArray>> copies;
        for (int i = 0; i < 100; ++i) {
            const qint64 from = i % 2 == 0 ? cardsFrom : 0;
            const qint64 to = i % 2 == 0 ? cardsTo : original.size();
            // The start is drawn below to − 16, so all 16 bytes stay inside the range. Even copies
            // hit the cards' range and odd ones the whole file; seed 27 makes every run the same.
            const qint64 at = from + random.bounded(to - 16 - from);
            QByteArray bytes = original;
            for (int k = 0; k < 16; ++k)
                bytes[at + k] = char(random.bounded(256));
            copies << std::pair { QStringLiteral("16 bytes at %1").arg(at), bytes };
        }
        copies << std::pair { QStringLiteral("cut short by one byte"), original.chopped(1) };

        const QString copy = outFile(QStringLiteral("changed.bak"));
        // The manifest goes beside the copy once, under the copy's name, so each changed copy is
        // checked against the original's size and checksum.
        writeFile(copy + QStringLiteral(".manifest"), manifest);
        int refused = 0;
        for (const auto &[what, bytes] : copies) {
            // Random bytes can equal the ones they replace. A copy that came out unchanged is
            // skipped, and the count check allows for one such copy among the 101.
            if (bytes == original)
                continue;
            writeFile(copy, bytes);
            chosen_ = copy;
            ScriptedPrompt prompt;
            prompt.answer(true);
            click("btn_154");
            // A changed length is caught by the size line and anything else by the checksum, so
            // each gives its own message.
            const QString told = bytes.size() == original.size()
                ? QStringLiteral("恢复失败：备份文件的内容与其校验信息不符，备份已损坏。")
                : QStringLiteral("恢复失败：备份文件的大小与其校验信息不符，备份已损坏。");
            QVERIFY2(prompt.texts() == (QStringList { "确定要进行恢复操作吗？", told }),
                qPrintable(what + QStringLiteral(": ") + prompt.texts().join(u'|')));
            QVERIFY2(!quitRequested(), qPrintable(what));
            ++refused;
        }
        QVERIFY(refused >= 100);
        QCOMPARE(figures(), before);
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            QStringList());
        // Neither a kept .bak nor any file matching *.carwash-* may be left in the Database folder
        // after refusals.
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "*.carwash-*" }, QDir::Files),
            QStringList());
    }

    // A value no operation of the program writes is refused, with where it is, also in a copy
    // without a manifest (an older backup, or one copied by hand).
    void valuesNoOperationWritesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("text not UTF-8")
            << "text"
            << "恢复失败：备份中 hyda 表 id 为 1 的行的 xm 不是有效的 UTF-8 文字，备份已损坏。";
        // The member editor takes any status typed, but none blank and none longer than its column.
        QTest::newRow("blank card status") << "blank status"
                                           << "恢复失败：备份中 hyda 表 id 为 1 的行的卡状态为空白或超过 50 "
                                              "个字符，不是程序能写入的状态，备份已损坏。";
        QTest::newRow("card status longer than its column")
            << "long status"
            << "恢复失败：备份中 hyda 表 id 为 1 的行的卡状态为空白或超过 50 "
               "个字符，不是程序能写入的状态，备份已损坏。";
        QTest::newRow("amount not in ten-thousandths")
            << "fraction"
            << "恢复失败：备份中 hyda 表 id 为 1 的行的金额 ye 超出程序能保存的范围，备份已损坏。";
        // The server's columns cannot hold these at all.
        if (testOnServer())
            return;
        QTest::newRow("amount beyond any count of ten-thousandths")
            << "huge"
            << "恢复失败：备份中 hyxfjl 表 id 为 1 的行的金额 xfje 超出程序能保存的范围，备份已损坏。";
        QTest::newRow("visits beyond a 32-bit count")
            << "visits"
            << "恢复失败：备份中 hyda 表 id 为 2 的行的 sycs 不是程序能保存的整数，备份已损坏。";
        QTest::newRow("a right neither 0 nor 1")
            << "bit"
            << "恢复失败：备份中 rootk 表 id 为 1 的行的 充值 不是 0 或 1，备份已损坏。";
    }

    void valuesNoOperationWritesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        // This gives hyxfjl a row with id 1, the row the huge-amount case edits.
        dm().exec(
            QStringLiteral("insert into hyxfjl(rq,hykh,xm,xfje) values('2025-01-01 10:00:00','A001','张三',500000)"));
        const QString source = outFile(QStringLiteral("chosen.bak"));
        // " \t " is blank, and 51 characters is one more than the 50 the message names.
        const QString status = kind == QLatin1String("blank status") ? QStringLiteral(" \t ") : QString(51, u'状');
        const QString setStatus = QStringLiteral("update hyda set zt='%1' where hykh='A001'").arg(status);
        // On a file the copy is edited directly. Its manifest is removed first, so the value
        // check, not the checksum, gives the refusal.
        if (!testOnServer()) {
            makeBackup(source);
            QVERIFY(QFile::remove(source + QStringLiteral(".manifest")));
            const QMap<QString, QString> edits = {
                { "text", "update hyda set xm=cast(x'e5bca0c3' as text) where hykh='A001'" },
                { "blank status", setStatus },
                { "long status", setStatus },
                { "fraction", "update hyda set ye=12.5 where hykh='A001'" },
                { "huge", "update hyxfjl set xfje=1e30" },
                { "visits", "update hyda set sycs=4294967296 where hykh='A002'" },
                { "bit", "update rootk set 充值=2 where username='管理员'" },
            };
            editCopy(source, edits.value(kind));
        } else if (kind.endsWith(QLatin1String("status"))) {
            // The server column takes the odd status, so it goes into the live database before the
            // dump and is cleared afterwards.
            dm().exec(setStatus);
            makeBackup(source);
            QVERIFY(QFile::remove(source + QStringLiteral(".manifest")));
            dm().exec(QStringLiteral("update hyda set zt=null where hykh='A001'"));
        } else {
            // The server keeps neither; the rows of a dump are changed in place, length for length.
            dm().exec(QStringLiteral("update hyda set xm='BADTEXT1', ye=1234567 where hykh='A001'"));
            plainDump(source);
            dm().exec(QStringLiteral("update hyda set xm='张三', ye=null where hykh='A001'"));
            QByteArray bytes = bytesOf(source);
            // Each replacement has the same length as its marker: 8 bytes for the text and 9 for
            // the amount, so no length recorded in the dump has to change. count() == 1 makes sure
            // exactly one place is edited.
            const QByteArray from = kind == QLatin1String("text") ? "BADTEXT1" : "\t1234567\t";
            const QByteArray to = kind == QLatin1String("text") ? "\xe5\xbc\xa0\xc3TXT1" : "\t12345.7\t";
            QCOMPARE(bytes.count(from), 1);
            writeFile(source, bytes.replace(from, to));
        }
        const QStringList before = figures();

        chosen_ = source;
        ScriptedPrompt prompt;
        prompt.answer(true);
        click("btn_154");
        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> {
                { Prompt::Kind::Ask, "确定要进行恢复操作吗？" }, { Prompt::Kind::Warn, told } }));
        QVERIFY(!quitRequested());
        QCOMPARE(figures(), before);
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            QStringList());
    }

    // A sound copy without a manifest cannot be told from a damaged one: it is restored only when
    // the operator says so.
    void copyWithoutManifestAsksFirst_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }

    // The answers are queued in order: yes to the restore, then the case's answer to the question
    // about the missing manifest.
    void copyWithoutManifestAsksFirst()
    {
        QFETCH(bool, confirmed);
        const QString source = outFile(QStringLiteral("saved.bak"));
        makeBackup(source);
        QVERIFY(QFile::remove(source + QStringLiteral(".manifest")));
        seedCard({ .hykh = QStringLiteral("A003") });

        chosen_ = source;
        ScriptedPrompt prompt;
        prompt.answer(true).answer(confirmed);
        click("btn_154");
        QStringList texts { "确定要进行恢复操作吗？", "此备份没有校验信息，无法确认其完整，仍要恢复吗？" };
        if (confirmed)
            texts << "恢复数据成功，请重启软件！";
        QCOMPARE(prompt.texts(), texts);
        QCOMPARE(prompt.shown()[1].kind, Prompt::Kind::Ask);
        QCOMPARE(quitRequested(), confirmed);
        // A declined restore keeps A003 and leaves no .bak, while a confirmed one brings back the
        // backup's cards and keeps the replaced contents beside them.
        QCOMPARE(cards(), (confirmed ? QStringList { "A001", "A002" } : QStringList { "A001", "A002", "A003" }));
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            (confirmed ? QStringList { "data.mdb.bak", "data.mdb.bak.manifest" } : QStringList()));
    }

    void missingServerToolIsNamed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("backup") << "btn_9" << QStringList { "未找到 pg_dump，请安装 postgresql-client 软件包。" };
        QTest::newRow("restore") << "btn_154"
                                 << QStringList { "确定要进行恢复操作吗？",
                                        "未找到 pg_restore，请安装 postgresql-client 软件包。" };
    }

    // The backup is made while the tools can still be found. An empty tool root and an empty PATH
    // then leave no pg_dump or pg_restore to run, and each action must name the tool it lacks.
    void missingServerToolIsNamed()
    {
        if (!testOnServer())
            QSKIP("a file shop needs no server tools");
        QFETCH(QString, button);
        QFETCH(QStringList, texts);
        const QString saved = outFile(QStringLiteral("saved.bak"));
        makeBackup(saved);
        seedCard({ .hykh = QStringLiteral("A003") });
        QTemporaryDir emptyRoot;
        Backup::setServerToolsRoot(emptyRoot.path());
        NoToolsOnPath noPath;

        const bool restore = button == QLatin1String("btn_154");
        chosen_ = restore ? saved : outFile(QStringLiteral("new.bak"));
        ScriptedPrompt prompt;
        if (restore)
            prompt.answer(true);
        click(button.toLatin1().constData());
        QCOMPARE(prompt.texts(), texts);
        QVERIFY(!quitRequested());
        QCOMPARE(cards(), (QStringList { "A001", "A002", "A003" }));
        // The backup target new.bak must not appear; only the earlier backup and its manifest
        // remain.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files), (QStringList { "saved.bak", "saved.bak.manifest" }));
        QCOMPARE(QDir(fx_->db().dir() + QStringLiteral("/Database")).entryList({ "data.mdb.*" }, QDir::Files),
            QStringList());
    }

    void failingDumpIsToldAndLeavesTheTargetAlone_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("told"); // a pattern
        // Several versioned tools, each failing in its own words: the newest is the one that ran.
        QTest::newRow("the newest tool fails")
            << "versions"
            << "^备份失败：pg_dump: error: aborting because of server version mismatch \\(16\\)$";
        QTest::newRow("the server refuses the database")
            << "no database"
            << "^备份失败：pg_dump: error: .*carwash_no_such_db.* does not exist$";
    }

    // The tool's own first error line is told; the file already at the target stays, and the
    // tool's half-written output goes.
    void failingDumpIsToldAndLeavesTheTargetAlone()
    {
        if (!testOnServer())
            QSKIP("a file shop needs no server tools");
        QFETCH(QString, cause);
        QFETCH(QString, told);
        QTemporaryDir root;
        if (cause == QLatin1String("versions")) {
            // As text, "9.6" sorts after "16". The expected message names 16, so the tools must be
            // ordered by version number; "common" is not a version.
            for (const char *version : { "9.6", "16", "13", "common" })
                QVERIFY(writeScript(root.filePath(QString::fromLatin1(version) + QStringLiteral("/bin/pg_dump")),
                    QByteArray("for a; do case \"$a\" in --file=*) echo partial >\"${a#--file=}\";; esac; done\n"
                               "echo 'Warning: no default cluster' >&2\n"
                               "echo 'pg_dump: error: aborting because of server version mismatch (")
                        + version + ")' >&2\necho 'pg_dump: detail: more' >&2\nexit 1\n"));
            Backup::setServerToolsRoot(root.path());
        } else {
            // Adding a dbname to server.conf makes the real pg_dump fail on a database that does
            // not exist.
            QFile conf(QFileInfo(fx_->db().file()).absolutePath() + QStringLiteral("/server.conf"));
            QVERIFY(conf.open(QIODevice::Append));
            conf.write("dbname=carwash_no_such_db\n");
        }
        const QString target = outFile(QStringLiteral("old.bak"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an earlier backup");
        f.close();

        chosen_ = target;
        ScriptedPrompt prompt;
        click("btn_9");
        QCOMPARE(prompt.shown().size(), 1);
        QCOMPARE(prompt.shown().first().kind, Prompt::Kind::Warn);
        QVERIFY2(QRegularExpression(told).match(prompt.texts().first()).hasMatch(), qPrintable(prompt.texts().first()));
        QVERIFY(!quitRequested());
        QCOMPARE(bytesOf(target), QByteArray("an earlier backup"));
        // Hidden files are listed too, so no dot-named temporary file can escape the check that
        // only the old target remains.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden), QStringList { "old.bak" });
    }

    // A password that server.conf holds after all reaches the tool through its environment, never
    // its arguments, which every user's process list shows.
    void passwordStaysOffTheCommandLine()
    {
        if (!testOnServer())
            QSKIP("a file shop needs no server tools");
        QTemporaryDir root;
        const QString tool = root.filePath(QStringLiteral("15/bin/pg_dump"));
        // The script records its arguments and the PGPASSWORD it receives, one per file next to
        // itself, then fails.
        QVERIFY(writeScript(
            tool, "printf '%s\\n' \"$@\" >\"$0.args\"\nprintf '%s' \"$PGPASSWORD\" >\"$0.password\"\nexit 1\n"));
        Backup::setServerToolsRoot(root.path());
        QFile conf(QFileInfo(fx_->db().file()).absolutePath() + QStringLiteral("/server.conf"));
        QVERIFY(conf.open(QIODevice::Append));
        // The password holds a space, so server.conf's quoting must hold as well. Searching the
        // arguments for "cret" catches the password even if it were split across arguments.
        conf.write("password='s3 cret'\n");
        conf.close();

        chosen_ = outFile(QStringLiteral("x.bak"));
        ScriptedPrompt prompt;
        click("btn_9");
        const QStringList args = QString::fromUtf8(bytesOf(tool + QStringLiteral(".args"))).split(u'\n');
        QVERIFY2(!args.join(u' ').contains(QStringLiteral("cret")), qPrintable(args.join(u' ')));
        QCOMPARE(bytesOf(tool + QStringLiteral(".password")), QByteArray("s3 cret"));
        // The rest of the shop's connection string goes as one argument.
        QCOMPARE(args.filter(QRegularExpression(QStringLiteral("^--dbname=.*\\bdbname='t_\\d+'"))).size(), 1);
    }

    // A restore that fails half-way is undone whole: another object still needs a table it drops.
    void failedRestoreChangesNothing()
    {
        if (!testOnServer())
            QSKIP("the file engine copies pages, with nothing on the way to fail");
        const QString source = outFile(QStringLiteral("saved.bak"));
        makeBackup(source);
        seedCard({ .hykh = QStringLiteral("A003"), .sycs = 7 });
        dm().exec(QStringLiteral("insert into hyczjl(hykh,czje,kycs) values('A003',700000,7)"));
        dm().exec(QStringLiteral("update xtcs set jfl=30000"));
        // The view depends on hyda, and PostgreSQL will not drop a table a view depends on without
        // cascade. The restore therefore fails part-way and must roll back everything it did.
        dm().exec(QStringLiteral("create view hyda_view as select * from hyda"));
        const QStringList before = figures();

        chosen_ = source;
        ScriptedPrompt prompt;
        prompt.answer(true);
        click("btn_154");
        QCOMPARE(prompt.texts(), (QStringList { "确定要进行恢复操作吗？", "恢复过程发现异常！" }));
        QVERIFY(!quitRequested());
        QCOMPARE(figures(), before);
        // Dropped here, since the view exists only for this test.
        dm().exec(QStringLiteral("drop view hyda_view"));
    }

    // Another desk in the middle of a transaction holds a table the restore replaces: the restore
    // gives up after a desk's own lock wait instead of freezing the screen, and changes nothing.
    void restoreGivesUpOnADeskHoldingATable()
    {
        if (!testOnServer())
            QSKIP("the file engine's restore waits through its busy timeout");
        const QString source = outFile(QStringLiteral("saved.bak"));
        makeBackup(source);
        seedCard({ .hykh = QStringLiteral("A004"), .sycs = 3 });
        const QStringList before = figures();
        {
            // The desk's open transaction has read hyda, so it holds a lock on it that replacing
            // the table must wait for.
            QSqlDatabase desk = QSqlDatabase::database(fx_->db().openSecondConnection(QStringLiteral("holder")));
            // Should the restore wait on regardless, the server ends this desk's hold after 30 s
            // and the restore then goes through, which the prompts below tell apart.
            Sql::exec(desk, QStringLiteral("set idle_in_transaction_session_timeout = 30000"));
            Sql::exec(desk, QStringLiteral("begin"));
            Sql::exec(desk, QStringLiteral("select count(*) from hyda"));

            chosen_ = source;
            ScriptedPrompt prompt;
            prompt.answer(true);
            click("btn_154");
            // A restore that waited until the 30 s timeout would show the success message instead,
            // so this comparison tells giving up apart from waiting.
            QCOMPARE(prompt.texts(), (QStringList { "确定要进行恢复操作吗？", "恢复过程发现异常！" }));
            Sql::exec(desk, QStringLiteral("rollback"));
            desk.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QVERIFY(!quitRequested());
        QCOMPARE(figures(), before);
    }
};

CARWASH_TEST(TestBackupRestore)
#include "test_backup.moc"
