#pragma once

#include "core/gridmodel.h"

#include <QObject>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A list's first page and its footer's aggregate values, read together.
struct GridLoad {
    bool withPage = true; // false: the footer alone, for rows shown already
    GridPage page;
    QVariantList aggregates; // empty without a footer statement
};

// The footer statement's one row; empty without a statement.
QVariantList readAggregates(const QSqlDatabase &db, const QString &footerSql, const Params &params);
GridLoad loadGrid(const QSqlDatabase &db, const GridQuery &q, const QString &footerSql, bool withPage = true);

// Interrupts the statements of a connection that run past a time limit, so the GUI thread can
// hand a slow query to the loader instead of waiting for it.
class QueryBudget {
public:
    QueryBudget(const QSqlDatabase &db, std::chrono::milliseconds limit);
    ~QueryBudget();
    QueryBudget(const QueryBudget &) = delete;
    QueryBudget &operator=(const QueryBudget &) = delete;
    bool exceeded() const { return exceeded_; }

private:
    static int check(void *self);
    void *handle_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool exceeded_ = false;
};

// A load the GUI thread may wait for a little before leaving it to arrive as an event.
struct GridLoadWait {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    GridLoad load;
    QString error;
    bool taken = false; // the GUI thread's: the result was used at once, not when it arrives
    // Whether the load finished by the deadline.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
};

// Reads grids off the GUI thread, on a connection of its own to the same file.
class GridLoader : public QObject {
    Q_OBJECT
public:
    // Counts the loads a grid asked for; a load that is no longer the latest is skipped or dropped.
    using Generation = std::shared_ptr<std::atomic<quint64>>;

    static GridLoader &instance();
    ~GridLoader() override;

    // Reads on the loader's thread; `done` runs on the receiver's thread with the result (error
    // empty) or the error's text, unless a newer load was asked for in the meantime.
    void submit(const QString &path, const GridQuery &q, const QString &footerSql, bool withPage,
        const Generation &generation,
        QObject *receiver, std::function<void(const GridLoad &, const QString &error)> done,
        std::shared_ptr<GridLoadWait> wait = {});

private:
    GridLoader();
    QThread thread_;
    QObject *worker_ = nullptr;
    QString openPath_; // the shop the loader's connection reaches; the loader's thread alone uses it
};
