#include "data/dberror.h"
#include "data/schema.h"
#include "data/shopfolder.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
int mode(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

ino_t inode(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The operators a database file holds: its starting rows when it was made as carwash-initdb does.
QStringList operatorsIn(const QString &file)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shopfolder-peek"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("select username from userk order by username"), db);
            while (q.next())
                names << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shopfolder-peek"));
    return names;
}

// A user's home for the length of a test: its data and config folders, and a careless umask.
class FreshHome {
public:
    FreshHome()
        : oldData_(qgetenv("XDG_DATA_HOME"))
        , oldConfig_(qgetenv("XDG_CONFIG_HOME"))
        , oldUmask_(::umask(0))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
    }
    ~FreshHome()
    {
        ::umask(oldUmask_);
        qputenv("XDG_DATA_HOME", oldData_);
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    QString data() const { return dir_.filePath(QStringLiteral("data")); }
    QString config() const { return dir_.filePath(QStringLiteral("config")); }
    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray oldData_;
    QByteArray oldConfig_;
    mode_t oldUmask_;
};
} // namespace

// Where the installed program keeps a shop's data, and what it makes there on a first start.
class ShopFolderTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartMakesAPrivateShop()
    {
        FreshHome home;
        const QString folder = ShopFolder::choose(QString());
        QCOMPARE(folder, home.data() + QStringLiteral("/carwash"));
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(folder + QStringLiteral("/Database")), 0700);
        QCOMPARE(mode(folder + QStringLiteral("/Database/data.mdb")), 0600);
        QCOMPARE(operatorsIn(folder + QStringLiteral("/Database/data.mdb")), QStringList { QStringLiteral("管理员") });
    }

    // Which folder a start takes: given > remembered (while it is there) > the user's own.
    void folderChosen_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("remembered"); // "gone": a folder that no longer exists
        QTest::addColumn<QString>("expected"); // "standard": the user's own data folder
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "standard";
        QTest::newRow("remembered") << ""
                                    << "shopB"
                                    << "shopB";
        QTest::newRow("given over remembered") << "shopA"
                                               << "shopB"
                                               << "shopA";
        QTest::newRow("given, not yet made") << "new/shop"
                                             << ""
                                             << "new/shop";
        QTest::newRow("remembered but gone") << ""
                                             << "gone"
                                             << "standard";
    }
    void folderChosen()
    {
        QFETCH(QString, given);
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        FreshHome home;
        QDir().mkpath(home.path(QStringLiteral("shopA")));
        QDir().mkpath(home.path(QStringLiteral("shopB")));
        if (!remembered.isEmpty())
            ShopFolder::remember(home.path(remembered));
        const QString chosen = ShopFolder::choose(given.isEmpty() ? QString() : home.path(given));
        const QString standard = home.data() + QStringLiteral("/carwash");
        QCOMPARE(chosen, expected == QStringLiteral("standard") ? standard : home.path(expected));
        // Only the user's own folder is ever made by the program.
        QCOMPARE(QFileInfo::exists(standard), expected == QStringLiteral("standard"));
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("new"))));
    }

    void givenFolderIsMadeAbsolute()
    {
        FreshHome home;
        const QString old = QDir::currentPath();
        QDir::setCurrent(home.path(QString()));
        const QString chosen = ShopFolder::choose(QStringLiteral("shops/../shopA"));
        QDir::setCurrent(old);
        QCOMPARE(chosen, home.path(QStringLiteral("shopA")));
    }

    // A folder already there keeps what it holds: a database of its own, or a server desk's
    // connection file, which must not get a data file beside it.
    void existingShopIsLeftAsItIs_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::newRow("data file") << "data.mdb";
        QTest::newRow("server desk") << "server.conf";
    }
    void existingShopIsLeftAsItIs()
    {
        QFETCH(QString, kept);
        FreshHome home;
        const QDir database(home.data() + QStringLiteral("/carwash/Database"));
        QVERIFY(database.mkpath(QStringLiteral(".")));
        QFile file(database.filePath(kept));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the shop's own");
        file.close();
        QCOMPARE(ShopFolder::choose(QString()), home.data() + QStringLiteral("/carwash"));
        QCOMPARE(database.entryList(QDir::Files), QStringList { kept });
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the shop's own"));
    }

    void unwritableHomeIsReported()
    {
        FreshHome home;
        QFile blocker(home.data());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(AppError, ShopFolder::choose(QString()));
    }

    // The remembered folder sits beside the SMS key, whose folder must stay the user's alone.
    void rememberingKeepsTheConfigFolderPrivate()
    {
        FreshHome home;
        ShopFolder::remember(home.path(QStringLiteral("shopA")));
        QCOMPARE(mode(home.config() + QStringLiteral("/carwash")), 0700);
        QCOMPARE(ShopFolder::remembered(), home.path(QStringLiteral("shopA")));
    }

    // A start in the folder already remembered leaves the file as it is; another folder replaces it.
    void rememberingWritesOnlyAChange()
    {
        FreshHome home;
        const QString file = home.config() + QStringLiteral("/carwash/carwash.conf");
        ShopFolder::remember(home.path(QStringLiteral("shopA")));
        const ino_t first = inode(file);
        QVERIFY(first != 0);
        ShopFolder::remember(home.path(QStringLiteral("shopA")));
        QCOMPARE(inode(file), first);
        ShopFolder::remember(home.path(QStringLiteral("shopB")));
        QCOMPARE(ShopFolder::remembered(), home.path(QStringLiteral("shopB")));
    }

    // The unit's instance is the folder as systemd-escape --path writes it.
    void senderUnitNamesTheFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("unit");
        QTest::newRow("plain") << "/home/u/.local/share/carwash"
                               << "carwash-sendmsg@home-u-.local-share-carwash.service";
        QTest::newRow("dash and space") << "/srv/x-y/a b"
                                        << "carwash-sendmsg@srv-x\\x2dy-a\\x20b.service";
        QTest::newRow("hidden first") << "/.shop/a"
                                      << "carwash-sendmsg@\\x2eshop-a.service";
        QTest::newRow("chinese") << "/srv/洗车"
                                 << "carwash-sendmsg@srv-\\xe6\\xb4\\x97\\xe8\\xbd\\xa6.service";
        QTest::newRow("slashes doubled and trailing") << "//srv//shop/"
                                                      << "carwash-sendmsg@srv-shop.service";
        QTest::newRow("root") << "/"
                              << "carwash-sendmsg@-.service";
    }
    void senderUnitNamesTheFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, unit);
        QCOMPARE(ShopFolder::senderUnit(folder), unit);
    }
};

CARWASH_TEST(ShopFolderTest)
#include "test_shopfolder.moc"
