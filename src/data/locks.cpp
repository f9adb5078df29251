#include "data/locks.h"

#include "data/engine.h"
#include "data/sql.h"

namespace Lock {

namespace {
// The first key of the shop's two-key advisory locks; the second is the hash of a name.
constexpr int kCardNumber = 0x43415201;
constexpr int kNamed = 0x43415202;

bool onServer(const QSqlDatabase &db) { return Engines::of(db) == Engine::Server; }

void advisory(const QSqlDatabase &db, int kind, const QString &name)
{
    Sql::run(db, QStringLiteral("select pg_advisory_xact_lock(:kind, hashtext(:name))"),
        { { QStringLiteral("kind"), kind }, { QStringLiteral("name"), name } });
}
} // namespace

void card(const QSqlDatabase &db, const QString &cardNo)
{
    if (!onServer(db))
        return;
    // Bound as hykh: a number that cannot be stored is refused in the card number's words.
    const QString no = cardNo.isNull() ? QStringLiteral("") : cardNo;
    Sql::run(db, QStringLiteral("select pg_advisory_xact_lock(:kind, hashtext(:hykh))"),
        { { QStringLiteral("kind"), kCardNumber }, { QStringLiteral("hykh"), no } });
    Sql::run(db, QStringLiteral("select id from hyda where hykh=:hykh for update"), { { QStringLiteral("hykh"), no } });
}

void cardRow(const QSqlDatabase &db, const QVariant &id)
{
    if (onServer(db))
        Sql::run(db, QStringLiteral("select id from hyda where id=:id for update"), { { QStringLiteral("id"), id } });
}

void order(const QSqlDatabase &db, const QString &orderNo)
{
    if (onServer(db))
        Sql::run(db, QStringLiteral("select id from yydj where yybh=:yybh for update"),
            { { QStringLiteral("yybh"), orderNo.isNull() ? QStringLiteral("") : orderNo } });
}

void named(const QSqlDatabase &db, const QString &name)
{
    if (onServer(db))
        advisory(db, kNamed, name);
}

void tables(const QSqlDatabase &db, const QStringList &names)
{
    if (!onServer(db))
        return;
    QStringList quoted;
    for (const QString &t : names)
        quoted << Sql::ident(t);
    // Exclusive: plain reads go on; every write waits, and so does a Lock::card, before it reads.
    Sql::exec(db, QStringLiteral("lock table ") + quoted.join(u',') + QStringLiteral(" in exclusive mode"));
}

void settingsChanged(const QSqlDatabase &db)
{
    if (onServer(db))
        Sql::run(db, QStringLiteral("select pg_notify(:channel, '')"),
            { { QStringLiteral("channel"), QString::fromLatin1(kSettingsChannel) } });
}

} // namespace Lock
