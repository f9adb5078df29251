#pragma once

#include "data/dberror.h"
#include "data/sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include <utility>

// Writes the operator may try again, each known by an operation id of its own: the id is stored with
// the write, in its transaction, under a unique key. A write whose outcome was lost with the
// connection is then looked up, never applied twice.
namespace Operation {

// A new id, made when the operator confirms a write.
QString newId();
// The id given, or a new one: a write always carries one, so a broken connection can be resolved.
QString idOr(const QString &given);

// What was stored with the id, or nothing when no write of that id has landed. Read inside the
// write's transaction, a write tried again finds itself here and writes nothing.
std::optional<QVariantMap> recorded(const QSqlDatabase &db, const QString &id);

// Stores the id with what the desk shows of the write, inside the write's transaction.
void record(
    const QSqlDatabase &db, const QString &id, const QString &action, const QString &cardNo, const QVariantMap &result);

// After the connection broke under a write: a new connection, once the broken session has ended (its
// transaction has then committed or never will), and the id looked up there. Throws ConnectionError
// while the server stays out of reach, BusyError while the old session holds on.
std::optional<QVariantMap> recordedAfterBreak(const QSqlDatabase &db, const QString &id);

// Runs `write`, one transaction that stores `id`. When it fails and the id turns out stored (the same
// write landed before, or landed as the connection broke), `landed` makes its outcome from what was
// stored. When the connection broke and the write did not land, AppError(notRecorded()).
template <typename Write, typename Landed, typename NotRecorded>
auto run(const QSqlDatabase &db, const QString &id, Write write, Landed landed, NotRecorded notRecorded)
    -> decltype(write())
{
    try {
        return write();
    } catch (const ConnectionError &) {
        // A caller's transaction went with the connection: the caller is told, not this write's fate.
        if (Transaction::openOn(db))
            throw;
        const std::optional<QVariantMap> found = recordedAfterBreak(db, id);
        if (!found)
            throw AppError(notRecorded());
        return landed(*found);
    } catch (const BusyError &) {
        throw;
    } catch (const DbError &) {
        // A unique violation on the id: the write had landed before.
        std::optional<QVariantMap> found;
        try {
            if (!Transaction::openOn(db))
                found = recorded(db, id);
        } catch (const AppError &) {
        }
        if (!found)
            throw;
        return landed(*found);
    }
}

} // namespace Operation

// The id of the last write a screen confirmed, kept until it is done: the same write tried again
// (after a broken connection, a busy database, a refusal) carries the same id, so it is looked up
// rather than applied twice. A write done lets it go; the next one gets a new id.
class PendingOperation {
public:
    // `what` tells one write from another (the card, the amount); `write` gets the id.
    template <typename Write> auto run(const QString &what, Write write) -> decltype(write(QString()))
    {
        if (what != what_ || id_.isEmpty()) {
            what_ = what;
            id_ = Operation::newId();
        }
        if constexpr (std::is_void_v<decltype(write(QString()))>) {
            write(id_);
            settle();
        } else {
            auto result = write(id_);
            settle();
            return result;
        }
    }
    void settle()
    {
        what_.clear();
        id_.clear();
    }

private:
    QString what_;
    QString id_;
};
