#pragma once

#include "data/sql.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVector>

// How a column shows its value.
// Date shows the day only ("yyyy-MM-dd") of a stored date-time.
enum class GridDisplay { Text, Integer, Money0, Money00, DateTime, Date, DateTimeMinutes };

// One column of a list's order. NULLs come first going up and last going down, as SQLite
// orders them (and as the statement tells other engines).
struct SortKey {
    QString field;
    bool descending = false;
    bool operator==(const SortKey &) const = default;
};
using SortOrder = QList<SortKey>;

// A list: its statement (no order clause, and an `id` among its columns) and its order. The order
// is made total by `id`, appended when it is not there, so a page can continue after the last
// row's key.
struct GridQuery {
    QString sql;
    Params params;
    SortOrder order;

    SortOrder totalOrder() const;
    // A statement may end in its own order clause of plain columns; it becomes the order.
    static GridQuery of(const QString &sql, const Params &params, const SortOrder &order = {});
};

using GridRow = QVector<QVariant>;

// One page of a list read on its own connection: what the grid shows first.
struct GridPage {
    QSqlRecord record;
    QVector<GridRow> rows;
};

// The whole list in one statement, in the grid's order (an export reads it to its end).
QString gridListStatement(const GridQuery &q);
// The statement of the page after the row whose key values are `after` (null: the first page).
// `params` receives the query's own values, the key values and the limit; a negative limit reads every row.
// With `keysOnly` the statement selects the order's columns alone.
QString gridPageStatement(
    const GridQuery &q, const GridRow *after, int limit, Params &params, bool keysOnly = false);
// The statement of `limit` rows from position `offset` of the order, counted from the end when
// `reverse` (the rows then come last first).
QString gridBlockStatement(const GridQuery &q, qint64 offset, int limit, bool reverse, Params &params);
// Reads up to `limit` rows from position `offset` through `db`, counted from the end when
// `reverse`; the rows come in the list's order either way.
GridPage readGridBlock(const QSqlDatabase &db, const GridQuery &q, qint64 offset, int limit, bool reverse);
// Reads up to `limit` rows after `after` through `db`.
GridPage readGridPage(
    const QSqlDatabase &db, const GridQuery &q, const GridRow *after, int limit, bool keysOnly = false);

// The rows of one list, read a page at a time as the view scrolls. Pages continue from the last
// key read, so another desk's insert or delete between two pages neither repeats nor skips a
// row, and reaching row n costs n rows, not n²/2. Only a window of recently used blocks stays in
// memory; a block scrolled away is read again from the key before it. Each page is a statement
// read to its end: no half-read statement stays open on the connection, where it would pin an
// old view of the data and lock its tables.
class GridModel : public QAbstractTableModel {
public:
    static constexpr int BlockRows = 256; // the unit of reading and of keeping
    static constexpr int WindowBlocks = 32; // blocks kept: what a screen shows and well more
    static constexpr int MaxBatchBlocks = 16; // later reads double up to this many blocks
    static constexpr int MaxAnchors = 4096; // keys kept to read a block again; thinned beyond
    static constexpr int KeyBatchRows = 16384; // keys read at once while passing rows

    explicit GridModel(QObject *parent = nullptr);

    // Reads the first page; throws DbError when the statement fails (the model is then empty).
    void setQuery(const GridQuery &q);
    // Shows a first page read elsewhere (off the GUI thread) for the query.
    void setFirstPage(const GridQuery &q, const GridPage &page);
    void clear();
    const GridQuery &query() const { return query_; }
    // The list's length, counted elsewhere (the footer): every row is there at once, and a block
    // is read by its position, from the nearer end, rather than by passing the rows before it.
    void setKnownTotal(qint64 rows);
    bool totalKnown() const { return known_; }

    const QSqlRecord &record() const { return record_; } // the field names
    // Reads on until `row` is there or the rows run out. Rows well before it are passed by their
    // keys alone and read whole only when they are shown, as a block dropped from the window is.
    void fetchUntil(int row);
    // Reads one row again by its own statement (same fields) and puts it in place of `row`.
    void refreshRow(int row, const QString &sql, const Params &params);
    QVariant rawValue(int row, int column) const;
    int rowsHeld() const; // rows in memory
    GridRow keyAt(int row) const; // the row's values of the total order; empty when it is gone
    GridRow keyOf(const GridRow &row) const; // the same, of a row read by the model's query

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

protected:
    // The field list may have changed; called inside the model's reset.
    virtual void recordChanged() { }

private:
    struct Block {
        QVector<GridRow> rows;
        quint64 used = 0;
    };
    void reset(const GridQuery &q, const GridPage &first);
    // Files rows read from block `first` on into blocks, notes their anchors and trims the window.
    void store(int first, QVector<GridRow> rows) const;
    void noteAnchor(int block, const GridRow &after) const;
    QVector<GridRow> readBlockAt(int block) const;
    const GridRow *row(int r) const;

    GridQuery query_;
    QSqlRecord record_;
    QVector<int> keyColumns_;
    int rows_ = 0;
    bool more_ = false;
    bool known_ = false; // rows_ is the list's length
    GridRow last_; // key of the last row read: where the next page starts
    int batchBlocks_ = 1;
    mutable QHash<int, Block> blocks_;
    mutable quint64 tick_ = 0;
    // anchors_[i]: the key before block i * anchorStride_ (empty for block 0).
    mutable QVector<GridRow> anchors_;
    mutable int anchorStride_ = 1;
    QHash<int, GridRow> refreshed_; // rows read again in place; kept until the next query
};

// The footer's one aggregate statement over the rows of a list statement.
QString footerStatement(const QString &aggregates, const QString &sql);

// Formats a stored value as a grid shows it.
QString formatGridValue(const QVariant &value, GridDisplay display);
