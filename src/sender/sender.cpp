#include "sender/sender.h"

#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/secret.h"
#include "data/sql.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QLockFile>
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

int Sender::run()
{
    const QDir database(QDir(folder_).filePath(QStringLiteral("Database")));
    QLockFile instance(database.filePath(QStringLiteral("SendMSG.lock")));
    instance.setStaleLockTime(0); // only a dead owner frees it
    if (!instance.tryLock(0)) {
        senderLog(QStringLiteral("已有一个发送程序在处理此数据库，本程序退出。"));
        return 0;
    }
    if (!Engines::connect(kConnection, database.filePath(QStringLiteral("data.mdb")))) {
        senderLog(QStringLiteral("无法打开数据库：") + database.filePath(QStringLiteral("data.mdb")));
        return 1;
    }
    db_ = QSqlDatabase::database(kConnection, false);
    senderLog(QStringLiteral("开始处理短信发件箱。"));
    bool settled = false;
    for (;;) {
        const bool mainRunning = mainProgramRunning();
        try {
            if (!settled) {
                settleInterrupted();
                settled = true;
            }
            sendPending(GatewaySettings::read(database.filePath(QStringLiteral("sms.ini"))));
        } catch (const AppError &e) {
            // A busy or unreachable database is tried again at the next look.
            senderLog(QStringLiteral("数据库错误：") + e.text());
        }
        if (!mainRunning)
            break;
        pause(GatewaySettings::read(database.filePath(QStringLiteral("sms.ini"))).pollMs);
    }
    senderLog(QStringLiteral("主程序已退出，发送程序结束。"));
    Sql::forgetPrepared(kConnection);
    db_.close();
    return 0;
}

void Sender::settleInterrupted()
{
    // This sender holds the instance lock, so a claim still standing belongs to one that was
    // killed mid-send: the gateway may have taken the message, and sending it again could
    // send it twice.
    QSqlQuery q = Sql::exec(db_, QStringLiteral("update dxfsjl set fszt=:settled where fszt=:claimed"),
        { { "settled", interruptedStatus() }, { "claimed", claimedStatus() } });
    if (const int n = q.numRowsAffected(); n > 0)
        senderLog(QStringLiteral("%1 条短信在上次发送中被中断，记为发送结果未知，不再重发。").arg(n));
}

void Sender::sendPending(const GatewaySettings &gateway)
{
    if (gateway.url.isEmpty()) {
        const QString warning = QStringLiteral("未配置短信网关（Database/sms.ini 的 [gateway] url），短信保持未发送。");
        if (warning != lastWarning_)
            senderLog(warning);
        lastWarning_ = warning;
        return;
    }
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
    if (!password) {
        const QString warning
            = QStringLiteral("短信密码无法解开（密钥文件不符），短信保持未发送；请在系统参数中重新输入短信密码。");
        if (warning != lastWarning_)
            senderLog(warning);
        lastWarning_ = warning;
        return;
    }
    if (!lastWarning_.isEmpty())
        senderLog(QStringLiteral("短信网关已配置：") + gateway.url.toDisplayString(QUrl::RemoveUserInfo));
    lastWarning_.clear();
    while (sendOne(gateway, account, *password)) { }
}

bool Sender::sendOne(const GatewaySettings &gateway, const QString &account, const QString &password)
{
    QSqlQuery next
        = Sql::exec(db_, QStringLiteral("select id,mbsjh,dxnr from dxfsjl where fszt=:unsent order by id limit 1"),
            { { "unsent", kUnsent } });
    if (!next.next())
        return false;
    const qint64 id = next.value(0).toLongLong();
    const QString mobile = next.value(1).toString().trimmed();
    const QString text = next.value(2).toString();
    next.finish();

    // The guard makes the claim atomic: a row someone else claimed or settled is left alone.
    QSqlQuery claim = Sql::exec(db_, QStringLiteral("update dxfsjl set fszt=:claimed where id=:id and fszt=:unsent"),
        { { "claimed", claimedStatus() }, { "id", id }, { "unsent", kUnsent } });
    if (claim.numRowsAffected() != 1)
        return true;

    SendOutcome outcome;
    if (mobile.isEmpty()) {
        outcome = { QStringLiteral("2.发送失败：没有目标手机号"), false };
    } else {
        int backoff = gateway.backoffMs;
        for (int attempt = 0;; ++attempt) {
            outcome = postMessage(net_, gateway, account, password, mobile, text);
            if (!outcome.retryable || attempt >= gateway.retries)
                break;
            senderLog(QStringLiteral("短信 #%1 发往 %2：%3，%4 毫秒后重试。")
                          .arg(id)
                          .arg(masked(mobile), outcome.status)
                          .arg(backoff));
            pause(backoff);
            backoff = qMin(backoff * 2, 600000);
        }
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
