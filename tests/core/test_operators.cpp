/*
 * Checks Operators against a fresh temporary database for each case. It covers adding an operator
 * with a hashed password and an all-zero rights row, removing one, checking a login or an old
 * password, changing a password, and reading and saving rights. Helpers write userk and rootk rows
 * directly, so a case can set up shared names, leftover rights rows or stored hashes before it
 * calls Operators. Some cases install a refusing trigger through refuseWrites to show that a
 * failed call leaves both tables as they were.
 */
#include "core/operators.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "data/schema.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

namespace {


// A userk row as the operator screens or an older program leave it; its id.
qint64 operatorRow(const QString &name, const QString &storedPassword)
{
    // Sql::insert gives back the new row's key, read here as a qint64; bz is always stored as an
    // empty string.
    return Sql::insert(dm().db(), QStringLiteral("insert into userk(username,pwd,bz) values(:username,:pwd,'')"),
        { { "username", name }, { "pwd", storedPassword } })
        .toLongLong();
}

// A rootk row of that name holding exactly the given rights.
void rightsRow(const QString &name, const QSet<QString> &granted)
{
    // Builds one column and one value per permission name, in the same order, so every right is
    // written explicitly rather than left to a column default.
    QStringList columns;
    QStringList values;
    for (const QString &right : Schema::permissionNames()) {
        // Each right's column name goes through Sql::ident before it is joined into the statement
        // text.
        columns << Sql::ident(right);
        values << (granted.contains(right) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Only username is bound; the 0/1 values are built into the text. With rights A and B and only
    // A granted, the statement reads insert into rootk(username,A,B) values(:username,1,0).
    dm().exec(QStringLiteral("insert into rootk(username,") + columns.join(u',') + QStringLiteral(") values(:username,")
            + values.join(u',') + u')',
        { { "username", name } });
}

// All rights rows of a name in insertion order (rowid), so index 0 is the first row written for
// that name.
QList<QVariantMap> rightsRows(const QString &name)
{
    return rowsOf(
        QStringLiteral("select * from rootk where username=:username order by rowid"), { { "username", name } });
}

// A right counts as granted when its column reads as non-zero; a null column converts to 0 and so
// reads as not granted.
QSet<QString> grantedIn(const QVariantMap &row)
{
    QSet<QString> out;
    for (const QString &right : Schema::permissionNames())
        if (row.value(right).toInt() != 0)
            out.insert(right);
    return out;
}

// Every permission name as a set, which is what a fully privileged rights row yields through
// grantedIn or rightsOf.
QSet<QString> allRights()
{
    const QStringList &names = Schema::permissionNames();
    return QSet<QString>(names.cbegin(), names.cend());
}

// Reads pwd straight from userk, so tests compare the stored form itself rather than going through
// Operators.
QString storedPassword(qint64 id)
{
    return dm().scalar(QStringLiteral("select pwd from userk where id=:id"), { { "id", id } }).toString();
}

} // namespace

class OperatorsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    // QtTest calls init before every test function and every data row, so each case starts from a
    // new database and no rows carry over.
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    void addGrantsNothing_data()
    {
        // The number of rights rows, each granting every right, that already exist under the name
        // before add runs.
        QTest::addColumn<int>("leftovers");
        QTest::newRow("new name") << 0;
        // Rights rows left behind by an older program must not pass to the new operator.
        QTest::newRow("one leftover rights row") << 1;
        QTest::newRow("two leftover rights rows") << 2;
    }
    void addGrantsNothing()
    {
        QFETCH(int, leftovers);
        // Leftover rows grant everything, so any row that survived add would show up as granted
        // rights below.
        for (int i = 0; i < leftovers; ++i)
            rightsRow(QStringLiteral("小王"), allRights());

        // The note contains a line break to show that bz is stored exactly as given.
        const QVariant id
            = Operators::add(QStringLiteral("小王"), QStringLiteral("s3cret"), QStringLiteral("晚班\n收银"));

        const QVariantMap user = rowOf(QStringLiteral("select * from userk where id=:id"), { { "id", id } });
        QCOMPARE(user.value("username").toString(), QStringLiteral("小王"));
        QCOMPARE(user.value("bz").toString(), QStringLiteral("晚班\n收银"));
        // The password is stored in a hashed form, and verification is exact: the same text with a
        // trailing blank fails.
        const QString stored = user.value("pwd").toString();
        QVERIFY(stored != QStringLiteral("s3cret"));
        QVERIFY(Password::verify(stored, QStringLiteral("s3cret")));
        QVERIFY(!Password::verify(stored, QStringLiteral("s3cret ")));
        // Two rows: the operator the fresh database starts with, plus the new one.
        QCOMPARE(rowCount(QStringLiteral("userk")), 2);

        // Exactly one rights row remains for the name whatever the number of leftovers, and every
        // column holds an explicit 0 rather than null.
        const QList<QVariantMap> rights = rightsRows(QStringLiteral("小王"));
        QCOMPARE(rights.size(), 1);
        for (const QString &right : Schema::permissionNames())
            QVERIFY2(!rights[0].value(right).isNull() && rights[0].value(right).toInt() == 0, qPrintable(right));
        // Clearing the name's old rights rows must leave the administrator's full rights
        // untouched.
        QCOMPARE(Operators::rightsOf(QStringLiteral("管理员")), allRights());
    }

    void failedAddLeavesNoOperator()
    {
        // One leftover row granting a single right, then a trigger that fails any insert into
        // rootk, so add fails when it writes the new rights row.
        rightsRow(QStringLiteral("小王"), { QStringLiteral("清除资料") });
        refuseWrites(QStringLiteral("refuse"), QStringLiteral("before insert"), QStringLiteral("rootk"));

        QVERIFY_THROWS_EXCEPTION(
            DbError, Operators::add(QStringLiteral("小王"), QStringLiteral("s3cret"), QStringLiteral("")));

        // Only the starting operator remains, so the userk insert is undone along with the failed
        // rights write, and the leftover row still grants its one right.
        QCOMPARE(rowCount(QStringLiteral("userk")), 1);
        QCOMPARE(rightsRows(QStringLiteral("小王")).size(), 1);
        QCOMPARE(Operators::rightsOf(QStringLiteral("小王")), QSet<QString> { QStringLiteral("清除资料") });
    }

    void rightsGoWithTheLastOperatorOfTheName()
    {
        // Two operators share a name and a single rights row; a third name has its own operator
        // and rights.
        const qint64 first = operatorRow(QStringLiteral("小王"), QStringLiteral("x"));
        const qint64 second = operatorRow(QStringLiteral("小王"), QStringLiteral("y"));
        operatorRow(QStringLiteral("小李"), QStringLiteral("z"));
        rightsRow(QStringLiteral("小王"), { QStringLiteral("充值") });
        rightsRow(QStringLiteral("小李"), { QStringLiteral("充值") });

        // Removing one of two same-named operators deletes only that userk row and keeps the
        // shared rights, because the name is still in use.
        Operators::remove(first, QStringLiteral("小王"));
        QCOMPARE(rowCount(QStringLiteral("userk"), QStringLiteral("id=%1").arg(first)), 0);
        QCOMPARE(rowCount(QStringLiteral("userk"), QStringLiteral("id=%1").arg(second)), 1);
        QCOMPARE(Operators::rightsOf(QStringLiteral("小王")), QSet<QString> { QStringLiteral("充值") });

        // Removing the last operator of a name also deletes that name's rights rows.
        Operators::remove(second, QStringLiteral("小王"));
        QCOMPARE(rowCount(QStringLiteral("userk"), QStringLiteral("username='小王'")), 0);
        QCOMPARE(rightsRows(QStringLiteral("小王")).size(), 0);
        // The other name's rights and the administrator's are untouched; userk keeps the starting
        // row and the other name's row.
        QCOMPARE(Operators::rightsOf(QStringLiteral("小李")), QSet<QString> { QStringLiteral("充值") });
        QCOMPARE(Operators::rightsOf(QStringLiteral("管理员")), allRights());
        QCOMPARE(rowCount(QStringLiteral("userk")), 2);
    }

    void failedRemoveKeepsTheOperator()
    {
        const qint64 id = operatorRow(QStringLiteral("小王"), QStringLiteral("x"));
        rightsRow(QStringLiteral("小王"), { QStringLiteral("充值") });
        // The trigger fails the rights delete that removing the only operator of the name needs,
        // and the userk delete must be undone with it.
        refuseWrites(QStringLiteral("refuse"), QStringLiteral("before delete"), QStringLiteral("rootk"));

        QVERIFY_THROWS_EXCEPTION(DbError, Operators::remove(id, QStringLiteral("小王")));

        // The operator row and its rights row are both still present after the refusal.
        QCOMPARE(rowCount(QStringLiteral("userk"), QStringLiteral("id=%1").arg(id)), 1);
        QCOMPARE(rightsRows(QStringLiteral("小王")).size(), 1);
    }

    void checkLogin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("first row's password") << QStringLiteral("小王") << QStringLiteral("pw-1") << true;
        // Two operators may share a name; either one's password lets the name in.
        QTest::newRow("second row's password") << QStringLiteral("小王") << QStringLiteral("pw 2") << true;
        // Passwords and names are compared as given, with no trimming on either side.
        QTest::newRow("password with a blank added") << QStringLiteral("小王") << QStringLiteral("pw-1 ") << false;
        QTest::newRow("password without its blank") << QStringLiteral("小王") << QStringLiteral("pw2") << false;
        QTest::newRow("another operator's password") << QStringLiteral("小李") << QStringLiteral("pw-1") << false;
        QTest::newRow("name as typed, with blanks") << QStringLiteral(" 小王") << QStringLiteral("pw-1") << false;
        QTest::newRow("unknown name") << QStringLiteral("小张") << QStringLiteral("pw-1") << false;
        // A null password never logs in, even for a known name.
        QTest::newRow("empty password") << QStringLiteral("小王") << QString() << false;
    }
    void checkLogin()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        // cachedHash turns plain text into the stored form that Operators verifies; two rows share
        // a name with different passwords.
        operatorRow(QStringLiteral("小王"), cachedHash(QStringLiteral("pw-1")));
        operatorRow(QStringLiteral("小王"), cachedHash(QStringLiteral("pw 2")));
        operatorRow(QStringLiteral("小李"), cachedHash(QStringLiteral("pw-3")));
        QCOMPARE(Operators::checkLogin(name, typed), ok);
    }

    // The old password is tested against the very row whose password is then written.
    void passwordMatches_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        // The row column indexes ids. Passing the first id with the other name, which stores the
        // same password, still fails, so the id and the name must both match.
        QTest::newRow("its own password") << 0 << QStringLiteral("小王") << QStringLiteral("pw-1") << true;
        QTest::newRow("the other row's password") << 0 << QStringLiteral("小王") << QStringLiteral("pw 2") << false;
        QTest::newRow("second row") << 1 << QStringLiteral("小王") << QStringLiteral("pw 2") << true;
        QTest::newRow("id under another name") << 0 << QStringLiteral("小李") << QStringLiteral("pw-1") << false;
        QTest::newRow("blank added") << 0 << QStringLiteral("小王") << QStringLiteral(" pw-1") << false;
    }
    void passwordMatches()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        // The two same-named rows are created first so that ids holds them in order; the third row
        // reuses the first password under another name.
        const qint64 ids[] = { operatorRow(QStringLiteral("小王"), cachedHash(QStringLiteral("pw-1"))),
            operatorRow(QStringLiteral("小王"), cachedHash(QStringLiteral("pw 2"))) };
        operatorRow(QStringLiteral("小李"), cachedHash(QStringLiteral("pw-1")));
        QCOMPARE(Operators::passwordMatches(ids[row], name, typed), ok);
    }

    void setPasswordWritesOnlyThatRow()
    {
        const qint64 first = operatorRow(QStringLiteral("小王"), cachedHash(QStringLiteral("pw-1")));
        const qint64 second = operatorRow(QStringLiteral("小王"), cachedHash(QStringLiteral("pw 2")));
        // Row id 1 is the operator the fresh database starts with; its stored value is kept to
        // show that setPassword touches no other row.
        const QString adminBefore = storedPassword(1);

        // The leading and trailing blanks are part of the new password.
        Operators::setPassword(first, QStringLiteral(" new pw "));

        const QString stored = storedPassword(first);
        // The plain text does not appear inside what is stored.
        QVERIFY(!stored.contains(QStringLiteral("new pw")));
        QVERIFY(Password::verify(stored, QStringLiteral(" new pw ")));
        QVERIFY(Operators::passwordMatches(first, QStringLiteral("小王"), QStringLiteral(" new pw ")));
        // Both the trimmed form and the old password fail once the new one is set.
        QVERIFY(!Operators::passwordMatches(first, QStringLiteral("小王"), QStringLiteral("new pw")));
        QVERIFY(!Operators::passwordMatches(first, QStringLiteral("小王"), QStringLiteral("pw-1")));
        // The other same-named row keeps its exact stored hash.
        QCOMPARE(storedPassword(second), cachedHash(QStringLiteral("pw 2")));
        QCOMPARE(storedPassword(1), adminBefore);
    }

    void rightsOfReadsTheFirstRowOfTheName()
    {
        // Two rights rows for one name with different rights; only the first (the lowest rowid)
        // counts.
        rightsRow(QStringLiteral("小王"), { QStringLiteral("充值"), QStringLiteral("删除会员") });
        rightsRow(QStringLiteral("小王"), { QStringLiteral("清除资料") });
        QCOMPARE(Operators::rightsOf(QStringLiteral("小王")),
            (QSet<QString> { QStringLiteral("充值"), QStringLiteral("删除会员") }));
        QCOMPARE(Operators::rightsOf(QStringLiteral("管理员")), allRights());
        // A name with no rights row, or the name with a leading blank, gives an empty set rather
        // than an error.
        QCOMPARE(Operators::rightsOf(QStringLiteral("小李")), QSet<QString> {});
        QCOMPARE(Operators::rightsOf(QStringLiteral(" 小王")), QSet<QString> {});
    }

    void saveRightsWritesEveryRightOfTheFirstRow_data()
    {
        // The sets cover granting nothing, a mix that both grants and takes away rights held
        // before, and granting everything.
        QTest::addColumn<QSet<QString>>("granted");
        QTest::newRow("none") << QSet<QString> {};
        QTest::newRow("some granted, some taken")
            << QSet<QString> { QStringLiteral("删除会员"), QStringLiteral("权限设置") };
        QTest::newRow("all") << allRights();
    }
    void saveRightsWritesEveryRightOfTheFirstRow()
    {
        QFETCH(QSet<QString>, granted);
        // Two rows for the name being saved and one for another name, to show that only the first
        // row of that name changes.
        rightsRow(QStringLiteral("小王"), { QStringLiteral("充值"), QStringLiteral("删除会员") });
        rightsRow(QStringLiteral("小王"), { QStringLiteral("清除资料") });
        rightsRow(QStringLiteral("小李"), { QStringLiteral("充值") });

        // saveRights returns true here because a row of the name exists to write into.
        QVERIFY(Operators::saveRights(QStringLiteral("小王"), granted));

        const QList<QVariantMap> rows = rightsRows(QStringLiteral("小王"));
        // Still two rows: the first now holds exactly the saved set with no null column, and the
        // second keeps its single right.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(grantedIn(rows[0]), granted);
        for (const QString &right : Schema::permissionNames())
            QVERIFY2(!rows[0].value(right).isNull(), qPrintable(right));
        QCOMPARE(grantedIn(rows[1]), QSet<QString> { QStringLiteral("清除资料") });
        QCOMPARE(Operators::rightsOf(QStringLiteral("小李")), QSet<QString> { QStringLiteral("充值") });
        QCOMPARE(Operators::rightsOf(QStringLiteral("管理员")), allRights());
    }

    void saveRightsWithoutARowMakesNone()
    {
        // With no rootk row for the name, saveRights returns false and inserts nothing, so rootk
        // still holds only the administrator's row.
        QVERIFY(!Operators::saveRights(QStringLiteral("小李"), allRights()));
        QCOMPARE(rowCount(QStringLiteral("rootk")), 1);
        QCOMPARE(Operators::rightsOf(QStringLiteral("小李")), QSet<QString> {});
    }
};

CARWASH_TEST(OperatorsTest)
#include "test_operators.moc"
