#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "data/schema.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>

class HasRightTest : public QObject {
    Q_OBJECT
private slots:
    void beforeLoginEverythingIsRefused()
    {
        TempDb db;
        dm().setOperatorName(QString());
        for (const QString &p : Schema::permissionNames())
            QVERIFY(!dm().HasRight(p));
    }

    void administratorHoldsAllTwentyThree()
    {
        TempDb db;
        dm().setOperatorName("管理员");
        QCOMPARE(Schema::permissionNames().size(), 23);
        for (const QString &p : Schema::permissionNames())
            QVERIFY2(dm().HasRight(p), qPrintable(p));
    }

    void aRowWithOnlyTheNameGrantsNothing()
    {
        TempDb db;
        dm().exec("insert into rootk(username) values(:u)", {{"u", "张三"}});
        dm().setOperatorName("张三");
        for (const QString &p : Schema::permissionNames())
            QVERIFY(!dm().HasRight(p));
    }

    void theFirstOfTwoRowsDecides()
    {
        TempDb db;
        dm().exec("insert into rootk(username, 会员档案) values('李四', 1)");
        dm().exec("insert into rootk(username, 会员档案, 充值) values('李四', 0, 1)");
        dm().setOperatorName("李四");
        QVERIFY(dm().HasRight("会员档案"));
        QVERIFY(!dm().HasRight("充值"));
    }

    void operatorWithoutRowIsRefused()
    {
        TempDb db;
        dm().setOperatorName("王五");
        QVERIFY(!dm().HasRight("会员档案"));
    }

    void unknownNameIsRefusedWithoutRunningSql()
    {
        TempDb db;
        dm().setOperatorName("管理员");
        for (const QString &name : {QString("会员 档案"), QString("1 from userk; drop table userk; --"), QString(),
                                    QString("username")}) {
            bool refused = false;
            try {
                dm().HasRight(name);
            } catch (const DbError &) {
                QFAIL("the name reached the database");
            } catch (const AppError &) {
                refused = true;
            }
            QVERIFY(refused);
        }
        QCOMPARE(rowCount("userk"), 1);
    }

    void passwordsVerifyAgainstTheirHash()
    {
        const QString h = Password::hash("abc ");
        QVERIFY(h.startsWith("$argon2id$"));
        QVERIFY(Password::verify(h, "abc "));
        QVERIFY(!Password::verify(h, "abc"));
        QVERIFY(!Password::verify(h, "ABC "));
        QVERIFY(Password::verify(QString(), QString()));
        QVERIFY(!Password::verify(QString(), "x"));
        QVERIFY(!Password::verify("abc ", "abc ")); // a value that is not a hash never matches
        QVERIFY(Password::hash("同一个") != Password::hash("同一个")); // salted
    }
};

CARWASH_TEST(HasRightTest)
#include "test_hasright.moc"
