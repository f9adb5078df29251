#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The locks a writing transaction takes for what it reads to decide. On a server the desks write
// side by side, each holding only these until its commit; on a file BEGIN IMMEDIATE already holds
// the whole file, and these do nothing. Each is taken first in its transaction, before the read it
// guards.
namespace Lock {

// Every card row of that number, and the number itself, so that an issue of the number waits as
// well as a write to the card.
void card(const QSqlDatabase &db, const QString &cardNo);
// One card row, by its id.
void cardRow(const QSqlDatabase &db, const QVariant &id);
// An order's row: its lines, its total and its checkout then change one at a time.
void order(const QSqlDatabase &db, const QString &orderNo);
// A decision over a whole list of the shop's (its operators, its settings, the day's order numbers),
// known by a name of its own.
void named(const QSqlDatabase &db, const QString &name);
// Whole tables, for a write that changes or checks every row: no row of them changes meanwhile,
// reads go on.
void tables(const QSqlDatabase &db, const QStringList &names);

// After a change of the settings the desks keep: the other desks read them again. On a server it is
// told to every desk at the commit; on a file each desk reads them where it needs them.
void settingsChanged(const QSqlDatabase &db);
// The notice's channel.
inline constexpr const char *kSettingsChannel = "carwash_settings";

} // namespace Lock
