#include "core/sms.h"
#include "data/dmcode.h"
#include "data/secret.h"
#include "fakegateway.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
const QString kPassword = QStringLiteral("p+w&d 密");
const QString kText = QStringLiteral("您的卡号A+1&2于今天消费 13 元");

QStringList statuses()
{
    QStringList out;
    QSqlQuery q = dm().exec(QStringLiteral("select fszt from dxfsjl order by id"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void queue(int n, int from = 1)
{
    for (int i = from; i < from + n; ++i)
        Sms::QueueSms(
            QStringLiteral("消费"), kText, QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')), 1, 1, 1);
}
} // namespace

class SenderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDb> db_;
    std::unique_ptr<QTemporaryDir> home_; // the sender's runtime and config folders
    std::unique_ptr<QLockFile> mainLock_; // stands for the running main program

    QString mainLockPath() const
    {
        return QDir(home_->filePath(QStringLiteral("run"))).filePath(QStringLiteral("朔岚洗车行业软件.lock"));
    }

    void writeIni(const QString &text)
    {
        QFile f(QDir(db_->dir()).filePath(QStringLiteral("Database/sms.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    void gatewayIni(const FakeGateway &g, const QString &extra = {})
    {
        writeIni(QStringLiteral("[gateway]\nurl=%1\ntimeout=0.5\nretries=2\nbackoff=0.05\n[sender]\npoll=0.1\n%2")
                     .arg(g.url(), extra));
    }

    std::unique_ptr<QProcess> start()
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(qEnvironmentVariable("CARWASH_SENDMSG"));
        p->setWorkingDirectory(db_->dir());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_->filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_->filePath(QStringLiteral("config")));
        p->setProcessEnvironment(env);
        p->start();
        if (!p->waitForStarted(5000))
            qFatal("SendMSG does not start");
        return p;
    }

    // Runs the test's event loop (the fake gateway lives in it) until the sender ends; its stderr.
    static QString finish(QProcess &p, int ms = 15000)
    {
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) {
            p.kill();
            p.waitForFinished();
            return QStringLiteral("did not end");
        }
        return QString::fromLocal8Bit(p.readAllStandardError());
    }

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(qEnvironmentVariable("CARWASH_SENDMSG")), "CARWASH_SENDMSG"); }

    void init()
    {
        db_ = std::make_unique<TempDb>();
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(home_->filePath(QStringLiteral("run"))));
        QFile::setPermissions(home_->filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Secret::setKeyPath(home_->filePath(QStringLiteral("config/carwash/secret.key")));
        dm().exec(QStringLiteral("update xtcs set dxzhanghao=:a,dxmm=:p"),
            { { "a", QStringLiteral("shop01") }, { "p", Secret::seal(kPassword) } });
        mainLock_ = std::make_unique<QLockFile>(mainLockPath());
    }
    void cleanup()
    {
        mainLock_.reset();
        Secret::setKeyPath(QString());
        db_.reset();
        home_.reset();
    }

    // With the main program not running the sender works through the outbox once and ends.
    void outcome_data()
    {
        QTest::addColumn<QString>("ini"); // %1: the gateway's URL; empty: no file
        QTest::addColumn<QList<int>>("answers"); // by request; past the end: 200
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("requests");

        const QString ini = QStringLiteral("[gateway]\nurl=%1\ntimeout=0.5\nretries=2\nbackoff=0.05\n");
        QTest::newRow("success") << ini << QList<int> { 200 } << "1.发送成功" << 1;
        QTest::newRow("another 2xx") << ini << QList<int> { 204 } << "1.发送成功" << 1;
        QTest::newRow("server error, retried to the end")
            << ini << QList<int> { 500, 500, 500 } << "2.发送失败：HTTP 500" << 3;
        QTest::newRow("server error, then through") << ini << QList<int> { 503 } << "1.发送成功" << 2;
        QTest::newRow("refused, never retried") << ini << QList<int> { 403 } << "2.发送失败：HTTP 403" << 1;
        QTest::newRow("no retries set") << QStringLiteral("[gateway]\nurl=%1\nretries=0\n") << QList<int> { 500 }
                                        << "2.发送失败：HTTP 500" << 1;
        // A timed-out message may have gone out: it is not sent again.
        QTest::newRow("timeout") << ini << QList<int> { FakeGateway::Hang } << "2.发送结果未知：短信网关无应答（超时）"
                                 << 1;
        QTest::newRow("no file") << QString() << QList<int>() << "未发送" << 0;
        QTest::newRow("no url") << QStringLiteral("[gateway]\ntimeout=1\n") << QList<int>() << "未发送" << 0;
        QTest::newRow("not a web address")
            << QStringLiteral("[gateway]\nurl=ftp://127.0.0.1/%1\n") << QList<int>() << "未发送" << 0;
    }
    void outcome()
    {
        QFETCH(QString, ini);
        QFETCH(QList<int>, answers);
        QFETCH(QString, status);
        QFETCH(int, requests);
        FakeGateway gateway;
        gateway.setAnswer([answers](int n) { return n <= answers.size() ? answers[n - 1] : 200; });
        if (!ini.isEmpty())
            writeIni(ini.contains(QLatin1String("%1")) ? ini.arg(gateway.url()) : ini);
        queue(1);
        auto p = start();
        const QString log = finish(*p);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(statuses(), QStringList { status });
        QCOMPARE(gateway.count(), requests);
        for (const auto &form : gateway.forms) {
            QCOMPARE(form.value("account"), QStringLiteral("shop01"));
            QCOMPARE(form.value("password"), kPassword);
            QCOMPARE(form.value("mobile"), QStringLiteral("13800000001"));
            QCOMPARE(form.value("text"), kText);
        }
        QVERIFY2(!log.contains(kPassword) && !log.contains(QUrl::toPercentEncoding(kPassword)), qPrintable(log));
        if (requests > 0)
            QVERIFY2(log.contains(status), qPrintable(log));
    }

    void gatewayDown()
    {
        quint16 port = 0;
        {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
        }
        writeIni(
            QStringLiteral("[gateway]\nurl=http://127.0.0.1:%1/\ntimeout=0.5\nretries=2\nbackoff=0.05\n").arg(port));
        queue(2);
        auto p = start();
        const QString log = finish(*p);
        QCOMPARE(statuses(), QStringList(2, QStringLiteral("2.发送失败：无法连接短信网关")));
        QCOMPARE(log.count(QStringLiteral("后重试")), 4); // two retries for each of the two
    }

    void passwordThatCannotBeOpened()
    {
        FakeGateway gateway;
        gatewayIni(gateway);
        // Sealed with a key the sender does not have.
        QTemporaryDir other;
        Secret::setKeyPath(other.filePath(QStringLiteral("k")));
        dm().exec(QStringLiteral("update xtcs set dxmm=:p"), { { "p", Secret::seal(kPassword) } });
        queue(1);
        auto p = start();
        const QString log = finish(*p);
        QCOMPARE(statuses(), QStringList { QStringLiteral("未发送") });
        QCOMPARE(gateway.count(), 0);
        QVERIFY2(log.contains(QStringLiteral("短信密码无法解开")), qPrintable(log));
    }

    void killedMidBatchAndRestarted()
    {
        FakeGateway gateway;
        gateway.setAnswer([](int n) { return n == 3 ? FakeGateway::Hang : 200; });
        writeIni(QStringLiteral("[gateway]\nurl=%1\ntimeout=30\n[sender]\npoll=0.1\n").arg(gateway.url()));
        queue(5);
        QVERIFY(mainLock_->tryLock(0));
        auto first = start();
        QVERIFY(QTest::qWaitFor([&] { return gateway.count() == 3; }, 10000));
        first->kill();
        QVERIFY(first->waitForFinished(5000));

        gateway.setAnswer([](int) { return 200; });
        auto second = start();
        QVERIFY(QTest::qWaitFor([&] { return !statuses().contains(QStringLiteral("未发送")); }, 10000));
        mainLock_->unlock();
        const QString log = finish(*second);
        QCOMPARE(statuses(),
            QStringList({ "1.发送成功", "1.发送成功", "2.发送结果未知：发送程序中断", "1.发送成功", "1.发送成功" }));
        QStringList mobiles;
        for (const auto &form : gateway.forms)
            mobiles << form.value("mobile");
        QCOMPARE(mobiles, QStringList({ "13800000001", "13800000002", "13800000003", "13800000004", "13800000005" }));
        QVERIFY2(log.contains(QStringLiteral("不再重发")), qPrintable(log));
    }

    void deskWritesWhileSending()
    {
        FakeGateway gateway;
        gatewayIni(gateway);
        QVERIFY(mainLock_->tryLock(0));
        auto sender = start();
        QVERIFY(QTest::qWaitFor(
            [this] { return QFile::exists(QDir(db_->dir()).filePath(QStringLiteral("Database/SendMSG.lock"))); },
            5000));
        // A second sender on the same database leaves the work to the first.
        auto second = start();
        QVERIFY(second->waitForFinished(5000));
        QVERIFY(QString::fromLocal8Bit(second->readAllStandardError()).contains(QStringLiteral("已有一个发送程序")));

        constexpr int kBatches = 60;
        for (int i = 0; i < kBatches; ++i) {
            // The desk's writes of a settlement: several rows in one transaction.
            Transaction tx(dm().db());
            queue(2, 2 * i + 1);
            dm().exec(QStringLiteral("update xtcs set jfl=jfl"));
            tx.commit();
            QTest::qWait(2);
        }
        QVERIFY(QTest::qWaitFor([] { return statuses().count(QStringLiteral("1.发送成功")) == 2 * kBatches; }, 20000));
        mainLock_->unlock();
        const QString log = finish(*sender);
        QVERIFY2(!log.contains(QStringLiteral("did not end")), "the sender outlived the main program");
        QVERIFY2(
            !log.contains(QStringLiteral("locked"), Qt::CaseInsensitive) && !log.contains(QStringLiteral("数据库")),
            qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("主程序已退出")), qPrintable(log));
        QCOMPARE(gateway.count(), 2 * kBatches);
        QSet<QString> mobiles;
        for (const auto &form : gateway.forms)
            mobiles.insert(form.value("mobile"));
        QCOMPARE(mobiles.size(), 2 * kBatches);
    }
};

CARWASH_TEST(SenderTest)
#include "test_sender.moc"
