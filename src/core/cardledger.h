#pragma once

#include "data/money.h"

#include <QString>
#include <QVariant>
#include <optional>

// What the issue and recharge screens put on a card. Empty texts are written as empty texts.
struct CardEntry {
    QString cardNo;
    QString cardType;
    QString name;
    QString mobile;
    QString carModel;
    QString plate;
    QString password; // as it will be checked at the desk; empty for none
    Money amount;
    int visits = 0;
    QVariant paymentMethod; // a row of Payments::methods(); the drawer's cash when not given
};

// What the recharge screen shows of a card before money goes on it.
struct CardHolder {
    QString name;
    QString carModel;
    QString mobile;
    QString plate;
};

// The card ledger: every visit and every amount put on a member card goes through here.
namespace CardLedger {

// Refuses an entry whose texts do not fit their columns (AppError), before anything is written.
void checkEntry(const CardEntry &entry);

// A new card when no row has the number, a recharge of the oldest row of that number otherwise;
// the recharge record, its payment row and the card change in one transaction. `opId` is the operation's id (a new
// one when empty): an issue or recharge already recorded under it is not done again, and the
// result is then "办卡已记录。" or "充值已记录。" (empty otherwise). When the connection breaks
// before the outcome is known and nothing landed: AppError "本次办卡未记录，请重新办卡。" or
// "本次充值未记录，请重新充值。", by whether the card is on file.
QString RechargeCard(const CardEntry &entry, const QString &opId = QString());

// Adds a car model to cxda unless it is listed already.
void AddCarModel(const QString &model);

bool cardNumberTaken(const QString &cardNo);
bool mobileTaken(const QString &mobile);
std::optional<CardHolder> findHolder(const QString &cardNo);

// A number of visits as typed: a 32-bit signed integer, blanks around it ignored.
std::optional<int> parseVisits(const QString &typed);

} // namespace CardLedger
