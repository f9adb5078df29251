#include "data/sql.h"

#include "data/dberror.h"
#include "data/engine.h"
#include "data/pqapi.h"
#include "data/schema.h"
#include "data/text.h"

#include <QDate>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QVarLengthArray>
#include <atomic>
#include <chrono>
#include <optional>

namespace {
bool isRead(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    return s.startsWith(QLatin1String("select"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("with"), Qt::CaseInsensitive);
}
} // namespace

// Busy and locked (SQLite's codes, extended forms included; PostgreSQL's lock timeout,
// serialization failure and deadlock): the operator is told in Chinese that the database is busy
// rather than shown the engine's English text. Anything else starts with a Chinese sentence; the
// engine's words follow on a line of their own, for whoever supports the shop.
void Sql::fail(const QSqlDatabase &db, const QSqlError &error, const QString &sql)
{
    const QString native = error.nativeErrorCode();
    const QString what = isRead(sql) ? QStringLiteral("数据库操作失败，未能读取数据。")
                                     : QStringLiteral("数据库操作失败，未能保存。");
    const QString engineText = error.text().trimmed();
    const QString text = engineText.isEmpty() ? what : what + u'\n' + engineText;
    if (Engines::of(db) == Engine::Server) {
        if (native == QLatin1String("55P03") || native == QLatin1String("40001") || native == QLatin1String("40P01"))
            throw BusyError(sql);
        if (Engines::connectionLost(db, native))
            throw ConnectionError(Engines::serverName(db), sql);
        throw DbError(text, sql);
    }
    bool ok = false;
    const int code = native.toInt(&ok);
    if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6))
        throw BusyError(sql);
    throw DbError(text, sql);
}

namespace {
using Sql::fail;

// Open guards per connection, so an inner guard becomes a savepoint. Per thread, as connections
// are: a statement failing on the grid loader's thread asks here too.
QHash<QString, int> &depths()
{
    thread_local QHash<QString, int> d;
    return d;
}

// Statements that failed inside a server transaction, per connection. The server frees a prepared
// statement only outside an aborted transaction, so they are let go after the rollback.
QHash<QString, QList<QSqlQuery>> &failedInTransaction()
{
    thread_local QHash<QString, QList<QSqlQuery>> f;
    return f;
}

[[noreturn]] void failStatement(const QSqlDatabase &db, const QSqlQuery &q, const QString &sql)
{
    if (Engines::of(db) == Engine::Server && depths().value(db.connectionName()) > 0)
        failedInTransaction()[db.connectionName()].append(q);
    fail(db, q.lastError(), sql);
}

// Every text goes to the engines as typed or not at all: a server cuts a value at a NUL (a swipe
// of "P1\\0999" would find card P1) and each engine stores half a surrogate pair as another character.
void requireStorable(const Params &params, const QString &sql)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (it->typeId() == QMetaType::QString && !storableText(it->toString()))
            throw DbError(fieldName(it.key()) + QStringLiteral("含有无法保存的字符！"), sql);
    }
}

// The few words the engines spell differently in a statement the program runs; outside input
// is always bound, so a statement holds only the program's own text.
QString forEngine(const QSqlDatabase &db, const QString &sql)
{
    if (Engines::of(db) == Engine::File)
        return sql;
    // Per thread: the grid loader runs statements on a thread of its own.
    thread_local QHash<QString, QString> done;
    auto it = done.constFind(sql);
    if (it != done.cend())
        return *it;
    return done.insert(sql, Schema::runtimeDialect(sql, Engine::Server)).value();
}
} // namespace

QSqlQuery Sql::exec(const QSqlDatabase &db, const QString &text, const Params &params)
{
    requireStorable(params, text);
    const QString sql = forEngine(db, text);
    QSqlQuery q(db);
    // A forward-only read on a server streams its rows, and the next statement on the connection
    // throws away what is left; the file has no such limit, and the program reads one list while
    // it runs another statement. On a server the rows are therefore read whole.
    q.setForwardOnly(Engines::of(db) == Engine::File);
    // A server prepares only reads and writes of rows, never DDL or BEGIN; a statement without
    // parameters has nothing to prepare for, and goes in one round trip.
    if (params.isEmpty() && Engines::of(db) == Engine::Server) {
        if (!q.exec(sql))
            fail(db, q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        failStatement(db, q, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec())
        failStatement(db, q, sql);
    return q;
}

QVariant Sql::scalar(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    QSqlQuery q = exec(db, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

QVariant Sql::insert(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    // RETURNING on both engines: a server has no last row id of the connection to ask for.
    return scalar(db, sql + QStringLiteral(" returning id"), params);
}

namespace {
// What a server can keep prepared: reads and writes of rows (its lock included), not BEGIN or COMMIT.
bool rowStatement(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const QLatin1String word : { QLatin1String("select"), QLatin1String("insert"), QLatin1String("update"),
             QLatin1String("delete"), QLatin1String("with") })
        if (s.startsWith(word, Qt::CaseInsensitive) && (s.size() == word.size() || !s[word.size()].isLetterOrNumber()))
            return true;
    return false;
}

QHash<QString, QHash<QString, QSqlQuery>> &prepared()
{
    static QHash<QString, QHash<QString, QSqlQuery>> p;
    return p;
}

class QueryRows : public Rows {
public:
    explicit QueryRows(QSqlQuery &q)
        : q_(q)
    {
    }
    bool next() override { return q_.next(); }
    QVariant value(int column) const override { return q_.value(column); }

private:
    QSqlQuery &q_;
};

// A server's kept statements, straight on libpq. QPSQL would run each as a text
// EXECUTE name ('value', ...), which the server parses anew at every call.
struct PgStatement {
    QByteArray name;
    QStringList params; // the names bound to $1, $2, ...
};
struct PgKept {
    PGconn *conn = nullptr;
    int backend = 0; // the session's server process: a connection made anew may reuse the address
    int serial = 0;
    QHash<QString, PgStatement> statements;
};
QHash<QString, PgKept> &pgKept()
{
    thread_local QHash<QString, PgKept> k; // connections, by name, belong to a thread
    return k;
}

PGconn *pgConnOf(const QSqlDatabase &db) { return Engines::pgConnection(db); }

// Each ":name" becomes the next "$n", as Qt numbers them (a name used twice is bound twice, so each
// use finds its own type); quoted texts and "::" casts are left alone.
QByteArray positional(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        const auto word = [&](qsizetype at) {
            const char16_t w = sql[at].unicode();
            return (w >= u'a' && w <= u'z') || (w >= u'A' && w <= u'Z') || (w >= u'0' && w <= u'9') || w == u'_';
        };
        const bool starts = c == u':' && i + 1 < sql.size() && word(i + 1) && (i == 0 || sql[i - 1] != u':');
        if (!starts) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && word(j))
            ++j;
        names << sql.mid(i + 1, j - i - 1);
        out += u'$' + QString::number(names.size());
        i = j - 1;
    }
    return out.toUtf8();
}

// Only values whose text form is plain go this way; anything else keeps QPSQL's own formatting.
bool plainValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QByteArray textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    return v.toString().toUtf8();
}

class PgRows : public Rows {
public:
    PgRows(PGresult *r, QSql::NumericalPrecisionPolicy precision)
        : r_(r)
        , rows_(pq().ntuples(r))
        , precision_(precision)
    {
    }
    bool next() override { return ++row_ < rows_; }
    QVariant value(int column) const override
    {
        if (row_ < 0 || row_ >= rows_ || column < 0 || column >= pq().nfields(r_))
            return QVariant();
        const Oid type = pq().ftype(r_, column);
        const int meta = metaTypeOf(type);
        if (pq().getisnull(r_, row_, column))
            return QVariant(QMetaType(meta));
        const QByteArray text = QByteArray::fromRawData(pq().getvalue(r_, row_, column), pq().getlength(r_, row_, column));
        switch (meta) {
        case QMetaType::Int:
            return text.toInt();
        case QMetaType::LongLong:
            return text.toLongLong();
        case QMetaType::Bool:
            return text.startsWith('t');
        case QMetaType::QDate:
            return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
        case QMetaType::Double: {
            const double d = text.toDouble();
            if (type != kNumeric)
                return d;
            // A sum or average comes back as the connection asks, as QPSQL gives it.
            switch (precision_) {
            case QSql::LowPrecisionInt64:
                return qlonglong(d);
            case QSql::LowPrecisionInt32:
                return int(d);
            case QSql::LowPrecisionDouble:
                return d;
            case QSql::HighPrecision:
                return QString::fromLatin1(text);
            }
            return d;
        }
        default:
            return QString::fromUtf8(text);
        }
    }

private:
    static constexpr Oid kNumeric = 1700;
    // As QPSQL reads them.
    static int metaTypeOf(Oid type)
    {
        switch (type) {
        case 16: // bool
            return QMetaType::Bool;
        case 21: // int2
        case 23: // int4
        case 26: // oid
            return QMetaType::Int;
        case 20: // int8
            return QMetaType::LongLong;
        case 700: // float4
        case 701: // float8
        case kNumeric:
            return QMetaType::Double;
        case 1082: // date
            return QMetaType::QDate;
        default:
            return QMetaType::QString;
        }
    }
    PGresult *r_;
    int rows_;
    int row_ = -1;
    QSql::NumericalPrecisionPolicy precision_;
};

struct PgResult {
    PGresult *r;
    ~PgResult() { pq().clear(r); }
};

// Hands a result that succeeded to `read`; false when it is a failure, left to the caller.
bool readResult(const QSqlDatabase &db, const PgResult &result, const std::function<void(Rows &)> &read)
{
    const ExecStatusType status = pq().resultStatus(result.r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        return false;
    if (read) {
        PgRows rows(result.r, db.numericalPrecisionPolicy());
        read(rows);
    }
    return true;
}

void readQuery(QSqlQuery &q, const std::function<void(Rows &)> &read)
{
    if (read) {
        QueryRows rows(q);
        read(rows);
    }
}

[[noreturn]] void failPg(const QSqlDatabase &db, PGconn *conn, const PGresult *r, const QString &sql)
{
    QString code = r ? QString::fromLatin1(pq().resultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    if (code.isEmpty() && pq().status(conn) == CONNECTION_BAD)
        code = QStringLiteral("08006");
    const QString message = QString::fromUtf8(r ? pq().resultErrorMessage(r) : pq().errorMessage(conn)).trimmed();
    fail(db, QSqlError(QString(), message, QSqlError::StatementError, code), sql);
}

// Runs a kept statement through libpq; false when it cannot go this way (QPSQL runs it instead).
bool runOnServer(const QSqlDatabase &db, const QString &sql, const Params &params,
    const std::function<void(Rows &)> &read)
{
    for (auto p = params.cbegin(); p != params.cend(); ++p)
        if (!plainValue(p.value()))
            return false;
    PGconn *conn = pgConnOf(db);
    if (!conn)
        return false;
    PgKept &kept = pgKept()[db.connectionName()];
    if (kept.conn != conn || kept.backend != pq().backendPID(conn))
        kept = PgKept { conn, pq().backendPID(conn), 0, {} }; // a new session: its statements are gone
    for (int attempt = 0;; ++attempt) {
        auto it = kept.statements.find(sql);
        if (it == kept.statements.end()) {
            PgStatement st;
            const QByteArray text = positional(sql, st.params);
            st.name = "carwash_" + QByteArray::number(++kept.serial);
            PgResult prepared { pq().prepare(conn, st.name.constData(), text.constData(), int(st.params.size()), nullptr) };
            if (pq().resultStatus(prepared.r) != PGRES_COMMAND_OK)
                failPg(db, conn, prepared.r, sql);
            it = kept.statements.insert(sql, st);
        }
        QList<QByteArray> texts;
        QVarLengthArray<const char *, 8> values;
        texts.reserve(it->params.size());
        for (const QString &name : it->params) {
            const QVariant v = params.value(name);
            // A null text is NULL, as both of Qt's drivers bind it.
            if (v.isNull() || (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull())) {
                texts << QByteArray();
                values.append(nullptr);
            } else {
                texts << textOf(v);
                values.append(texts.last().constData());
            }
        }
        PgResult result { pq().execPrepared(conn, it->name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0) };
        if (readResult(db, result, read))
            return true;
        // A statement the server no longer knows (a pooler's DISCARD ALL): forgotten, so the next
        // call prepares it again, and retried at once unless the failure has ended the
        // transaction it was in.
        if (qstrcmp(pq().resultErrorField(result.r, PG_DIAG_SQLSTATE), "26000") == 0) {
            kept.statements.erase(it);
            if (attempt == 0 && pq().transactionStatus(conn) == PQTRANS_IDLE)
                continue;
        }
        failPg(db, conn, result.r, sql);
    }
}
} // namespace

void Sql::run(
    const QSqlDatabase &db, const QString &text, const Params &params, const std::function<void(Rows &)> &read)
{
    requireStorable(params, text);
    const QString sql = forEngine(db, text);
    const bool server = Engines::of(db) == Engine::Server;
    if (server && !rowStatement(sql)) {
        // BEGIN, COMMIT and the like: nothing to prepare, one round trip.
        if (PGconn *conn = params.isEmpty() ? pgConnOf(db) : nullptr) {
            PgResult result { pq().exec(conn, sql.toUtf8().constData()) };
            if (!readResult(db, result, read))
                failPg(db, conn, result.r, sql);
            return;
        }
        QSqlQuery q = exec(db, sql);
        readQuery(q, read);
        return;
    }
    if (server && runOnServer(db, sql, params, read))
        return;
    QHash<QString, QSqlQuery> &kept = prepared()[db.connectionName()];
    auto it = kept.find(sql);
    // A connection of that name may have been removed and made anew since.
    if (it != kept.end() && it->driver() != db.driver()) {
        kept.erase(it);
        it = kept.end();
    }
    if (it == kept.end()) {
        QSqlQuery q(db);
        // A kept statement hands back a row or a few: a server's driver then takes them in one
        // result rather than copying its description into a result per row.
        q.setForwardOnly(!server);
        if (!q.prepare(sql))
            fail(db, q.lastError(), sql);
        it = kept.insert(sql, q);
    }
    QSqlQuery &q = *it;
    struct Finish {
        QSqlQuery &q;
        ~Finish() { q.finish(); }
    } finish { q };
    for (auto p = params.cbegin(); p != params.cend(); ++p)
        q.bindValue(u':' + p.key(), p.value());
    if (!q.exec())
        fail(db, q.lastError(), sql);
    readQuery(q, read);
}

bool Sql::notified(const QSqlDatabase &db, const char *channel)
{
    PGconn *conn = Engines::of(db) == Engine::Server ? pgConnOf(db) : nullptr;
    if (!conn)
        return false;
    // A broken connection says nothing here; the next statement reports it.
    pq().consumeInput(conn);
    bool found = false;
    while (PGnotify *n = pq().notifies(conn)) {
        found = found || qstrcmp(n->relname, channel) == 0;
        pq().freemem(n);
    }
    return found;
}

void Sql::forgetPrepared(const QString &connectionName)
{
    prepared().remove(connectionName);
    pgKept().remove(connectionName);
}

QString Sql::ident(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {
// How long a connection waits for a lock on its own (the file's busy handler, lock_timeout).
constexpr std::chrono::milliseconds kConnectionWait { Engines::kServerLockTimeoutMs };
std::atomic<qint64> writeWaitMs { kConnectionWait.count() };
// The end of the wait of the transaction this thread is opening, if it is opening one.
thread_local std::optional<std::chrono::steady_clock::time_point> beginDeadline;
} // namespace

std::chrono::steady_clock::time_point Sql::waitEnd(std::chrono::steady_clock::time_point waitStarted)
{
    const auto own = waitStarted + kConnectionWait;
    return beginDeadline && *beginDeadline < own ? *beginDeadline : own;
}

void Transaction::setWriteWait(std::chrono::milliseconds wait) { writeWaitMs = wait.count(); }

Transaction::Transaction(const QSqlDatabase &db)
    : db_(db)
{
    int &depth = depths()[db_.connectionName()];
    if (depth == 0) {
        // On a file the write lock is taken up front, BEGIN IMMEDIATE, so two desks never interleave
        // a read and a write. On a server each write takes the locks of what it reads to decide
        // (Lock::card, Lock::named...), so desks writing other cards do not wait for each other.
        using Clock = std::chrono::steady_clock;
        const qint64 budget = writeWaitMs.load();
        if (Engines::of(db_) == Engine::File) {
            // The busy handler looks again every few milliseconds until the deadline.
            beginDeadline = Clock::now() + std::chrono::milliseconds(budget);
            struct Done {
                ~Done() { beginDeadline.reset(); }
            } done;
            Sql::run(db_, QStringLiteral("begin immediate"));
        } else {
            Sql::run(db_, QStringLiteral("begin"));
            // Each lock wait of the transaction then ends at the write wait, not the connection's.
            if (budget != kConnectionWait.count())
                QSqlQuery(db_).exec(QStringLiteral("set local lock_timeout = %1").arg(std::max<qint64>(1, budget)));
        }
    } else {
        savepoint_ = QStringLiteral("sp%1").arg(depth);
        Sql::exec(db_, QStringLiteral("savepoint ") + savepoint_);
    }
    ++depth;
}

bool Transaction::openOn(const QSqlDatabase &db) { return depths().value(db.connectionName()) > 0; }

Transaction::~Transaction()
{
    if (done_)
        return;
    --depths()[db_.connectionName()];
    QSqlQuery q(db_);
    if (savepoint_.isEmpty()) {
        q.exec(QStringLiteral("rollback"));
    } else {
        q.exec(QStringLiteral("rollback to ") + savepoint_);
        q.exec(QStringLiteral("release ") + savepoint_);
    }
    failedInTransaction().remove(db_.connectionName());
}

void Transaction::commit()
{
    if (done_)
        return;
    if (savepoint_.isEmpty())
        Sql::run(db_, QStringLiteral("commit"));
    else
        Sql::exec(db_, QStringLiteral("release ") + savepoint_);
    done_ = true;
    --depths()[db_.connectionName()];
}
