#pragma once

#include "sender/gateway.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Works through the outbox of one database while the main program runs.
class Sender {
public:
    explicit Sender(const QString &folder); // the folder holding Database/
    ~Sender();
    Sender(const Sender &) = delete;
    Sender &operator=(const Sender &) = delete;

    // Runs until the main program has ended (one pass when it is not running at all); the exit code.
    int run();

    // The steps of run(), for tests that drive the clock themselves.
    bool open(); // the sender's own connection; false when the database cannot be reached
    // Whether this sender may work on the database. On a server one sender at a time holds the
    // database's advisory lock for as long as its session lasts; a file has its lock file.
    bool holdsDatabase();
    void settleInterrupted();
    // The day's reminders, queued at the first look of each day (by Clock); the number queued.
    int remind();
    void pass(const GatewaySettings &gateway); // sends what waits, as far as the gateway lets it
    // While the gateway cannot be reached: when it is tried again (by Clock). Invalid otherwise.
    QDateTime gatewayRetryAt() const { return retryAt_; }

    // Status texts that only the sender writes.
    static QString claimedStatus();
    static QString interruptedStatus();

private:
    bool mainProgramRunning() const;
    bool sendOne(const GatewaySettings &gateway, const QString &account, const QString &password);
    void record(qint64 id, const QString &status);
    void pause(int ms);

    QString folder_;
    QSqlDatabase db_;
    bool holding_ = false;
    QString lastWarning_; // said once until it changes, not at every look
    QString shownUrl_; // the gateway last announced
    QDateTime outageSince_; // first miss of the gateway since it was last reached
    QDateTime retryAt_;
    QDate remindedOn_;
    int nextPauseMs_ = 0;
};

// Operator messages on standard error, one line each with the time.
void senderLog(const QString &text);
