#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantMap>

// Parameters by name, without the colon: {{"hykh", cardNo}}.
using Params = QVariantMap;

namespace Sql {
// Prepares, binds and runs one statement; throws DbError on failure.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const Params &params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const Params &params = {});
// Quotes an identifier for SQLite.
QString ident(const QString &name);
} // namespace Sql

// Commits on commit(), rolls back otherwise. Nested guards become savepoints.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    QSqlDatabase db_;
    QString savepoint_;
    bool done_ = false;
};
