#pragma once

#include "sender/gateway.h"

#include <QNetworkAccessManager>
#include <QSqlDatabase>
#include <QString>

// Works through the outbox of one database while the main program runs.
class Sender {
public:
    explicit Sender(const QString &folder); // the folder holding Database/
    // Runs until the main program has ended (one pass when it is not running at all); the exit code.
    int run();

    // Status texts that only the sender writes.
    static QString claimedStatus();
    static QString interruptedStatus();

private:
    bool mainProgramRunning() const;
    void settleInterrupted();
    void sendPending(const GatewaySettings &gateway);
    bool sendOne(const GatewaySettings &gateway, const QString &account, const QString &password);
    void record(qint64 id, const QString &status);
    void pause(int ms);

    QString folder_;
    QSqlDatabase db_;
    QNetworkAccessManager net_;
    QString lastWarning_; // said once until it changes, not at every look
};

// Operator messages on standard error, one line each with the time.
void senderLog(const QString &text);
