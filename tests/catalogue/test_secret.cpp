/*
 * Checks the Secret sealing helper against a key file in a fresh temporary directory per test.
 * init points Secret at that key path before any call and cleanup clears the path again. Sealed
 * text carries an "sb1:" prefix and differs on every call, and open returns the plain text. An
 * empty value passes through both ways without creating a key, and text without the prefix opens
 * as it is. Any altered value, or one opened under another key, yields nullopt. The key file is
 * created owner-only at 32 bytes, and a damaged key makes seal throw AppError.
 */
#include "data/dberror.h"
#include "data/secret.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSecret : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // The key sits two directories below the temporary root, which do not exist yet, so the first
    // seal has to create them along with the file.
    QString key() const { return dir_->filePath(QStringLiteral("conf/carwash/secret.key")); }

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, so each test starts with no
        // key file and its first seal writes a new key.
        dir_ = std::make_unique<QTemporaryDir>();
        Secret::setKeyPath(key());
    }
    void cleanup() { Secret::setKeyPath(QString()); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("latin") << "abc123";
        QTest::newRow("chinese") << "短信密码８８";
        QTest::newRow("blanks kept") << "  a b  ";
        // One CJK character repeated 100 times, the longest plain text tried here.
        QTest::newRow("longest") << QString(100, u'密');
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const QString sealed = Secret::seal(plain);
        QVERIFY(sealed.startsWith(QStringLiteral("sb1:")));
        // No copy of the plain text may appear anywhere in the sealed form.
        QVERIFY(!sealed.contains(plain));
        QCOMPARE(Secret::open(sealed), std::optional<QString>(plain));
        QVERIFY(Secret::seal(plain) != sealed); // a fresh nonce every time
    }

    void emptyStaysEmpty()
    {
        QCOMPARE(Secret::seal(QString()), QString());
        QCOMPARE(Secret::open(QString()), std::optional<QString>(QString()));
        QVERIFY(!QFile::exists(key())); // nothing to seal needs no key
    }

    void valueWrittenInClearIsReadAsItIs()
    {
        // A stored value without the "sb1:" prefix is returned unchanged.
        QCOMPARE(Secret::open(QStringLiteral("pw")), std::optional<QString>("pw"));
    }

    void tamperedValueFails_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("one character changed") << 0;
        QTest::newRow("cut short") << 1;
        QTest::newRow("prefix only") << 2;
        QTest::newRow("not base64") << 3;
        QTest::newRow("sealed with another key") << 4;
    }
    void tamperedValueFails()
    {
        QFETCH(int, how);
        QString sealed = Secret::seal(QStringLiteral("s3cret-password"));
        switch (how) {
        case 0: {
            // The middle character is set to 'A', or to 'B' when it already was 'A', so the body
            // always changes.
            const qsizetype i = sealed.size() / 2;
            sealed[i] = sealed[i] == u'A' ? u'B' : u'A';
            break;
        }
        case 1:
            sealed.chop(8);
            break;
        case 2:
            sealed = QStringLiteral("sb1:");
            break;
        case 3:
            sealed = QStringLiteral("sb1:%%%%not-base64%%%%");
            break;
        case 4:
            // The sealed text stays intact, but open now reads the key from a different file.
            Secret::setKeyPath(dir_->filePath(QStringLiteral("other.key")));
            break;
        }
        // Every variant must come back as nullopt; a throw or a wrong string fails the test.
        QCOMPARE(Secret::open(sealed), std::nullopt);
    }

    void keyFileIsOwnerOnly()
    {
        Secret::seal(QStringLiteral("x"));
        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(key()).constData(), &st), 0);
        // Only the owner's read and write bits may be set, and the key is exactly 32 bytes.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(qint64(st.st_size), qint64(32));
        // The same key serves the next call (the companion program reads it too).
        const QString sealed = Secret::seal(QStringLiteral("y"));
        QCOMPARE(Secret::open(sealed), std::optional<QString>("y"));
    }

    void damagedKeyFileIsAnError()
    {
        QDir().mkpath(QFileInfo(key()).absolutePath());
        QFile f(key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("short");
        f.close();
        // A five-byte key file is refused: seal throws AppError instead of sealing.
        QVERIFY_THROWS_EXCEPTION(AppError, Secret::seal(QStringLiteral("x")));
    }
};

CARWASH_TEST(TestSecret)
#include "test_secret.moc"
