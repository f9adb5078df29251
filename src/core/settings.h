#pragma once

#include "core/rounding.h"
#include "data/money.h"
#include "data/sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlQuery;

// Receipts on paper. Not in xtcs: kept in xtsz by name.
struct ReceiptSettings {
    bool print = false; // printreceipt
    QString printer; // printer: the print queue; empty for the system's default
    int paperWidth = 58; // paperwidth, in millimetres: 58 or 80
};

// What the desk reads at every swipe.
struct DeskSettings {
    bool askPassword = true; // the first xtcs row's usepsw; on without a row
    ReceiptSettings receipt;
};

// The system parameters: the single xtcs row.
struct SystemSettings {
    QVariant id; // invalid while the table has no row
    Money pointsRate = Money::fromUnits(1); // jfl
    bool usePassword = false; // usepsw: the desk asks for the card password
    bool rechargeSms = false; // czsendmsg
    bool consumeSms = false; // xfsendmsg
    bool redeemSms = false; // dhjfsendmsg
    QString rechargeTemplate; // czmsg
    QString consumeTemplate; // xfmsg
    QString redeemTemplate; // dhjfmsg
    QString smsAccount; // dxzhanghao
    QString smsPassword; // dxmm, sealed as stored
    bool pointsRateStored = false; // jfl held a number
    // Not in xtcs: the program's own switch that shows the entries the shipped layout hides.
    bool showAllFeatures = false;
    ReceiptSettings receipt;
    // Reminders, also in xtsz: days before a card's expiry (0: none) and the birthday greeting.
    int expiryReminderDays = 0; // txts
    QString expiryTemplate; // txmsg
    bool birthdaySms = false; // srsendmsg
    QString birthdayTemplate; // srmsg
    Checkout::Rounding rounding = Checkout::Rounding::ToYuan; // jeqz, in xtsz: the amount due's 金额取整
};

namespace Settings {
// The first row; a default (invalid id, nothing set) when there is none.
SystemSettings read();
// Updates the row read, or inserts one when there was none; with the program's own values, in one
// transaction.
void write(const SystemSettings &settings);
// The switch alone (off in a database made before it existed).
bool showAllFeatures();
// The receipt settings alone (nothing printed in a database made before them).
ReceiptSettings receipt();
// The desk's settings on that connection, in one statement kept prepared.
DeskSettings desk(const QSqlDatabase &db);
// The same, kept per connection on a server and read again only after a desk changed them (each
// session listens for the notice a change sends); on a file read each time, as desk() does.
DeskSettings deskKept(const QSqlDatabase &db);
// The same read as a table of one row and four columns, for a statement that reads it with more,
// and the settings from the first four columns of that statement's row.
const QString &deskSettingsTable();
DeskSettings deskSettingsFrom(const Rows &q);

// The reminders' settings on that connection (the sender's own), the starting templates where none is stored.
struct ReminderSettings {
    int expiryDays = 0;
    QString expiryTemplate;
    bool birthday = false;
    QString birthdayTemplate;
};
ReminderSettings reminders(const QSqlDatabase &db);
QString defaultExpiryTemplate();
QString defaultBirthdayTemplate();
} // namespace Settings
