/*
 * Checks the database layout the program creates and the connection behaviour around it, on either
 * a local file or a server as testOnServer() reports. The helpers in the anonymous namespace read
 * column names and declared types from each engine's own catalogue and reduce the types to broad
 * classes, so one expected list serves both engines. Most tests make their own TempDb before using
 * dm(). Tests that close the connection or point it elsewhere end with it open on their own
 * database again.
 */
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/password.h"
#include "data/schema.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QSqlRecord>
#include <QTest>

namespace {
// Column names in table order, and their declared types as the engine reports them.
QList<std::pair<QString, QString>> columnList(const QString &table)
{
    QList<std::pair<QString, QString>> out;
    QSqlQuery q = testOnServer()
        ? dm().exec(QStringLiteral("select column_name as name, data_type as type from information_schema.columns "
                                   "where table_schema=current_schema() and table_name=:t order by ordinal_position"),
              { { "t", table } })
        : dm().exec(QStringLiteral("select name, type from pragma_table_info(:t) order by cid"), { { "t", table } });
    while (q.next())
        out.push_back({ q.value("name").toString(), q.value("type").toString().toLower() });
    return out;
}

// A map for lookup by name; column order is lost here, so a test that needs order uses columnList.
QMap<QString, QString> columnsOf(const QString &table)
{
    QMap<QString, QString> out;
    for (const auto &[name, type] : columnList(table))
        out.insert(name, type);
    return out;
}

// Reduces a declared type by substring: "bigint" and "integer" both become integer, and
// "varchar(5)" becomes text. Any other type, such as "numeric", is returned unchanged and so fails
// a comparison with integer or text.
QString typeClass(const QString &declared)
{
    if (declared.contains("int"))
        return "integer";
    if (declared.contains("char") || declared.contains("text"))
        return "text";
    return declared;
}
} // namespace

class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void columns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected"); // name:class pairs; money, datetime, bit map to integer, text, integer
        QTest::newRow("cxda") << "cxda"
                              << "id:integer cx:text";
        QTest::newRow("hyda")
            << "hyda"
            << "id:integer hykh:text klx:text xm:text sj:text cx:text ye:integer jf:integer bkrq:text "
               "zt:text xfmm:text sycs:integer cphm:text";
        QTest::newRow("hyxfjl")
            << "hyxfjl"
            << "id:integer rq:text hykh:text klx:text xm:text sj:text cx:text yybh:text xfje:integer "
               "jf:integer kycs:integer";
        QTest::newRow("hyczjl") << "hyczjl"
                                << "id:integer rq:text hykh:text klx:text xm:text lsye:integer czje:integer ye:integer "
                                   "scje:integer kycs:integer";
        QTest::newRow("userk") << "userk"
                               << "id:integer username:text pwd:text bz:text";
        QTest::newRow("xtcs") << "xtcs"
                              << "id:integer jfl:integer czsendmsg:integer czmsg:text xfsendmsg:integer xfmsg:text "
                                 "dhjfsendmsg:integer dhjfmsg:text dxzhanghao:text dxmm:text usepsw:integer";
        QTest::newRow("hyklx") << "hyklx"
                               << "hyklx:text zk:integer";
        QTest::newRow("fwxm") << "fwxm"
                              << "fwxmmc:text pyjm:text jg:integer";
        QTest::newRow("cxfwxmjg") << "cxfwxmjg"
                                  << "fwxmmc:text cx:text pyjm:text jg:integer";
        QTest::newRow("yydj") << "yydj"
                              << "id:integer rq:text yybh:text hykh:text xm:text cx:text bz:text klx:text hjje:integer "
                                 "ssje:integer zt:text";
        QTest::newRow("yyxd") << "yyxd"
                              << "yybh:text xmmc:text cx:text je:integer ssje:integer";
        QTest::newRow("dxfsjl")
            << "dxfsjl"
            << "dxlb:text dxnr:text mbsjh:text mbs:integer nrkd:integer hjts:integer rq:text fszt:text";
    }
    void columns()
    {
        QFETCH(QString, table);
        QFETCH(QString, expected);
        TempDb db;
        const auto actual = columnsOf(table);
        // Only the listed columns are checked, so a table with more columns than its row names
        // still passes.
        for (const QString &pair : expected.split(' ')) {
            const QString name = pair.section(':', 0, 0);
            QVERIFY2(actual.contains(name), qPrintable(table + "." + name + " is missing"));
            QCOMPARE(typeClass(actual.value(name)), pair.section(':', 1, 1));
        }
    }

    void rootkHasTheTwentyThreePermissionsInOrder()
    {
        TempDb db;
        QStringList names;
        // columnList keeps table order, which this comparison depends on. Twenty-four names are
        // expected: username, then the 23 permissions.
        for (const auto &[name, type] : columnList("rootk"))
            names << name;
        // The server's explicit twin of the file's hidden rowid comes last.
        if (testOnServer())
            QCOMPARE(names.takeLast(), QString("rowid"));
        QCOMPARE(names,
            QStringList({ "username", "会员卡类型", "车型资料", "服务项目设置", "系统参数设置", "营业录入", "会员档案",
                "办理会员卡", "修改会员信息", "删除会员", "充值", "积分兑换", "清除所有会员积分", "清除当前会员积分",
                "消费查询", "充值查询", "营业信息查询", "备份数据", "恢复数据", "增加操作员", "修改密码", "删除操作员",
                "权限设置", "清除资料" }));
    }

    void startingRows()
    {
        TempDb db;
        QCOMPARE(rowCount("userk"), 1);
        const QVariantMap u = rowOf("select * from userk");
        QCOMPARE(u.value("id").toInt(), 1);
        QCOMPARE(u.value("username").toString(), QString("管理员"));
        QCOMPARE(u.value("bz").toString(), QString("拥有最高权限"));
        QVERIFY(u.value("pwd").toString() != "52093716"); // never in the clear
        QVERIFY(Password::verify(u.value("pwd").toString(), "52093716"));

        QCOMPARE(rowCount("rootk"), 1);
        QSqlQuery r = dm().exec("select * from rootk");
        QVERIFY(r.next());
        QCOMPARE(r.value("username").toString(), QString("管理员"));
        // Every permission name Schema reports must be granted, as 1, to the starting operator.
        for (const QString &p : Schema::permissionNames())
            QCOMPARE(r.value(p).toInt(), 1);

        QCOMPARE(rowCount("xtcs"), 1);
        QSqlQuery x = dm().exec("select * from xtcs");
        QVERIFY(x.next());
        QCOMPARE(x.value("id").toInt(), 1);
        // jfl is a money column, so "1.00" is stored as raw 10000.
        QCOMPARE(Money::fromDb(x.value("jfl"))->format00(), QString("1.00"));
        QCOMPARE(x.value("czsendmsg").toInt(), 1);
        QCOMPARE(x.value("xfsendmsg").toInt(), 1);
        QCOMPARE(x.value("dhjfsendmsg").toInt(), 1);
        QCOMPARE(x.value("usepsw").toInt(), 1);
        QCOMPARE(x.value("dxzhanghao").toString(), QString(""));
        QCOMPARE(x.value("dxmm").toString(), QString(""));
        QCOMPARE(x.value("czmsg").toString(),
            QString("您的卡号[CardNO.]于[Date]在我店充值[RechargeAmount]，卡内余额为[Blance]元，欢迎惠顾！"));
        QCOMPARE(x.value("xfmsg").toString(),
            QString("您的卡号[CardNO.]于[Date]在我店消费[ConsumeAmount]，卡内余额为[Blance]元，此次积分为[Points]"
                    "，积分余额[PointsBlance]，欢迎下次光临！"));
        QCOMPARE(x.value("dhjfmsg").toString(),
            QString("您的卡号[CardNO.]于[Date]在我店用积分兑换礼品[Gift]，所用积分[Points]，积分余额[PointsBlance]"
                    "，欢迎惠顾！"));

        // Every other table starts empty.
        for (const char *t :
            { "cxda", "hyda", "hyxfjl", "hyczjl", "hyklx", "fwxm", "cxfwxmjg", "yydj", "yyxd", "dxfsjl" })
            QCOMPARE(rowCount(t), 0);
    }

    void adminPasswordComesFromTheSetting()
    {
        // The setting is read while TempDb creates the database, so it is set just before and
        // unset just after. Later tests therefore keep the default password.
        qputenv("CARWASH_ADMIN_PASSWORD", "s3cret 7");
        TempDb db;
        qunsetenv("CARWASH_ADMIN_PASSWORD");
        const QString stored = dm().scalar("select pwd from userk").toString();
        QVERIFY(Password::verify(stored, "s3cret 7"));
        QVERIFY(!Password::verify(stored, "52093716"));
    }

    void lookupColumnsAreIndexed()
    {
        TempDb db;
        // An empty table is scanned whole by a server's planner unless told otherwise.
        if (testOnServer())
            dm().exec("set enable_seqscan = off");
        for (const auto &[table, column] : QList<std::pair<QString, QString>> {
                 { "hyda", "hykh" }, { "hyda", "sj" }, { "hyxfjl", "rq" }, { "yydj", "yybh" } }) {
            // The server's EXPLAIN returns the plan as text in its first column. SQLite's EXPLAIN
            // QUERY PLAN returns id, parent, notused and detail, and the detail names any index
            // used, hence column 0 or 3.
            QSqlQuery q = dm().exec((testOnServer() ? "explain select * from " : "explain query plan select * from ")
                + table + " where " + column + "='1'");
            QVERIFY(q.next());
            const QString plan = q.value(testOnServer() ? 0 : 3).toString();
            QVERIFY2(plan.contains("INDEX", Qt::CaseInsensitive), qPrintable(plan));
        }
    }

    void dialectTranslatesTheStatementsOneForOne()
    {
        // On the file, money becomes integer (raw ten-thousandths), datetime becomes text and bit
        // becomes integer. Among the values, the decimal 1.0 becomes 10000 and true becomes 1.
        QCOMPARE(Schema::dialect("create table t(id int identity(1,1),a money,b datetime,c bit,d int,e varchar(5))"),
            QString(
                "create table t(id integer primary key autoincrement,a integer,b text,c integer,d int,e varchar(5))"));
        QCOMPARE(Schema::dialect("values (1.0,:a,true,true)"), QString("values (10000,:a,1,1)"));
        // Names that merely contain the words stay as they are.
        QCOMPARE(Schema::dialect("select bitmap, moneybag from x"), QString("select bitmap, moneybag from x"));
        // On the server, money becomes bigint and each character type becomes text collate "C", so
        // comparisons and sorting follow byte order.
        QCOMPARE(Schema::dialect("create table t(id int identity(1,1),a money,b datetime,c bit,e varchar(5))", Engine::Server),
            QString("create table t(id integer generated by default as identity primary key,a bigint,"
                    "b text collate \"C\",c integer,e text collate \"C\")"));
        // A table without an id keeps a row order of its own, as the file's rowid does.
        QCOMPARE(Schema::dialect("create table k(u varchar(9),b bit)", Engine::Server),
            QString("create table k(u text collate \"C\",b integer,rowid bigint generated by default as identity)"));
        // Only the server gets ilike, since PostgreSQL's like is case-sensitive while SQLite's
        // ignores ASCII case by default.
        QCOMPARE(Schema::runtimeDialect("select * from fwxm where pyjm like :p", Engine::Server),
            QString("select * from fwxm where pyjm ilike :p"));
    }

    void connectionSettings()
    {
        TempDb db;
        if (testOnServer()) {
            QVERIFY(dm().isServer());
            QCOMPARE(dm().scalar("show lock_timeout").toString(), QString("5s"));
            return;
        }
        QCOMPARE(dm().scalar("pragma journal_mode").toString(), QString("wal"));
        // The wait for another writer is the program's own busy handler (tests/core/test_busy.cpp).
        QCOMPARE(dm().scalar("pragma synchronous").toInt(), 2); // FULL
    }

    void transactionRollsBackUnlessCommitted()
    {
        TempDb db;
        {
            // A Transaction rolls back on destruction unless commit was called. The inner one
            // therefore undoes only its own insert, and the outer commit keeps one row.
            Transaction tx(dm().db());
            dm().exec("insert into cxda(cx) values('轿车')");
            {
                Transaction inner(dm().db());
                dm().exec("insert into cxda(cx) values('越野车')");
            } // inner rolled back alone
            tx.commit();
        }
        QCOMPARE(rowCount("cxda"), 1);
        {
            // No commit here, so this insert is rolled back and the count stays 1.
            Transaction tx(dm().db());
            dm().exec("insert into cxda(cx) values('面包车')");
        }
        QCOMPARE(rowCount("cxda"), 1);
    }

    void openRefusesMissingAndForeignFiles()
    {
        TempDb db;
        if (testOnServer()) {
            // A server that is not there is refused like a missing file, and quickly.
            QDir().mkpath(db.dir() + "/nowhere");
            QFile conf(db.dir() + "/nowhere/server.conf");
            QVERIFY(conf.open(QIODevice::WriteOnly));
            // The host is a folder, which libpq takes as a socket directory, and no server listens
            // there; open must fail and leave no data file behind.
            conf.write("# a desk whose server is down\nhost=" + db.dir().toUtf8() + " port=1 user=nobody dbname=none\n");
            conf.close();
            QVERIFY(!dm().open(db.dir() + "/nowhere/data.mdb"));
            QVERIFY(!QFile::exists(db.dir() + "/nowhere/data.mdb"));
            // Reopening the test's own database leaves dm() open on it for the rest of the test.
            QVERIFY(dm().open(db.file()));
            return;
        }
        QVERIFY(!dm().open(db.dir() + "/nowhere/data.mdb"));
        QVERIFY(!QFile::exists(db.dir() + "/nowhere/data.mdb"));
        QFile text(db.dir() + "/notes.mdb");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("this is not a database, just some words of text that fill a page\n");
        text.close();
        // A file that exists but holds plain text is refused as not a database.
        QVERIFY(!dm().open(text.fileName()));
        QVERIFY(dm().open(db.file()));
    }

    void keptStatementsSurviveAReopenedConnection()
    {
        TempDb db;
        // Each round commits and then closes the connection. The next round's Transaction and
        // insert must reopen it and still work, so two rows remain at the end.
        for (int round = 0; round < 2; ++round) {
            Transaction tx(dm().db());
            dm().exec("insert into cxda(cx) values('轿车')");
            tx.commit();
            dm().close(); // as a restore does
        }
        QCOMPARE(rowCount("cxda"), 2);
    }

    void lostConnectionReopensByItself()
    {
        TempDb db;
        // rowCount runs against a closed connection; it must get its answer and leave the
        // connection open.
        dm().close();
        QCOMPARE(rowCount("userk"), 1);
        QVERIFY(dm().isOpen());
    }
};

CARWASH_TEST(SchemaTest)
#include "test_schema.moc"
