#pragma once

#include "core/settings.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The front-desk swipe: the lookup, the card-password check and the visit deduction.
namespace FrontDesk {

struct Card {
    qint64 id = 0;
    QString hykh;
    QString xm;
    QString sj;
    QString zt;
    QString xfmm;
    int sycs = 0;
    QString klx; // the card's type
    QString yxq; // valid until, yyyy-MM-dd; empty for no expiry
};

// What a swipe reads before it asks anything, in one statement: the desk's settings and the
// first hyda row with that card number.
struct Lookup {
    DeskSettings settings;
    std::optional<Card> card;
};
Lookup lookUp(const QSqlDatabase &db, const QString &cardNo);
// A server's statements of a swipe, the card's lookup and the one-statement swipe, as the
// benchmark's floor runs them on libpq.
const QString &serverLookupStatement();
const QString &serverSwipeStatement();

// The first hyda row with that card number.
std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo);
// The same card, only when the typed password (as typed) matches its stored hash.
std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo, const QString &typedPassword);

// Whether the desk asks for the card password: the first xtcs row's usepsw, on without a row.
bool deskPasswordOn(const QSqlDatabase &db);

enum class Outcome { Taken, NoCard, NoVisits, NotUsable };

struct Deduction {
    Outcome outcome = Outcome::NoCard;
    QString xm;
    int visitsLeft = 0; // after this visit
    QString time; // the visit's time as recorded
    // "刷卡已记录。" when the visit had been recorded under the same operation id before this call
    // (tried again, or the connection broke after the commit was sent); empty otherwise.
    QString notice;
};

// Takes one visit off the card and records it at `visitTime`, in one transaction. The decrement
// only happens while visits are left and the card is in use (正常), so two desks can never take
// the same last visit, nor a card that another desk has just marked lost. `opId` is the
// operation's id (a new one when empty): a visit already recorded under it is not taken again.
// When the connection breaks before the outcome is known and the visit did not land:
// AppError "本次刷卡未记录，请重新刷卡。". A time card (期限卡) takes no visit and is counted. Refused
// (AppError, nothing written) for a card past its expiry, "该会员卡已过期（有效期至yyyy-MM-dd）！", and
// for one swiped as often today as its type allows, "该会员卡今日已使用N次，已达每日上限！".
Deduction deductVisit(
    const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime, const QString &opId = QString());

// First whole character of the name followed by "**".
QString maskName(const QString &name);

} // namespace FrontDesk
