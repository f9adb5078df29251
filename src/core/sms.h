#pragma once

#include "data/money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The SMS outbox: templates filled with their placeholders, messages queued for the sender.
namespace Sms {

struct Placeholder {
    QString name; // as written in a template, brackets included: "[CardNO.]"
    QString value;
};

// Each placeholder in turn, every occurrence, letter case ignored. A placeholder not listed
// stays as written; a value holding a later placeholder's name is filled by that one too.
QString fillTemplate(const QString &text, const QList<Placeholder> &placeholders);

// What a settled order fills, in its order; amounts printed whole, halves away from zero.
QList<Placeholder> consumeValues(
    const QString &cardNo, const QDateTime &when, Money amount, Money balance, Money points, Money pointsBalance);
// What a points redemption fills, in its order; the points as typed, the gift as the caller passes it.
QList<Placeholder> redeemValues(
    const QString &cardNo, const QDateTime &when, const QString &gift, const QString &points, Money pointsBalance);

// Appends one message with the status "未发送" and the current time; errors reach the caller.
void QueueSms(const QString &kind, const QString &content, const QString &target, int mbs, int nrkd, int hjts);
// The same on a given connection (the sender's own).
void queueSms(const QSqlDatabase &db, const QString &kind, const QString &content, const QString &target, int mbs,
    int nrkd, int hjts);

} // namespace Sms
