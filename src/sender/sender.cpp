#include "sender/sender.h"

#include "core/reminders.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/secret.h"
#include "data/sql.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QLockFile>
#include <QSslSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {
const QString kConnection = QStringLiteral("sendmsg");
const QString kUnsent = QStringLiteral("未发送");
constexpr int kWriteAttempts = 20;
constexpr int kMaxPauseMs = 5 * 60 * 1000;
constexpr qint64 kGiveUpSecs = 24 * 60 * 60;
// The database's sender lock on a server, in the two-key space so that it never meets the
// one-key write lock.
constexpr int kLockKey1 = 0x43415257; // "CARW"
constexpr int kLockKey2 = 0x00534D53; // "SMS"

// The main program's single-instance lock (app/singleinstance): held for its whole run.
QString mainLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("朔岚洗车行业软件.lock"));
}

// Only the last four digits: enough for the operator to tell messages apart.
QString masked(const QString &mobile)
{
    return mobile.size() <= 4 ? mobile : QString(mobile.size() - 4, u'*') + mobile.right(4);
}
} // namespace

void senderLog(const QString &text)
{
    const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
        + QStringLiteral("SendMSG: ") + text + u'\n')
                                .toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString Sender::claimedStatus() { return QStringLiteral("发送中"); }
QString Sender::interruptedStatus() { return QStringLiteral("2.发送结果未知：发送程序中断"); }

Sender::Sender(const QString &folder)
    : folder_(folder)
{
}

Sender::~Sender()
{
    if (!QSqlDatabase::contains(kConnection))
        return;
    Sql::forgetPrepared(kConnection);
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
}

bool Sender::mainProgramRunning() const
{
    QLockFile lock(mainLockPath());
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    // A lock left by a crash names a process that is gone.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool Sender::open()
{
    holding_ = false;
    if (QSqlDatabase::contains(kConnection))
        Sql::forgetPrepared(kConnection);
    const bool ok = Engines::connect(kConnection, QDir(folder_).filePath(QStringLiteral("Database/data.mdb")));
    db_ = QSqlDatabase::database(kConnection, false);
    return ok;
}

bool Sender::holdsDatabase()
{
    if (Engines::of(db_) == Engine::File)
        return holding_ = true; // the lock file, taken before the connection
    const Params keys { { "k1", kLockKey1 }, { "k2", kLockKey2 } };
    if (holding_) {
        // Held until the session ends; a session opened anew behind the connection has lost it.
        holding_ = Sql::scalar(db_,
                       QStringLiteral("select count(*) from pg_locks where locktype='advisory' and granted "
                                      "and pid=pg_backend_pid() and objsubid=2 and classid=:k1 and objid=:k2"),
                       keys)
                       .toInt()
            > 0;
        return holding_;
    }
    holding_ = Sql::scalar(db_, QStringLiteral("select pg_try_advisory_lock(:k1,:k2)"), keys).toBool();
    return holding_;
}

int Sender::run()
{
    const QDir database(QDir(folder_).filePath(QStringLiteral("Database")));
    QLockFile instance(database.filePath(QStringLiteral("SendMSG.lock")));
    instance.setStaleLockTime(0); // only a dead owner frees it
    if (!instance.tryLock(0)) {
        senderLog(QStringLiteral("已有一个发送程序在处理此数据库，本程序退出。"));
        return 0;
    }
    if (!open()) {
        senderLog(QStringLiteral("无法打开数据库：") + database.filePath(QStringLiteral("data.mdb")));
        return 1;
    }
    bool settled = false;
    bool waiting = false;
    for (;;) {
        const bool mainRunning = mainProgramRunning();
        const GatewaySettings gateway = GatewaySettings::read(database.filePath(QStringLiteral("sms.ini")));
        try {
            if (holdsDatabase()) {
                if (!settled) {
                    senderLog(waiting ? QStringLiteral("另一个发送程序已结束，本程序接手处理短信发件箱。")
                                      : QStringLiteral("开始处理短信发件箱。"));
                    waiting = false;
                    settleInterrupted();
                    settled = true;
                }
                remind();
                pass(gateway);
            } else if (!waiting) {
                senderLog(QStringLiteral("另一个发送程序正在处理此数据库，本程序等待其结束后接手。"));
                waiting = true;
                settled = false;
            }
        } catch (const AppError &e) {
            // A busy or unreachable database is tried again at the next look.
            senderLog(QStringLiteral("数据库错误：") + e.text());
            if (Engines::of(db_) == Engine::Server) {
                // The session may be gone, and the lock with it: a new one must take it anew.
                open();
                settled = false;
            }
        }
        if (!mainRunning)
            break;
        pause(gateway.pollMs);
    }
    senderLog(QStringLiteral("主程序已退出，发送程序结束。"));
    return 0;
}

void Sender::settleInterrupted()
{
    // Only the holder of the database's lock gets here, so a claim still standing belongs to a
    // sender that was stopped mid-send: the gateway may have taken the message, and sending it
    // again could send it twice.
    QSqlQuery q = Sql::exec(db_, QStringLiteral("update dxfsjl set fszt=:settled where fszt=:claimed"),
        { { "settled", interruptedStatus() }, { "claimed", claimedStatus() } });
    if (const int n = q.numRowsAffected(); n > 0)
        senderLog(QStringLiteral("%1 条短信在上次发送中被中断，记为发送结果未知，不再重发。").arg(n));
}

int Sender::remind()
{
    const QDate today = Clock::now().date();
    if (remindedOn_ == today)
        return 0;
    const int queued = Reminders::dailyPass(db_, today);
    remindedOn_ = today;
    if (queued > 0)
        senderLog(QStringLiteral("已加入 %1 条提醒短信。").arg(queued));
    return queued;
}

void Sender::pass(const GatewaySettings &gateway)
{
    const auto warn = [this](const QString &warning) {
        if (warning != lastWarning_)
            senderLog(warning);
        lastWarning_ = warning;
    };
    if (gateway.url.isEmpty())
        return warn(QStringLiteral("未配置短信网关（Database/sms.ini 的 [gateway] url），短信保持未发送。"));
    if (gateway.url.scheme() == QLatin1String("https") && !QSslSocket::supportsSsl())
        return warn(QStringLiteral("本机缺少 TLS 支持（OpenSSL），无法连接 https 短信网关，短信保持未发送。"));
    QSqlQuery row = Sql::exec(db_, QStringLiteral("select dxzhanghao,dxmm from xtcs order by id limit 1"));
    const bool haveRow = row.next();
    const QString account = haveRow ? row.value(0).toString() : QString();
    const QString sealed = haveRow ? row.value(1).toString() : QString();
    row.finish();
    std::optional<QString> password;
    try {
        password = Secret::open(sealed);
    } catch (const AppError &) {
        password.reset();
    }
    if (!password)
        return warn(
            QStringLiteral("短信密码无法解开（密钥文件不符），短信保持未发送；请在系统参数中重新输入短信密码。"));
    const QString shown = gateway.shownUrl();
    if (shown != shownUrl_ || !lastWarning_.isEmpty())
        senderLog(QStringLiteral("短信网关已配置：") + shown);
    if (shown != shownUrl_) {
        // Another gateway: what the last one did says nothing about it.
        outageSince_ = retryAt_ = QDateTime();
        shownUrl_ = shown;
    }
    lastWarning_.clear();
    if (retryAt_.isValid() && Clock::now() < retryAt_)
        return;
    while (sendOne(gateway, account, *password)) { }
}

bool Sender::sendOne(const GatewaySettings &gateway, const QString &account, const QString &password)
{
    QSqlQuery next
        = Sql::exec(db_, QStringLiteral("select id,mbsjh,dxnr,rq from dxfsjl where fszt=:unsent order by id limit 1"),
            { { "unsent", kUnsent } });
    if (!next.next())
        return false;
    const qint64 id = next.value(0).toLongLong();
    const QString mobile = next.value(1).toString().trimmed();
    const QString text = next.value(2).toString();
    const QDateTime queued = DbTime::parse(next.value(3).toString());
    next.finish();
    if (!holdsDatabase())
        return false;

    // The guard makes the claim atomic: a row someone else claimed or settled is left alone.
    QSqlQuery claim = Sql::exec(db_, QStringLiteral("update dxfsjl set fszt=:claimed where id=:id and fszt=:unsent"),
        { { "claimed", claimedStatus() }, { "id", id }, { "unsent", kUnsent } });
    if (claim.numRowsAffected() != 1)
        return true;

    if (mobile.isEmpty()) {
        record(id, QStringLiteral("2.发送失败：没有目标手机号"));
        senderLog(QStringLiteral("短信 #%1：2.发送失败：没有目标手机号").arg(id));
        return true;
    }
    const SendOutcome outcome = postMessage(gateway, account, password, mobile, text);
    if (outcome.neverLeft) {
        const QDateTime now = Clock::now();
        if (!outageSince_.isValid()) {
            outageSince_ = now;
            nextPauseMs_ = gateway.backoffMs;
        }
        const bool dayWithout
            = outageSince_.secsTo(now) >= kGiveUpSecs && (!queued.isValid() || queued.secsTo(now) >= kGiveUpSecs);
        if (!dayWithout) {
            // Nothing left this machine: the message waits for the gateway, and so do the others.
            record(id, kUnsent);
            retryAt_ = now.addMSecs(nextPauseMs_);
            senderLog(QStringLiteral("短信 #%1 未能发出（%2），保持未发送，%3 秒后再试。")
                          .arg(id)
                          .arg(outcome.status.section(u'：', 1))
                          .arg(double(nextPauseMs_) / 1000.0));
            nextPauseMs_ = qMin(nextPauseMs_ * 2, kMaxPauseMs);
            return false;
        }
    } else if (outageSince_.isValid()) {
        senderLog(QStringLiteral("短信网关已恢复连接。"));
        outageSince_ = retryAt_ = QDateTime();
    }
    record(id, outcome.status);
    senderLog(QStringLiteral("短信 #%1 发往 %2：%3").arg(id).arg(masked(mobile), outcome.status));
    return true;
}

void Sender::record(qint64 id, const QString &status)
{
    // The outcome must not be lost to a busy desk: a lost one would later read "unknown".
    for (int attempt = 1;; ++attempt) {
        try {
            Sql::exec(db_, QStringLiteral("update dxfsjl set fszt=:status where id=:id and fszt=:claimed"),
                { { "status", status }, { "id", id }, { "claimed", claimedStatus() } });
            return;
        } catch (const BusyError &) {
            if (attempt >= kWriteAttempts)
                throw;
            QThread::msleep(100);
        }
    }
}

void Sender::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
