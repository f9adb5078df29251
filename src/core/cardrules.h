#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

// What a card type says about the cards of its type: its kind, how long a sale keeps the card
// valid and how often it may be swiped a day. A card without a listed type is a 计次卡 without either.
namespace CardRules {

QString visitCard(); // 计次卡: a swipe takes a visit
QString timeCard(); // 期限卡: a swipe takes nothing while the card is valid, and is counted

struct TypeRule {
    QString kind = visitCard();
    int months = 0; // 0: no validity
    int dailyLimit = 0; // 0: no limit
};

// The first hyklx row of that name; the plain 计次卡 for a name not listed.
TypeRule ruleOf(const QSqlDatabase &db, const QString &cardType);

// The expiry a sale of `months` gives: that many months on from the later of today and the old
// expiry (none or empty: today). Empty for no validity.
QString expiryAfter(const QDate &today, const QString &oldExpiry, int months);

// An expiry as the operator types it: empty, or a real date as yyyy-MM-dd; nothing otherwise.
std::optional<QString> parseDate(const QString &typed);

// A date as stored: NULL for none (no expiry, no birthday).
QVariant storedDate(const QString &date);

// The refusal of a card valid until `expiry` on `today`; empty while it is valid or has no expiry.
QString expiredRefusal(const QString &expiry, const QDate &today);
// The refusal of a card swiped `usedToday` times today under a daily limit; empty when it may go on.
QString dailyLimitRefusal(int usedToday, int dailyLimit);

} // namespace CardRules
