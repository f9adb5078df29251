#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The reminders the sender queues once a day: a card's coming expiry and its member's birthday.
namespace Reminders {

QString smsKind(); // 提醒, the outbox's kind of both

// Queues every reminder due on `today` that is not queued yet, each in a transaction of its own
// with its trail row: an expiry reminder from the set number of days before a usable card's
// expiry through its last day, and the birthday greeting when switched on (a 29 February birthday
// on 28 February in other years). A card, event and date is queued once, however often and on
// however many desks the pass runs. Returns how many this pass queued.
int dailyPass(const QSqlDatabase &db, const QDate &today);

} // namespace Reminders
