/*
 * Reads a grid's first page and its footer aggregates, either directly or on a background thread
 * that keeps its own named connection. QueryBudget sets an SQLite progress handler that interrupts
 * statements once a deadline passes, so a slow read on the calling thread can be given up.
 * GridLoader::submit records the generation at the time of the call. The worker skips or drops
 * work that a newer load has replaced, reconnects when needed, and stores the result in an
 * optional GridLoadWait. It then posts the callback back to the loader's own thread.
 */
#include "core/gridloader.h"

#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>

#include <sqlite3.h>

QVariantList readAggregates(const QSqlDatabase &db, const QString &footerSql, const Params &params)
{
    QVariantList values;
    if (footerSql.isEmpty())
        return values;
    QSqlQuery agg = Sql::exec(db, footerSql, params);
    // An error is looked for only when no row comes back; a failed statement then throws instead
    // of passing for an empty footer.
    if (agg.next())
        for (int i = 0; i < agg.record().count(); ++i)
            values << agg.value(i);
    else if (agg.lastError().isValid())
        Sql::fail(db, agg.lastError(), footerSql);
    return values;
}

GridLoad loadGrid(const QSqlDatabase &db, const GridQuery &q, const QString &footerSql, bool withPage)
{
    GridLoad load;
    load.withPage = withPage;
    if (withPage)
        load.page = readGridPage(db, q, nullptr, GridModel::BlockRows);
    load.aggregates = readAggregates(db, footerSql, q.params);
    return load;
}

QueryBudget::QueryBudget(const QSqlDatabase &db, std::chrono::milliseconds limit)
    : deadline_(std::chrono::steady_clock::now() + limit)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Only a raw sqlite3 handle gets a budget; on other drivers handle_ stays null and exceeded()
    // stays false.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle_ = *static_cast<sqlite3 *const *>(h.constData());
    if (handle_)
        sqlite3_progress_handler(static_cast<sqlite3 *>(handle_), 1000, &QueryBudget::check, this);
}

QueryBudget::~QueryBudget()
{
    if (handle_)
        sqlite3_progress_handler(static_cast<sqlite3 *>(handle_), 0, nullptr, nullptr);
}

int QueryBudget::check(void *self)
{
    auto *b = static_cast<QueryBudget *>(self);
    // Once set, exceeded_ stays true, so every later step of the statement is refused as well.
    if (!b->exceeded_ && std::chrono::steady_clock::now() >= b->deadline_)
        b->exceeded_ = true;
    return b->exceeded_ ? 1 : 0;
}

namespace {
const QString kConnection = QStringLiteral("carwash-grid-loader");
}

bool GridLoadWait::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex);
    return ready.wait_until(lock, deadline, [this] { return done; });
}

GridLoader &GridLoader::instance()
{
    // Owned by the application, so its thread ends before the application does.
    static GridLoader *loader = nullptr;
    if (!loader) {
        loader = new GridLoader();
        loader->setParent(QCoreApplication::instance());
        // Clearing the static makes a later call build a new loader rather than return a deleted
        // one.
        QObject::connect(loader, &QObject::destroyed, [] { loader = nullptr; });
    }
    return *loader;
}

GridLoader::GridLoader()
{
    worker_ = new QObject();
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("grid loader"));
    thread_.start();
}

GridLoader::~GridLoader()
{
    QMetaObject::invokeMethod(
        worker_,
        [] {
            if (QSqlDatabase::contains(kConnection)) {
                // This runs on the worker thread, the thread that opened and used the connection.
                QSqlDatabase::database(kConnection, false).close();
                QSqlDatabase::removeDatabase(kConnection);
            }
        },
        Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(worker_, [w = worker_] { delete w; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void GridLoader::submit(const QString &path, const GridQuery &q, const QString &footerSql, bool withPage,
    const Generation &generation, QObject *receiver, std::function<void(const GridLoad &, const QString &)> done,
    std::shared_ptr<GridLoadWait> wait)
{
    const quint64 mine = generation->load();
    // Checked on the GUI thread only: the receiver may be gone by the time the rows are read.
    const QPointer<QObject> alive(receiver);
    QMetaObject::invokeMethod(worker_, [=, this] {
        // A newer submit has raised the counter, so this load is skipped before any reading.
        if (generation->load() != mine)
            return;
        GridLoad load;
        QString error;
        try {
            const QSqlDatabase open = QSqlDatabase::database(kConnection, false);
            if (openPath_ != path || !open.isOpen() || Engines::lost(open)) {
                // The path is cleared first, so a throw from failToOpen forces a reconnect on the
                // next load.
                openPath_.clear();
                if (!Engines::connect(kConnection, path))
                    Engines::failToOpen(path);
                openPath_ = path;
            }
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            load = loadGrid(db, q, footerSql, withPage);
        } catch (const AppError &e) {
            error = e.text();
        }
        // The result is stored before the post, so a thread blocked in waitUntil can use it at
        // once and set taken.
        if (wait) {
            const std::lock_guard lock(wait->mutex);
            wait->load = load;
            wait->error = error;
            wait->done = true;
            wait->ready.notify_all();
        }
        QMetaObject::invokeMethod(this, [=] {
            // The callback runs only if the receiver still exists, the load is still the latest,
            // and a waiter has not already used the result.
            if (alive && generation->load() == mine && !(wait && wait->taken))
                done(load, error);
        });
    });
}
