// carwash-initdb --server, run as the shop's IT person runs it: a process against the test cluster.
#include "core/audit.h"
#include "core/operators.h"
#include "core/settings.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/money.h"
#include "data/schema.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

Outcome initdb(const QStringList &args)
{
    const QString tool = qEnvironmentVariable("CARWASH_INITDB");
    if (tool.isEmpty())
        qFatal("CARWASH_INITDB names the tool under test");
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(-1);
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

QString dataFile(const QString &dir) { return dir + QStringLiteral("/Database/data.mdb"); }
QString confFile(const QString &dir) { return dir + QStringLiteral("/Database/server.conf"); }

int modeOf(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QStringList shopTables()
{
    return Schema::tableNames() + QStringList { "xtsz", "czrz", "hyxfcx", "hybk", "czbs", "skfs", "skjl" };
}

// A connection of the test's own to a server database, beside the data module's.
QSqlDatabase server(const QString &conninfo = testServerConninfo())
{
    const QString name = QStringLiteral("initdb-test");
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!Engines::openServer(db, conninfo))
        qFatal("cannot reach the test server: %s", qPrintable(db.lastError().text()));
    return db;
}

// Every row of a table in the order of its key, each value as text ("∅" for NULL), the columns
// the file has and the row key the server keeps for tables without an id.
QStringList snapshot(const QString &table, const QStringList &columns)
{
    QStringList cols = columns;
    if (!cols.contains("id"))
        cols.prepend("rowid");
    QStringList rows;
    for (const QVariantMap &row : rowsOf(QStringLiteral("select %1 from %2 order by %3")
                                             .arg(cols.join(','), table, cols.contains("id") ? "id" : "rowid"))) {
        QStringList values;
        for (const QString &c : cols) {
            const QVariant v = row.value(c);
            values << (v.isNull() ? QStringLiteral("∅") : v.toString());
        }
        rows << values.join(QChar(0x1f));
    }
    return rows;
}

QStringList fileColumns(const QString &table)
{
    QStringList out;
    for (const QVariantMap &row :
        rowsOf(QStringLiteral("select name from pragma_table_info('%1') order by cid").arg(table)))
        out << row.value("name").toString();
    return out;
}

// Texts that must arrive byte for byte.
const QString kOddName = QStringLiteral("王🚗 ﻿Ａ\r\n\té");
const QString kSpacedPlate = QStringLiteral("  晋A·12345  ");
} // namespace

class InitdbServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!testOnServer())
            QSKIP("carwash-initdb --server needs the test cluster (the data_pg run)");
    }

    void init()
    {
        dm().close();
        emptyServerDatabase();
    }

    void cleanupTestCase() { dm().close(); }

    void aNewServerShopOpensAndTheAdministratorLogsIn()
    {
        QTemporaryDir dir;
        const Outcome r = initdb({ "--server", testServerConninfo(), dir.path() });
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile conf(confFile(dir.path()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(conf.readAll()).trimmed(), testServerConninfo());
        QCOMPARE(modeOf(conf.fileName()), 0600);
        QCOMPARE(modeOf(dir.path() + "/Database"), 0700);
        QVERIFY(!QFile::exists(dataFile(dir.path())));

        QVERIFY(dm().open(dataFile(dir.path())));
        QVERIFY(dm().isServer());
        for (const QString &t : shopTables())
            QVERIFY2(Schema::hasTable(dm().db(), t), qPrintable(t));
        QVERIFY(Operators::checkLogin("管理员", Schema::adminStartingPassword()));
        QVERIFY(!Operators::checkLogin("管理员", Schema::adminStartingPassword() + "0"));
        dm().setOperatorName("管理员");
        for (const QString &p : Schema::permissionNames())
            QVERIFY2(dm().HasRight(p), qPrintable(p));
        QVERIFY(Settings::read().id.isValid());
        QCOMPARE(seedCard({ .hykh = "1001", .xm = "张三" }), qint64(1));
        QCOMPARE(rowOf("select xm from hyda where hykh='1001'").value("xm").toString(), "张三");
    }

    void runningAgainChangesNothing_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("same folder") << true;
        QTest::newRow("another folder") << false;
    }
    void runningAgainChangesNothing()
    {
        QFETCH(bool, sameFolder);
        QTemporaryDir first;
        QTemporaryDir second;
        QCOMPARE(initdb({ "--server", testServerConninfo(), first.path() }).code, 0);
        QVERIFY(dm().open(dataFile(first.path())));
        seedCard({ .hykh = "1001", .sycs = 5 });
        dm().close();
        QFile conf(confFile(first.path()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray confBefore = conf.readAll();
        conf.close();

        const QString again = sameFolder ? first.path() : second.path();
        const Outcome r = initdb({ "--server", testServerConninfo(), again });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("未作改动"), qPrintable(r.err));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QCOMPARE(conf.readAll(), confBefore);
        QVERIFY(!QFileInfo::exists(second.path() + "/Database"));
        QVERIFY(dm().open(dataFile(first.path())));
        QCOMPARE(rowOf("select sycs from hyda where hykh='1001'").value("sycs").toInt(), 5);
        QCOMPARE(rowCount("hyda"), 1);
        QCOMPARE(rowCount("userk"), 1);
        QCOMPARE(rowCount("rootk"), 1);
        QCOMPARE(rowCount("xtcs"), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QString>("prepare"); // run on the test database first
        QTest::addColumn<int>("code");
        const QString ours = testServerConninfo();
        QTest::newRow("password keyword") << ours + " password=geheim"
                                          << "" << 2;
        QTest::newRow("password in a URI") << "postgresql://carwash:geheim@localhost/shop"
                                           << "" << 2;
        QTest::newRow("one of the program's tables there") << ours << "create table czrz(id integer, dz text)" << 2;
        QTest::newRow("database not in UTF8") << ours + " dbname=" + asciiDatabase() << "" << 2;
        QTest::newRow("server unreachable") << "host=/nonexistent-carwash-socket port=1 dbname=shop"
                                            << "" << 1;
    }
    void refusals()
    {
        QFETCH(QString, conninfo);
        QFETCH(QString, prepare);
        QFETCH(int, code);
        if (!prepare.isEmpty())
            Sql::exec(server(), prepare);
        QTemporaryDir dir;
        const Outcome r = initdb({ "--server", conninfo, dir.path() });
        QCOMPARE(r.code, code);
        QVERIFY(!r.err.trimmed().isEmpty());
        QVERIFY(!QFileInfo::exists(dir.path() + "/Database"));
        QVERIFY(!Schema::hasTable(server(), "hyda"));
        if (!prepare.isEmpty())
            QVERIFY(Schema::hasTable(server(), "czrz"));
    }

    void aFileShopMovesAcrossWhole()
    {
        QTemporaryDir source;
        QTemporaryDir target;
        Schema::createFile(dataFile(source.path()));
        QVERIFY(dm().open(dataFile(source.path())));
        QVERIFY(!dm().isServer());
        const qint64 lastCard = seedFileShop();
        QMap<QString, QStringList> columns;
        QMap<QString, QStringList> before;
        for (const QString &t : shopTables()) {
            columns[t] = fileColumns(t);
            before[t] = snapshot(t, columns[t]);
        }
        const Money balance = Money::fromRaw(dm().scalar("select sum(ye) from hyda").toLongLong());
        dm().close();

        const Outcome r
            = initdb({ "--server", testServerConninfo(), "--from", dataFile(source.path()), target.path() });
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
        // The report: one line per figure, each side the same, the balance as the file sums it.
        static const QRegularExpression line(QStringLiteral("^  (\\w+) (\\S+(?: 合计)?)：(\\S+) / (\\S+)  (\\S+)$"),
            QRegularExpression::MultilineOption);
        QSet<QString> reported;
        for (auto it = line.globalMatch(r.out); it.hasNext();) {
            const auto m = it.next();
            QCOMPARE(m.captured(3), m.captured(4));
            QCOMPARE(m.captured(5), QString("一致"));
            reported << m.captured(1) + ' ' + m.captured(2);
            if (m.captured(1) == "hyda" && m.captured(2) == "ye 合计")
                QCOMPARE(m.captured(3), balance.toPlainString());
        }
        for (const QString &t : shopTables())
            QVERIFY2(reported.contains(t + " 行数"), qPrintable(t));
        for (const char *sum : { "hyda sycs 合计", "hyda jf 合计", "hyxfjl kycs 合计", "hyxfjl xfje 合计",
                 "hyczjl czje 合计", "hyczjl ye 合计" })
            QVERIFY2(reported.contains(sum), sum);

        QVERIFY(dm().open(dataFile(target.path())));
        QVERIFY(dm().isServer());
        for (const QString &t : shopTables())
            QCOMPARE(snapshot(t, columns[t]), before[t]);
        QCOMPARE(rowOf("select xm from hyda where hykh='1001'").value("xm").toString().toUtf8(), kOddName.toUtf8());
        QCOMPARE(
            rowOf("select cphm from hyda where hykh='1001'").value("cphm").toString().toUtf8(), kSpacedPlate.toUtf8());

        // Operators log in with their own passwords; rights and settings are the file's.
        QVERIFY(Operators::checkLogin("小王", "xw-1234"));
        QVERIFY(!Operators::checkLogin("小王", Schema::adminStartingPassword()));
        QVERIFY(Operators::checkLogin("管理员", "admin-2"));
        QCOMPARE(Operators::rightsOf("小王"), (QSet<QString> { "营业录入", "充值" }));
        dm().setOperatorName("李四");
        QVERIFY(dm().HasRight("会员档案"));
        const SystemSettings s = Settings::read();
        QCOMPARE(s.pointsRate, Money::fromRaw(25000));
        QVERIFY(s.usePassword);
        QVERIFY(s.showAllFeatures);
        QCOMPARE(s.receipt.paperWidth, 80);

        // New rows continue after the file's: the deleted last card's id is not given again.
        QCOMPARE(seedCard({ .hykh = "2001" }), lastCard + 1);
        dm().setOperatorName("小王");
        const qint64 trail = dm().scalar("select max(id) from czrz").toLongLong();
        Audit::record("测试", "2001", "", "");
        QCOMPARE(dm().scalar("select max(id) from czrz").toLongLong(), trail + 1);
        const QVariant added = Operators::add("小赵", "zz-1", "");
        QCOMPARE(added.toLongLong(), dm().scalar("select max(id) from userk").toLongLong());
        QCOMPARE(rowCount("userk", "username='小赵'"), 1);
    }

    void aFaultyFileMovesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told"); // what the message names
        QTest::newRow("text in a money column") << "update hyda set ye='十元'"
                                                << "ye";
        QTest::newRow("bytes that are not UTF-8") << "update hyda set xm=cast(x'c4e3' as text)"
                                                  << "xm";
        QTest::newRow("a column the program lacks") << "alter table hyda add column bz2 text"
                                                    << "bz2";
        QTest::newRow("an order number twice")
            << "drop index ix_yydj_yybh; insert into yydj(yybh) values('Y1'); insert into yydj(yybh) values('Y1')"
            << "yydj";
    }
    void aFaultyFileMovesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        QTemporaryDir source;
        QTemporaryDir target;
        Schema::createFile(dataFile(source.path()));
        QVERIFY(dm().open(dataFile(source.path())));
        seedCard({ .hykh = "1001", .xm = "张三", .ye = 10000 });
        for (const QString &st : fault.split("; "))
            dm().exec(st);
        dm().close();
        const Outcome r
            = initdb({ "--server", testServerConninfo(), "--from", dataFile(source.path()), target.path() });
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(told), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(target.path() + "/Database"));
        QVERIFY(!Schema::hasTable(server(), "hyda"));
    }

    // A server that drops a row unasked (here a trigger the shop did not make) must not pass the check.
    void aMoveThatLosesARowIsUndone()
    {
        QSqlDatabase db = server();
        Sql::exec(db,
            "create function lose_row() returns trigger language plpgsql as "
            "$$begin return null; end$$");
        Sql::exec(db,
            "create function arm_loss() returns event_trigger language plpgsql as $$ "
            "declare o record; begin for o in select * from pg_event_trigger_ddl_commands() loop "
            "if o.object_identity = 'public.hyda' then execute 'create trigger lose before insert on hyda "
            "for each row when (new.hykh = ''1002'') execute function lose_row()'; end if; end loop; end $$");
        Sql::exec(db,
            "create event trigger arm_loss on ddl_command_end when tag in ('CREATE TABLE') execute function "
            "arm_loss()");
        struct Disarm {
            QSqlDatabase db;
            ~Disarm() { QSqlQuery(db).exec("drop event trigger if exists arm_loss"); }
        } disarm { db };

        QTemporaryDir source;
        QTemporaryDir target;
        Schema::createFile(dataFile(source.path()));
        QVERIFY(dm().open(dataFile(source.path())));
        seedCard({ .hykh = "1001", .sycs = 3 });
        seedCard({ .hykh = "1002", .sycs = 4 });
        dm().close();
        const Outcome r
            = initdb({ "--server", testServerConninfo(), "--from", dataFile(source.path()), target.path() });
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains("hyda 行数：2 / 1  不一致"), qPrintable(r.out));
        QVERIFY2(r.out.contains("hyda sycs 合计：7 / 3  不一致"), qPrintable(r.out));
        QVERIFY(!QFileInfo::exists(target.path() + "/Database"));
        QVERIFY(!Schema::hasTable(server(), "hyda"));
    }

private:
    // A database on the cluster whose texts are not UTF-8.
    static QString asciiDatabase()
    {
        const QString name = QStringLiteral("t_%1_ascii").arg(QCoreApplication::applicationPid());
        QSqlDatabase db = server(testServerConninfo() + " dbname=postgres");
        QSqlQuery(db).exec("drop database if exists " + name);
        Sql::exec(db, "create database " + name + " encoding 'SQL_ASCII' template template0");
        db.close();
        return name;
    }

    // A shop as a file holds it after some years: members, records, orders, operators with their own
    // passwords and rights, settings, the trail, reversals and reissues. Its highest card is deleted,
    // so only the file's own counter knows that id was given. The id of that card.
    static qint64 seedFileShop()
    {
        dm().setOperatorName("管理员");
        Operators::add("小王", "xw-1234", "夜班");
        Operators::saveRights("小王", { "营业录入", "充值" });
        Operators::setPassword(dm().scalar("select id from userk where username='管理员'"), "admin-2");
        // The first of two rows decides, by the file's row numbers, not the order they were written in.
        dm().exec("insert into rootk(rowid, username, 会员档案) values(10, '李四', 0)");
        dm().exec("insert into rootk(rowid, username, 会员档案) values(5, '李四', 1)");
        SystemSettings s = Settings::read();
        s.pointsRate = Money::fromRaw(25000);
        s.usePassword = true;
        s.showAllFeatures = true;
        s.receipt.paperWidth = 80;
        Settings::write(s);

        seedCard({ .hykh = "1001",
            .klx = "次卡",
            .xm = kOddName,
            .sj = "13800000000",
            .cx = "大众",
            .cphm = kSpacedPlate,
            .zt = "正常",
            .xfmm = cachedHash("1234"),
            .sycs = 12,
            .ye = 1234567,
            .jf = 50000,
            .bkrq = "2020-02-29 08:00:00" });
        seedCard({ .hykh = "1002", .xm = "李四", .sycs = 0, .ye = -20000, .jf = 0 });
        seedCard({ .hykh = "1003" }); // NULLs stay NULL
        seedCard({ .hykh = "007", .xm = "00123", .ye = qint64(9'000'000'000'000'000) });
        const qint64 last = seedCard({ .hykh = "1009", .xm = "已删" });
        dm().exec("delete from hyda where id=:id", { { "id", last } });
        dm().exec("insert into cxda(cx) values('大众'),('丰田')");
        dm().exec("insert into hyklx(hyklx, zk) values('次卡', 9000)");
        dm().exec("insert into fwxm(fwxmmc, pyjm, jg) values('精洗', 'JX', 300000)");
        dm().exec("insert into cxfwxmjg(fwxmmc, cx, pyjm, jg) values('精洗', '大众', 'JX', 350000)");
        dm().exec("insert into hyxfjl(rq, hykh, xm, yybh, xfje, jf, kycs) values"
                  "('2024-01-02 10:00:00', '1001', '王', null, null, null, 11),"
                  "('2024-01-03 10:00:00', '1001', '王', 'Y1', 350000, 3500, 11),"
                  "('2024-01-04 10:00:00', '1001', '王', null, null, null, 12)");
        dm().exec("delete from hyxfjl where id=2");
        dm().exec("insert into hyxfcx(rq, yid, cxid, hykh, czy, yy) values('2024-01-04 10:00:00', 1, 3, '1001', "
                  "'小王', '刷错')");
        dm().exec("insert into hyczjl(rq, hykh, klx, xm, lsye, czje, ye, scje, kycs) values"
                  "('2024-01-01 09:00:00', '1001', '次卡', '王', 0, 1000000, 1000000, 0, 10),"
                  "('2024-01-05 09:00:00', '1001', '次卡', '王', 1000000, 234567, 1234567, 5000, 2)");
        dm().exec(
            "insert into yydj(rq, yybh, hykh, xm, hjje, ssje, zt) values('2024-01-03 09:00:00', 'Y1', '1001', '王', "
            "350000, 350000, '已结算')");
        dm().exec("insert into yyxd(yybh, xmmc, cx, je, ssje) values('Y1', '精洗', '大众', 350000, 350000)");
        dm().exec(
            "insert into dxfsjl(dxlb, dxnr, mbsjh, mbs, nrkd, hjts, rq, fszt) values('消费', '您好', '13800000000', 1, "
            "4, 1, '2024-01-03 10:00:01', '1.发送成功')");
        dm().exec("insert into hybk(rq, jkh, xkh, czy) values('2024-01-06 09:00:00', '0999', '1001', '小王')");
        Audit::record("充值", "1001", "余额:0", "余额:100");
        return last;
    }
};

CARWASH_TEST(InitdbServerTest)
#include "test_initdb.moc"
