#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// Where and how messages go out: Database/sms.ini beside the database.
struct GatewaySettings {
    QUrl url; // empty: nothing is sent
    int timeoutMs = 10000;
    int backoffMs = 2000; // pause after the gateway could not be reached, doubled at each next miss
    int pollMs = 2000; // pause between looks at the outbox
    QList<QSslCertificate> extraCa; // trusted besides the system's, for a gateway with a CA of its own

    static GatewaySettings read(const QString &iniPath);
    // The address without what may carry a key (user, query, fragment): for the log.
    QString shownUrl() const;
};

// The outcome of one message as it is recorded in fszt.
struct SendOutcome {
    QString status;
    bool neverLeft = false; // nothing of the request reached the network: it may be sent later
};

// One POST of one message on a connection of its own, closed afterwards; waits for the answer
// or the timeout. Once the request is written the outcome is final: nothing is sent twice.
SendOutcome postMessage(const GatewaySettings &gateway, const QString &account, const QString &password,
    const QString &mobile, const QString &text);
