#pragma once

#include "data/sql.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <initializer_list>

// A member card as a test needs it. Fields left unset stay NULL in the row, as a hand-made
// row of another program's would; xfmm is stored as given (a hash, or text in clear).
// Each field has an initializer, so a seed naming only some fields draws no missing-field warning.
struct SeedCard {
    QVariant hykh {};
    QVariant klx {};
    QVariant xm {};
    QVariant sj {};
    QVariant cx {};
    QVariant cphm {};
    QVariant zt {};
    QVariant xfmm {};
    QVariant sycs {};
    QVariant ye {}; // ten-thousandths
    QVariant jf {};
    QVariant bkrq {};
};

// Inserts the card; its id.
qint64 seedCard(const SeedCard &card);

// The first row of a statement by field name; empty when there is none.
QVariantMap rowOf(const QString &sql, const Params &params = {});
// Every row of a statement by field name.
QList<QVariantMap> rowsOf(const QString &sql, const Params &params = {});
// Every row of the tables, in id order, as text: what a refused or repeated write must leave as it was.
QString tablesAsText(std::initializer_list<const char *> tables);

// The Argon2 hash of a password, made once per password for the whole test run (hashing is slow on
// purpose); empty text stays empty, as the ledger stores no password.
QString cachedHash(const QString &password);

// The text of the AppError the work throws; empty when it throws none.
QString refusalOf(const std::function<void()> &work);

// Makes writes to a table fail inside the database, as a full disk would, on either engine.
// `timing` is e.g. "before insert"; `when`, if given, is a condition on new. or old. columns.
void refuseWrites(const QString &name, const QString &timing, const QString &table, const QString &when = {});
// Lets them through again.
void allowWrites(const QString &name, const QString &table);
