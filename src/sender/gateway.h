#pragma once

#include <QString>
#include <QUrl>

// Where and how messages go out: Database/sms.ini beside the database.
struct GatewaySettings {
    QUrl url; // empty: nothing is sent
    int timeoutMs = 10000;
    int retries = 2; // further attempts after a failure that is safe to repeat
    int backoffMs = 2000; // pause before the first retry, doubled before each next one
    int pollMs = 2000; // pause between looks at the outbox

    static GatewaySettings read(const QString &iniPath);
};

// The outcome of one message as it is recorded in fszt.
struct SendOutcome {
    QString status;
    bool retryable = false; // the message surely did not go out, so trying again cannot send it twice
};

class QNetworkAccessManager;

// One POST of one message; waits for the answer or the timeout.
SendOutcome postMessage(QNetworkAccessManager &net, const GatewaySettings &gateway, const QString &account,
    const QString &password, const QString &mobile, const QString &text);
