#include "data/schema.h"
#include "data/secret.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
int mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The umask a careless desktop session may have, for the length of a test.
class OpenUmask {
public:
    OpenUmask()
        : old_(::umask(0))
    {
    }
    ~OpenUmask() { ::umask(old_); }

private:
    mode_t old_;
};
} // namespace

// The folders that hold the database and the key are the user's alone, whatever the umask, so no
// other user can swap the database or plant a -wal file beside it.
class FoldersTest : public QObject {
    Q_OBJECT
private slots:
    void databaseFolderIsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("Database/data.mdb"));
        {
            OpenUmask open;
            Schema::createFile(file);
        }
        QCOMPARE(mode(QDir(dir.path()).filePath(QStringLiteral("Database"))), 0700);
        QCOMPARE(mode(file), 0600);
    }

    void keyFolderIsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString key = QDir(dir.path()).filePath(QStringLiteral("config/carwash/secret.key"));
        Secret::setKeyPath(key);
        {
            OpenUmask open;
            QVERIFY(Secret::isSealed(Secret::seal(QStringLiteral("短信密码"))));
        }
        Secret::setKeyPath(QString());
        QCOMPARE(mode(QDir(dir.path()).filePath(QStringLiteral("config/carwash"))), 0700);
        QCOMPARE(mode(key), 0600);
    }
};

CARWASH_TEST(FoldersTest)
#include "test_folders.moc"
