/*
 * Tests the SMS sender end to end. Most tests queue messages into a temporary database and write
 * Database/sms.ini pointing at a FakeGateway. They then start the program named by CARWASH_SENDMSG
 * and pump this process's event loop so the in-process gateway can answer, before comparing row
 * statuses with what the gateway received. A QLockFile in the sender's runtime folder plays the
 * main program: while it is held the sender keeps polling, and once it is released the sender
 * finishes. Two tests drive a Sender object directly under a settable Clock, to check timing
 * without waiting.
 */
#include "core/cardledger.h"
#include "core/cardtypes.h"
#include "core/settings.h"
#include "core/sms.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/secret.h"
#include "fakegateway.h"
#include "sender/sender.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "testcerts.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// The password and text hold '+', '&', spaces and non-ASCII characters, so both the sender's form
// encoding and the fake gateway's decoding are exercised.
const QString kPassword = QStringLiteral("p+w&d 密");
const QString kText = QStringLiteral("您的卡号A+1&2于今天消费 13 元");

QStringList statuses()
{
    QStringList out;
    // Ordering by id gives the statuses in queue order, which the tests compare position by
    // position.
    QSqlQuery q = dm().exec(QStringLiteral("select fszt from dxfsjl order by id"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList mobiles(const FakeGateway &g)
{
    QStringList out;
    for (const auto &form : g.forms)
        out << form.value("mobile");
    return out;
}

QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
    return out;
}

// A port that nothing listens on, until a gateway is opened there.
quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    // The probe closes its listener when it goes out of scope, so the returned port is free but
    // unlistened until a FakeGateway opens it.
    return probe.serverPort();
}

// Reads a running sender's standard error into `log` until it holds `text`.
bool waitForLog(QProcess &p, QString &log, const QString &text, int ms = 10000)
{
    return QTest::qWaitFor(
        [&] {
            // readAllStandardError drains the pipe, so the text read here exists only in log;
            // callers append finish's output to log to keep the whole stderr.
            log += QString::fromLocal8Bit(p.readAllStandardError());
            return log.contains(text);
        },
        ms);
}

void queue(int n, int from = 1)
{
    // Messages are numbered from `from`, so queue(2, 4) queues 13800000004 and 13800000005,
    // matching numbered(4, 5).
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
        // start() sets XDG_RUNTIME_DIR to this same run folder, so the lock taken here is the one
        // the spawned sender can see.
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
        // The short timeout, backoff and poll keep each test within seconds; extra lands inside
        // the [sender] section.
        writeIni(QStringLiteral("[gateway]\nurl=%1\ntimeout=0.5\nretries=2\nbackoff=0.05\n[sender]\npoll=0.1\n%2")
                     .arg(g.url(), extra));
    }

    QString iniPath() const { return QDir(db_->dir()).filePath(QStringLiteral("Database/sms.ini")); }

    // The sender of the shop in `folder` (the test's own by default), as the login starts it.
    std::unique_ptr<QProcess> start(const QString &folder = {}, const QProcessEnvironment &extra = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(qEnvironmentVariable("CARWASH_SENDMSG"));
        // The working directory selects the shop: the test's own database folder, or another
        // desk's folder in twoSendersOnOneServer.
        p->setWorkingDirectory(folder.isEmpty() ? db_->dir() : folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        // The runtime and config folders point into the per-test temporary home, so lock files and
        // the secret key never leak between tests.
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
        // qWaitFor keeps processing events while it waits, which lets the FakeGateway living in
        // this process answer; a blocking waitForFinished would stall it.
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) {
            p.kill();
            p.waitForFinished();
            // deskWritesWhileSending looks for this exact text to tell a timeout from a normal
            // end.
            return QStringLiteral("did not end");
        }
        // Only stderr not already drained by waitForLog is returned.
        return QString::fromLocal8Bit(p.readAllStandardError());
    }

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(qEnvironmentVariable("CARWASH_SENDMSG")), "CARWASH_SENDMSG"); }

    void init()
    {
        db_ = std::make_unique<TempDb>();
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(home_->filePath(QStringLiteral("run"))));
        // The runtime folder gets owner-only permissions, as the XDG spec requires of a runtime
        // directory.
        QFile::setPermissions(home_->filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The key path matches XDG_CONFIG_HOME/carwash/secret.key under the sender's environment,
        // so the sender can open what Secret::seal produces here.
        Secret::setKeyPath(home_->filePath(QStringLiteral("config/carwash/secret.key")));
        dm().exec(QStringLiteral("update xtcs set dxzhanghao=:a,dxmm=:p"),
            { { "a", QStringLiteral("shop01") }, { "p", Secret::seal(kPassword) } });
        // The lock is created but not taken; tests that need the sender to keep running call
        // tryLock before starting it.
        mainLock_ = std::make_unique<QLockFile>(mainLockPath());
    }
    void cleanup()
    {
        Clock::set({});
        // The lock goes before home_, whose run folder holds its file.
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
        // Past the request everything is final: the gateway may have sent it before it failed.
        QTest::newRow("server error") << ini << QList<int> { 500 } << "2.发送结果未知：HTTP 500" << 1;
        QTest::newRow("unavailable, then it would pass")
            << ini << QList<int> { 503 } << "2.发送结果未知：HTTP 503" << 1;
        QTest::newRow("refused, never retried") << ini << QList<int> { 403 } << "2.发送失败：HTTP 403" << 1;
        QTest::newRow("throttled") << ini << QList<int> { 429 } << "2.发送失败：HTTP 429" << 1;
        // This row has no timeout or backoff keys and retries=5, yet the expected request count is
        // still one.
        QTest::newRow("old retries key") << QStringLiteral("[gateway]\nurl=%1\nretries=5\n") << QList<int> { 500 }
                                         << "2.发送结果未知：HTTP 500" << 1;
        // The network layer must not send it again on a new connection on its own.
        QTest::newRow("closed after reading")
            << ini << QList<int> { FakeGateway::Drop } << "2.发送结果未知：与短信网关的连接中断" << 1;
        QTest::newRow("reset after reading")
            << ini << QList<int> { FakeGateway::Reset } << "2.发送结果未知：与短信网关的连接中断" << 1;
        // A timed-out message may have gone out: it is not sent again.
        QTest::newRow("timeout") << ini << QList<int> { FakeGateway::Hang } << "2.发送结果未知：短信网关无应答（超时）"
                                 << 1;
        // Without an ini, or with an unusable url, nothing reaches the gateway and the row keeps
        // the unsent status.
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
        // Request numbers start at 1, so answers[n - 1]; requests past the list get 200.
        gateway.setAnswer([answers](int n) { return n <= answers.size() ? answers[n - 1] : 200; });
        if (!ini.isEmpty())
            writeIni(ini.contains(QLatin1String("%1")) ? ini.arg(gateway.url()) : ini);
        queue(1);
        auto p = start();
        const QString log = finish(*p);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(statuses(), QStringList { status });
        QCOMPARE(gateway.count(), requests);
        // One connection per request shows the network layer did not reconnect and resend on its
        // own.
        QCOMPARE(gateway.connections, requests);
        for (const auto &form : gateway.forms) {
            QCOMPARE(form.value("account"), QStringLiteral("shop01"));
            QCOMPARE(form.value("password"), kPassword);
            QCOMPARE(form.value("mobile"), QStringLiteral("13800000001"));
            QCOMPARE(form.value("text"), kText);
        }
        // The password must appear in the log neither raw nor percent-encoded.
        QVERIFY2(!log.contains(kPassword) && !log.contains(QUrl::toPercentEncoding(kPassword)), qPrintable(log));
        if (requests > 0)
            QVERIFY2(log.contains(status), qPrintable(log));
    }

    // A message that never left waits for the gateway: the one pass of a sender started by hand
    // leaves it unsent.
    void gatewayDown()
    {
        // The port from closedPort refuses connections, so no request ever leaves.
        writeIni(QStringLiteral("[gateway]\nurl=http://127.0.0.1:%1/\ntimeout=0.5\nbackoff=0.05\n").arg(closedPort()));
        queue(2);
        auto p = start();
        const QString log = finish(*p);
        QCOMPARE(statuses(), QStringList(2, QStringLiteral("未发送")));
        // Two messages wait, yet the connection failure is logged only once.
        QCOMPARE(log.count(QStringLiteral("（无法连接短信网关），保持未发送")), 1);
    }

    // Closed for a while, then open: every message goes out once, when it opens.
    void gatewayBackAfterOutage()
    {
        const quint16 port = closedPort();
        writeIni(QStringLiteral("[gateway]\nurl=http://127.0.0.1:%1/sms/send\ntimeout=0.5\nbackoff=0.05\n"
                                "[sender]\npoll=0.05\n")
                     .arg(port));
        queue(3);
        // With the lock held, the sender keeps polling instead of ending after one pass.
        QVERIFY(mainLock_->tryLock(0));
        auto p = start();
        QString log;
        // Waiting for the retry notice proves the first connection attempt failed before the
        // gateway opens on the same port.
        QVERIFY2(waitForLog(*p, log, QStringLiteral("保持未发送，0.1 秒后再试")), qPrintable(log));
        QCOMPARE(statuses(), QStringList(3, QStringLiteral("未发送")));

        FakeGateway gateway(port);
        // The messages must be sent while the sender is still running, with no restart, once the
        // port starts listening.
        QVERIFY(QTest::qWaitFor([] { return statuses() == QStringList(3, QStringLiteral("1.发送成功")); }, 15000));
        mainLock_->unlock();
        log += finish(*p);
        QCOMPARE(mobiles(gateway), numbered(1, 3));
        QVERIFY2(log.contains(QStringLiteral("短信网关已恢复连接")), qPrintable(log));
    }

    // The day's reminders are queued at the sender's first look of the day, once, and sent as any
    // other message.
    void remindersQueuedOnceAndSent()
    {
        QDateTime now(QDate(2025, 1, 31), QTime(8, 0));
        // The lambda captures now by reference, so each later assignment to now moves the sender's
        // clock.
        Clock::set([&now] { return now; });
        CardTypes::add(QStringLiteral("月卡"), Money::fromUnits(1), { QStringLiteral("期限卡"), 1, 0 });
        CardLedger::RechargeCard({ QStringLiteral("A1"), QStringLiteral("月卡"), QStringLiteral("甲"),
            QStringLiteral("13900000001"), {}, {}, {}, Money(), 0 });
        SystemSettings s = Settings::read();
        s.expiryReminderDays = 2;
        s.expiryTemplate = QStringLiteral("卡[CardNO.]于[ExpireDate]到期");
        Settings::write(s);
        const quint16 port = closedPort();
        FakeGateway gateway(port);
        writeIni(QStringLiteral("[gateway]\nurl=http://127.0.0.1:%1/sms/send\n").arg(port));
        Sender sender(db_->dir());
        QVERIFY(sender.open());
        QVERIFY(sender.holdsDatabase());

        now = QDateTime(QDate(2025, 2, 25), QTime(23, 59));
        // The expected message text below shows the card expiring on 2025-02-28. With
        // expiryReminderDays = 2, 02-25 23:59 falls outside the window, and 02-26 00:01 queues one
        // reminder.
        QCOMPARE(sender.remind(), 0); // three days before 2025-02-28
        now = QDateTime(QDate(2025, 2, 26), QTime(0, 1));
        QCOMPARE(sender.remind(), 1);
        // A second look on the same day queues nothing.
        QCOMPARE(sender.remind(), 0);
        sender.pass(GatewaySettings::read(iniPath()));
        QCOMPARE(statuses(), QStringList { QStringLiteral("1.发送成功") });
        QCOMPARE(mobiles(gateway), QStringList { QStringLiteral("13900000001") });
        QCOMPARE(dm().scalar(QStringLiteral("select dxnr from dxfsjl where dxlb='提醒'")).toString(),
            QStringLiteral("卡A1于2025-02-28到期"));
        now = now.addDays(1);
        // On 02-27, still inside the window, the card already reminded is not queued again.
        QCOMPARE(sender.remind(), 0);
    }

    // The pauses between tries grow to five minutes and start afresh with the next outage; only
    // a message that has waited a day through a day without any connection is given up.
    void outageByTheClock()
    {
        QDateTime now(QDate(2024, 5, 1), QTime(8, 0));
        Clock::set([&now] { return now; });
        const quint16 port = closedPort();
        writeIni(QStringLiteral("[gateway]\nurl=http://127.0.0.1:%1/sms/send\ntimeout=0.5\nbackoff=2\n").arg(port));
        const GatewaySettings settings = GatewaySettings::read(iniPath());
        queue(2);
        Sender sender(db_->dir());
        QVERIFY(sender.open());
        QVERIFY(sender.holdsDatabase());

        // With backoff=2 the pause doubles, 2, 4, …, 256, then is capped at 300 seconds.
        const QList<int> pauses { 2, 4, 8, 16, 32, 64, 128, 256, 300, 300 };
        for (const int pause : pauses) {
            sender.pass(settings);
            QCOMPARE(statuses(), QStringList(2, QStringLiteral("未发送")));
            QCOMPARE(now.secsTo(sender.gatewayRetryAt()), pause);
            // One second before the retry time a pass must not try, and must leave the retry time
            // where it was.
            now = now.addSecs(pause - 1);
            sender.pass(settings); // too early: not tried, the pause stands
            QCOMPARE(now.secsTo(sender.gatewayRetryAt()), 1);
            now = now.addSecs(1);
        }

        {
            // The gateway is scoped to this block, so it closes at the block's end and the next
            // outage begins.
            FakeGateway gateway(port);
            sender.pass(settings);
            QCOMPARE(statuses(), QStringList(2, QStringLiteral("1.发送成功")));
            QCOMPARE(mobiles(gateway), numbered(1, 2));
            QVERIFY(!sender.gatewayRetryAt().isValid());
        }

        // The next outage: a day of it.
        const QDateTime outage = now;
        queue(1, 3);
        sender.pass(settings);
        // The first pause of a new outage is 2 seconds again, not 300.
        QCOMPARE(outage.secsTo(sender.gatewayRetryAt()), 2);
        now = outage.addSecs(23 * 3600);
        // Message 4 is queued 23 hours into the outage, so at the outage's day mark it has waited
        // only about an hour.
        queue(1, 4); // waits less than a day when the day is over
        now = outage.addSecs(24 * 3600 - 1);
        sender.pass(settings);
        QCOMPARE(statuses().mid(2), QStringList(2, QStringLiteral("未发送")));
        // Jumping to the retry time crosses 24 hours of outage. Message 3, which waited the whole
        // day, is given up with a failure status, while message 4 stays unsent.
        now = sender.gatewayRetryAt();
        QVERIFY(outage.secsTo(now) >= 24 * 3600);
        sender.pass(settings);
        QCOMPARE(statuses().mid(2), QStringList({ "2.发送失败：无法连接短信网关", "未发送" }));
    }

    void passwordThatCannotBeOpened()
    {
        FakeGateway gateway;
        gatewayIni(gateway);
        // Sealed with a key the sender does not have.
        QTemporaryDir other;
        // Sealing under a key path outside the sender's XDG_CONFIG_HOME leaves the sender with a
        // password it cannot open.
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
        // With timeout=30 the third request hangs long enough for the kill to catch the sender
        // mid-request.
        gateway.setAnswer([](int n) { return n == 3 ? FakeGateway::Hang : 200; });
        writeIni(QStringLiteral("[gateway]\nurl=%1\ntimeout=30\n[sender]\npoll=0.1\n").arg(gateway.url()));
        queue(5);
        QVERIFY(mainLock_->tryLock(0));
        auto first = start();
        QVERIFY(QTest::qWaitFor([&] { return gateway.count() == 3; }, 10000));
        first->kill();
        QVERIFY(first->waitForFinished(5000));

        // On restart every answer is 200. The hanging third message must end with an
        // unknown-result status and never be resent, while 4 and 5 go out.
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
        // Each mobile appears exactly once across both runs, so nothing was sent twice.
        QCOMPARE(mobiles, QStringList({ "13800000001", "13800000002", "13800000003", "13800000004", "13800000005" }));
        QVERIFY2(log.contains(QStringLiteral("不再重发")), qPrintable(log));
    }

    void deskWritesWhileSending()
    {
        FakeGateway gateway;
        gatewayIni(gateway);
        QVERIFY(mainLock_->tryLock(0));
        auto sender = start();
        // The sender's own lock file in the Database folder shows it is up before a second one is
        // started.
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
            // A short wait between batches lets the gateway's events run in this process.
            QTest::qWait(2);
        }
        QVERIFY(QTest::qWaitFor([] { return statuses().count(QStringLiteral("1.发送成功")) == 2 * kBatches; }, 20000));
        mainLock_->unlock();
        const QString log = finish(*sender);
        QVERIFY2(!log.contains(QStringLiteral("did not end")), "the sender outlived the main program");
        // The log may not mention locking or database errors at all.
        QVERIFY2(
            !log.contains(QStringLiteral("locked"), Qt::CaseInsensitive) && !log.contains(QStringLiteral("数据库")),
            qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("主程序已退出")), qPrintable(log));
        QCOMPARE(gateway.count(), 2 * kBatches);
        QSet<QString> mobiles;
        for (const auto &form : gateway.forms)
            mobiles.insert(form.value("mobile"));
        // Distinct mobiles equal to the request count means no message was sent twice.
        QCOMPARE(mobiles.size(), 2 * kBatches);
    }

    // url= is read to the end of its line; the log shows the address without its query.
    void gatewayUrl_data()
    {
        QTest::addColumn<QString>("url"); // %1: the gateway's port
        QTest::addColumn<QByteArray>("target"); // what the gateway is asked for
        QTest::addColumn<QString>("shown"); // %1: the port

        QTest::newRow("semicolon in the path")
            << "http://127.0.0.1:%1/sms/send;jsessionid=1" << QByteArray("/sms/send;jsessionid=1")
            << "http://127.0.0.1:%1/sms/send;jsessionid=1";
        QTest::newRow("key in the query")
            << "http://127.0.0.1:%1/sms/send?key=SECRET;v=2&sign=SECRET"
            << QByteArray("/sms/send?key=SECRET;v=2&sign=SECRET") << "http://127.0.0.1:%1/sms/send";
        QTest::newRow("semicolon, query and fragment")
            << "http://127.0.0.1:%1/send;jsessionid=1?key=SECRET#top;x" << QByteArray("/send;jsessionid=1?key=SECRET")
            << "http://127.0.0.1:%1/send;jsessionid=1";
        QTest::newRow("comma") << "http://127.0.0.1:%1/a,b?key=SECRET,1" << QByteArray("/a,b?key=SECRET,1")
                               << "http://127.0.0.1:%1/a,b";
    }
    void gatewayUrl()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, target);
        QFETCH(QString, shown);
        FakeGateway gateway;
        const QString port = QString::number(gateway.port());
        // The leading ';' comment line and the spaces around '=' check that the ini is still read
        // correctly.
        writeIni(QStringLiteral("; the provider's address\n[gateway]\nurl = %1\ntimeout=2\n").arg(url.arg(port)));
        queue(1);
        auto p = start();
        const QString log = finish(*p);
        QCOMPARE(statuses(), QStringList { QStringLiteral("1.发送成功") });
        QCOMPARE(gateway.targets, QList<QByteArray> { target });
        // The trailing newline makes the logged address match exactly, with no query left behind.
        QVERIFY2(log.contains(QStringLiteral("短信网关已配置：") + shown.arg(port) + u'\n'), qPrintable(log));
        // Query secrets such as key= and sign= must never reach the log.
        QVERIFY2(!log.contains(QStringLiteral("SECRET")), qPrintable(log));
    }

    // https goes through a certificate signed by a CA the sender trusts, and nowhere else.
    void https_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("trusted") << true << "1.发送成功" << 1;
        // Nothing left the machine: the message waits for a certificate that holds.
        QTest::newRow("not trusted") << false << "未发送" << 0;
    }
    void https()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, status);
        QFETCH(int, requests);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(QByteArray(kGatewayCertificate)));
        tls.setPrivateKey(QSslKey(QByteArray(kGatewayKey), QSsl::Rsa));
        // VerifyNone keeps the fake gateway from asking the sender for a client certificate.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        FakeGateway gateway(0, tls);
        QFile ca(QDir(db_->dir()).filePath(QStringLiteral("Database/gateway-ca.pem")));
        // The CA file is written in both rows, but only the trusted row names it through cacert,
        // so the other row must be refused by the default trust.
        QVERIFY(ca.open(QIODevice::WriteOnly) && ca.write(kTestCa) > 0);
        ca.close();
        writeIni(QStringLiteral("[gateway]\nurl=%1\ntimeout=5\n%2")
                     .arg(gateway.url(), trusted ? QStringLiteral("cacert=gateway-ca.pem\n") : QString()));
        queue(1);
        auto p = start();
        const QString log = finish(*p);
        QCOMPARE(statuses(), QStringList { status });
        QCOMPARE(gateway.count(), requests);
        if (!trusted)
            QVERIFY2(log.contains(QStringLiteral("短信网关证书无效")), qPrintable(log));
    }

    // Two desks of one server shop, each with its sender: one works, the other waits and takes
    // over when the first one's session ends. Nothing is sent twice.
    void twoSendersOnOneServer()
    {
        // A file shop keeps a second sender out through the one folder's lock file, so this case
        // runs only against a server database.
        if (!testOnServer())
            QSKIP("the lock file of the one folder keeps a second sender of a file shop out (deskWritesWhileSending)");
        FakeGateway gateway;
        gateway.setAnswer([](int n) { return n == 3 ? FakeGateway::Hang : 200; });
        const QString ini = QStringLiteral("[gateway]\nurl=%1\ntimeout=60\n[sender]\npoll=0.1\n").arg(gateway.url());
        writeIni(ini);
        QTemporaryDir otherDesk;
        const QDir otherDatabase(otherDesk.filePath(QStringLiteral("Database")));
        QVERIFY(QDir().mkpath(otherDatabase.path()));
        // The other desk shares the server database through a copy of server.conf, with its own
        // sms.ini.
        QVERIFY(QFile::copy(QDir(db_->dir()).filePath(QStringLiteral("Database/server.conf")),
            otherDatabase.filePath(QStringLiteral("server.conf"))));
        QFile otherIni(otherDatabase.filePath(QStringLiteral("sms.ini")));
        QVERIFY(otherIni.open(QIODevice::WriteOnly) && otherIni.write(ini.toUtf8()) > 0);
        otherIni.close();

        queue(3);
        QVERIFY(mainLock_->tryLock(0));
        auto first = start();
        // With timeout=60 the first sender stays stuck on its third request, leaving that row in
        // the in-progress status.
        QVERIFY(QTest::qWaitFor([&] { return gateway.count() == 3; }, 10000)); // hangs on the third
        auto second = start(otherDesk.path());
        queue(2, 4);
        // For 1.5 seconds the second sender, with messages 4 and 5 queued, must send nothing while
        // the first still holds the session.
        QTest::qWait(1500);
        QCOMPARE(gateway.count(), 3);
        QCOMPARE(statuses(), QStringList({ "1.发送成功", "1.发送成功", "发送中", "未发送", "未发送" }));
        QString log;
        QVERIFY2(waitForLog(*second, log, QStringLiteral("等待其结束后接手")), qPrintable(log));

        // Killing the first sender ends its session. The second then takes over, marks the
        // in-progress third message as interrupted with an unknown result, and sends 4 and 5.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        QVERIFY(QTest::qWaitFor(
            [] {
                return !statuses().contains(QStringLiteral("未发送")) && !statuses().contains(QStringLiteral("发送中"));
            },
            15000));
        mainLock_->unlock();
        log += finish(*second);
        QCOMPARE(statuses(),
            QStringList({ "1.发送成功", "1.发送成功", "2.发送结果未知：发送程序中断", "1.发送成功", "1.发送成功" }));
        // Every number reaches the gateway once, in order, across both senders.
        QCOMPARE(mobiles(gateway), numbered(1, 5));
        QVERIFY2(
            log.contains(QStringLiteral("本程序接手")) && log.contains(QStringLiteral("不再重发")), qPrintable(log));
    }
};

CARWASH_TEST(SenderTest)
#include "test_sender.moc"
