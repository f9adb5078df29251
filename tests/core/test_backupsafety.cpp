/*
 * Checks that Backup's save, restore and removeLeftovers keep the live database and the backup
 * folders sound when a copy is damaged or the process is killed midway. Each test gets a TempDb
 * seeded with card A001 and a temporary output folder, and is skipped when running against a
 * server. Copies are altered through raw sqlite3 calls, bypassing the program's own data layer. A
 * kill is staged in a forked child whose step hook calls _exit(9) at a given step. The parent then
 * inspects what was left, runs removeLeftovers, and restores to see which cards survive.
 */
#include "core/backup.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/schema.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs statements on a file through the raw engine, as another tool would.
void rawExec(const QString &path, const char *sql)
{
    sqlite3 *h = nullptr;
    // Opens its own handle and copies the error text before sqlite3_free. It closes the handle
    // before QVERIFY2, whose failure returns from this helper only, not from the calling test.
    QVERIFY(sqlite3_open(QFile::encodeName(path).constData(), &h) == SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &error);
    const QString text = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(h);
    QVERIFY2(rc == SQLITE_OK, qPrintable(text));
}

QStringList filesIn(const QString &dir)
{
    // Hidden is included so dot-named leftovers such as .carwash- files are counted. Folders like
    // .unfinished are excluded by QDir::Files.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

int mode(const QString &path)
{
    struct stat st { };
    // Keeps only the permission bits, e.g. 0600, and gives -1 when the path cannot be stat'ed.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

class BackupSafetyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    std::unique_ptr<QTemporaryDir> out_;

    QString outFile(const QString &name) const { return QDir(out_->path()).filePath(name); }
    QString databaseFolder() const { return QFileInfo(db_->file()).absolutePath(); }

private slots:
    void init()
    {
        if (testOnServer())
            QSKIP("copies of the database file and their leftovers belong to the file engine");
        db_ = std::make_unique<TempDb>();
        out_ = std::make_unique<QTemporaryDir>();
        seedCard({ .hykh = QStringLiteral("A001"), .xm = QStringLiteral("张三"), .sycs = 3 });
    }
    void cleanup()
    {
        // The hook is cleared first so a hook set during a test cannot reach the next one.
        Backup::setStepHook({});
        db_.reset();
        out_.reset();
    }

    // A copy whose card-number index disagrees with its table, or that lacks a column the
    // program reads, is refused and the live database keeps its cards.
    void restoreRefusesDamagedCopies_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("told");
        QTest::newRow("index out of step with its table")
            << "pragma writable_schema=on;"
               "update sqlite_master set sql='create index ix_hyda_hykh on hyda(xm)' where name='ix_hyda_hykh';"
            << "恢复失败：备份文件未通过完整性检查，备份已损坏。";
        QTest::newRow("no visits column") << "alter table hyda drop column sycs;"
                                          << "恢复失败：所选文件缺少本程序的列 hyda.sycs，不是本程序的备份。";
        QTest::newRow("no password column on operators")
            << "alter table userk drop column pwd;"
            << "恢复失败：所选文件缺少本程序的列 userk.pwd，不是本程序的备份。";
    }
    void restoreRefusesDamagedCopies()
    {
        QFETCH(QString, damage);
        QFETCH(QString, told);
        const QString copy = outFile(QStringLiteral("copy.mdb"));
        Backup::save(db_->file(), copy);
        rawExec(copy, "insert into hyda(hykh,xm,sycs) values('B002','李四',5)");
        rawExec(copy, damage.toUtf8().constData());
        // Changed by hand: its manifest would refuse it before anything else is looked at.
        QVERIFY(QFile::remove(copy + QStringLiteral(".manifest")));

        dm().close();
        // The confirm callback always answers yes, so only Backup's own checks can refuse.
        // refusalOf gives back the refusal text.
        QCOMPARE(refusalOf([&] { Backup::restore(db_->file(), copy, [] { return true; }); }), told);
        QCOMPARE(rowOf(QStringLiteral("select group_concat(hykh) as cards from hyda")).value("cards").toString(),
            QStringLiteral("A001"));
        // A refused restore leaves no .bak of the live file and no .carwash- temporary file beside
        // it.
        QVERIFY(!QFile::exists(db_->file() + QStringLiteral(".bak")));
        QCOMPARE(filesIn(databaseFolder()).filter(QStringLiteral(".carwash-")), QStringList());
    }

    void restoreTakesASoundCopy()
    {
        const QString copy = outFile(QStringLiteral("copy.mdb"));
        Backup::save(db_->file(), copy);
        rawExec(copy, "insert into hyda(hykh,xm,sycs) values('B002','李四',5)");
        QVERIFY(QFile::remove(copy + QStringLiteral(".manifest")));
        dm().close();
        // The same copy with no damage is accepted, and the cards become A001,B002.
        QVERIFY(Backup::restore(db_->file(), copy, [] { return true; }));
        QCOMPARE(rowOf(QStringLiteral("select group_concat(hykh) as cards from hyda")).value("cards").toString(),
            QStringLiteral("A001,B002"));
    }

    // A program killed while it copies leaves its half-made copy behind; the next start removes it
    // and nothing else.
    void copiesLeftByAKillAreRemovedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup") << false;
        QTest::newRow("restore") << true;
    }
    void copiesLeftByAKillAreRemovedAtTheNextStart()
    {
        QFETCH(bool, restore);
        const QString target = outFile(QStringLiteral("backup.mdb"));
        // In the restore row the backup must exist before the child runs; in the backup row the
        // child creates it.
        if (restore)
            Backup::save(db_->file(), target);
        QFile keep(outFile(QStringLiteral("backup.mdb.keep")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        dm().close();
        // Taken after the connection is closed, as the state removeLeftovers must restore the
        // folders to.
        const QStringList before = filesIn(out_->path()) + filesIn(databaseFolder());

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child dies the hard way in the middle of the copy: no destructor runs.
            Backup::setStepHook([](const char *) { ::_exit(9); });
            try {
                if (restore)
                    Backup::restore(db_->file(), target);
                else
                    Backup::save(db_->file(), target);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 9);

        const QStringList left
            = (filesIn(out_->path()) + filesIn(databaseFolder())).filter(QStringLiteral(".carwash-"));
        QCOMPARE(left.size(), 1);
        // The one leftover may be in either folder, so its path is taken from whichever folder
        // holds it.
        const QString leftPath = QFile::exists(outFile(left.first())) ? outFile(left.first())
                                                                      : QDir(databaseFolder()).filePath(left.first());
        QCOMPARE(mode(leftPath), 0600);
        // The half-made copy must be owner-only at 0600, and the .unfinished folder holding its
        // marker 0700.
        QCOMPARE(mode(QDir(databaseFolder()).filePath(QStringLiteral(".unfinished"))), 0700);

        Backup::removeLeftovers(databaseFolder());
        QVERIFY(!QFile::exists(leftPath));
        QCOMPARE(filesIn(QDir(databaseFolder()).filePath(QStringLiteral(".unfinished"))), QStringList());
        // Both folders must list exactly what they did before the kill, so the earlier backup and
        // the .keep file stay.
        QCOMPARE(filesIn(out_->path()) + filesIn(databaseFolder()), before);
    }

    // A backup killed while it puts its copy and manifest in place, over an earlier backup, leaves
    // either the earlier copy with its manifest or a copy without one: never a copy beside the
    // manifest of another, which would refuse a sound copy or vouch for a wrong one.
    void killedBackupNeverLeavesAnotherCopysManifest_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("restored");
        // The hook dies at the named step. "asked" says whether restore must confirm a copy that
        // has no manifest. "restored" lists the cards seen afterwards. At "saved" the old copy
        // keeps its manifest; later steps leave a copy without one, old or new.
        QTest::newRow("before the old manifest goes") << "saved" << false << "A001";
        QTest::newRow("old manifest gone") << "old manifest gone" << true << "A001";
        QTest::newRow("new copy in place") << "copy in place" << true << "A001,B002";
    }
    void killedBackupNeverLeavesAnotherCopysManifest()
    {
        QFETCH(QString, step);
        QFETCH(bool, asked);
        QFETCH(QString, restored);
        const QString target = outFile(QStringLiteral("backup.mdb"));
        Backup::save(db_->file(), target);
        // Seeded after the first backup, so the two backups differ by B002.
        seedCard({ .hykh = QStringLiteral("B002"), .xm = QStringLiteral("李四"), .sycs = 5 });
        dm().close();

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Backup::setStepHook([step](const char *name) {
                if (step == QLatin1String(name))
                    ::_exit(9);
            });
            try {
                Backup::save(db_->file(), target);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 9);
        Backup::removeLeftovers(databaseFolder());
        QCOMPARE(filesIn(out_->path()).filter(QStringLiteral(".carwash-")), QStringList());

        int questions = 0;
        // The callback counts its calls and always answers yes; an empty refusal text means the
        // restore went through.
        QCOMPARE(refusalOf([&] { QVERIFY(Backup::restore(db_->file(), target, [&] { return ++questions > 0; })); }),
            QString());
        // Exactly one question when the kill left the copy without a manifest, and none otherwise.
        QCOMPARE(questions, asked ? 1 : 0);
        QCOMPARE(
            rowOf(QStringLiteral("select group_concat(hykh) as cards from hyda")).value("cards").toString(), restored);
    }

    // A marker cannot make the start remove a file this program did not make.
    void aMarkerNamesOnlyOurCopies()
    {
        const QString victim = outFile(QStringLiteral("members.xlsx"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.close();
        QVERIFY(QDir().mkpath(QDir(databaseFolder()).filePath(QStringLiteral(".unfinished"))));
        QFile marker(QDir(databaseFolder()).filePath(QStringLiteral(".unfinished/abcdefgh.copy")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // The marker holds the path of a file this program did not make.
        marker.write(QFile::encodeName(victim));
        marker.close();
        Backup::removeLeftovers(databaseFolder());
        QVERIFY(QFile::exists(victim));
        // The marker itself is removed even though the file it names is kept.
        QVERIFY(!marker.exists());
    }
};

CARWASH_TEST(BackupSafetyTest)
#include "test_backupsafety.moc"
