#pragma once

#include "data/engine.h"
#include "data/sql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Schema {

// The groups that clear data returns to their starting shape, in their fixed order.
enum class Group { CarModels, Members, Consumption, Recharge, Operators, Parameters };
inline constexpr Group kGroups[]
    = { Group::CarModels, Group::Members, Group::Consumption, Group::Recharge, Group::Operators, Group::Parameters };

// The 23 permission columns of rootk, in table order.
const QStringList &permissionNames();
// A permission column quoted for a statement. Column names cannot be bound, so only the fixed
// names pass; anything else throws AppError.
QString permissionColumn(const QString &name);

// The thirteen tables.
const QStringList &tableNames();

// Rewrites one of the program's table statements for the engine: identity columns, money as
// integer ten-thousandths (decimal literals included), datetime as text, bit and true as integers;
// on a server, texts compare byte by byte as on the file.
QString dialect(const QString &statement, Engine engine = Engine::File);

// The words of a statement the program runs that the server spells otherwise (LIKE's case rule).
QString runtimeDialect(const QString &statement, Engine engine);

// Is the table there?
bool hasTable(const QSqlDatabase &db, const QString &table);
// Has the table that column (lower case)?
bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column);

// An expression for the days from one yyyy-MM-dd text to another, both given as SQL expressions.
QString daysFromTo(const QString &from, const QString &to, Engine engine);

struct Statement {
    QString sql; // already translated
    Params params;
};

// Drop, create (with its indexes) and starting rows of one group.
QList<Statement> groupStatements(Group group, Engine engine = Engine::File);

// Runs one group in one transaction: it takes effect whole or not at all.
void clearGroup(const QSqlDatabase &db, Group group);

// A new database: all thirteen tables, their indexes and the starting rows.
void createAll(const QSqlDatabase &db);

// Creates a new database file (and its folder) with createAll, readable by its owner only, in
// WAL mode. Throws AppError when the folder or the file cannot be made; a half-made file is removed.
// An existing file is the caller's to refuse.
void createFile(const QString &path);

// Tables of the program's own that a database made before them lacks (its own settings, the trail,
// reversals, reissued card numbers, operation ids and reminders queued): created with their indexes, rows of the
// others untouched; and the columns added to the shop's tables since, which older rows hold as NULL.
void addOwnTables(const QSqlDatabase &db);

// Every table's create statement (and the other tables' indexes) as the tables were first made, without
// the columns added since and without starting rows: what any backup of the program holds.
QStringList tableStatements();

// The tables that only exist in a new database (no statement of the program creates them).
QList<QString> otherTableStatements(Engine engine = Engine::File);

// A column of the program's tables with the type its create statement gives it: "money", "int",
// "bit", "varchar", "datetime", or "identity" for the numbered id; a varchar's length with it.
struct Column {
    QString table;
    QString name;
    QString type;
    int length = 0;
};
QList<Column> columns();

// The starting SMS templates.
QString defaultRechargeTemplate();
QString defaultConsumeTemplate();
QString defaultRedeemTemplate();

// The administrator's starting password: the setting CARWASH_ADMIN_PASSWORD, default 52093716.
QString adminStartingPassword();

} // namespace Schema
