#include "core/gridmodel.h"

#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

QString formatGridValue(const QVariant &value, GridDisplay display)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (display) {
    case GridDisplay::Money0:
        return Money::fromDbOrZero(value).format0();
    case GridDisplay::Money00:
        return Money::fromDbOrZero(value).format00();
    case GridDisplay::Integer:
        return QString::number(value.toLongLong());
    case GridDisplay::Date:
        return value.toString().left(10);
    case GridDisplay::DateTimeMinutes:
        return value.toString().left(16);
    case GridDisplay::DateTime:
    case GridDisplay::Text:
        break;
    }
    return value.toString();
}

QString footerStatement(const QString &aggregates, const QString &sql)
{
    // A trailing order by only slows the aggregate: without it SQLite folds the list statement
    // into the aggregate instead of producing its rows first.
    static const QRegularExpression orderBy(
        QStringLiteral("\\s+order\\s+by\\s+[\\w\\s,.\"]+$"), QRegularExpression::CaseInsensitiveOption);
    QString rows = sql;
    rows.remove(orderBy);
    return QStringLiteral("select ") + aggregates + QStringLiteral(" from (") + rows + QStringLiteral(") as grid_rows");
}

SortOrder GridQuery::totalOrder() const
{
    SortOrder total = order;
    for (const SortKey &k : order)
        if (k.field.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
            return total;
    // Ties on the listed keys are broken the same way up or down the list.
    total.append({ QStringLiteral("id"), !order.isEmpty() && order.last().descending });
    return total;
}

GridQuery GridQuery::of(const QString &sql, const Params &params, const SortOrder &order)
{
    static const QRegularExpression trailing(
        QStringLiteral("\\s+order\\s+by\\s+([\\w\\s,.\"]+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = trailing.match(sql);
    if (!order.isEmpty() || !m.hasMatch())
        return { sql, params, order };
    SortOrder parsed;
    for (const QString &term : m.captured(1).split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = term.simplified().split(u' ');
        QString field = words.value(0);
        field.remove(u'"');
        parsed.append({ field, words.value(1).compare(QStringLiteral("desc"), Qt::CaseInsensitive) == 0 });
    }
    return { sql.left(m.capturedStart()), params, parsed };
}

namespace {

QString orderClause(const SortOrder &order)
{
    QStringList terms;
    for (const SortKey &k : order) {
        // NULLs lowest, said outright: the engines' defaults differ. `id` is never NULL (but in a
        // list's blank new row, alone in its own group), so it goes without: a server then reads
        // its primary key in order instead of sorting every row of the table for each page.
        const bool id = k.field.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0;
        terms << Sql::ident(k.field)
                + (k.descending ? (id ? QStringLiteral(" desc") : QStringLiteral(" desc nulls last"))
                                : (id ? QStringLiteral(" asc") : QStringLiteral(" asc nulls first")));
    }
    return QStringLiteral(" order by ") + terms.join(QStringLiteral(", "));
}

QString wrapped(const GridQuery &q, const QString &where, bool keysOnly = false)
{
    QStringList keys;
    for (const SortKey &k : q.totalOrder())
        keys << Sql::ident(k.field);
    return QStringLiteral("select ") + (keysOnly ? keys.join(u',') : QStringLiteral("*")) + QStringLiteral(" from (")
        + q.sql + QStringLiteral(") as grid_rows")
        + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
}

} // namespace

QString gridListStatement(const GridQuery &q) { return wrapped(q, QString()) + orderClause(q.totalOrder()); }

QString gridPageStatement(const GridQuery &q, const GridRow *after, int limit, Params &params, bool keysOnly)
{
    const SortOrder order = q.totalOrder();
    params = q.params;
    int bound = 0;
    const auto bind = [&](const QVariant &v) {
        const QString name = QStringLiteral("grid_k") + QString::number(bound++);
        params.insert(name, v);
        return u':' + name;
    };
    QString where;
    if (after) {
        // The rows after the key, NULLs ordered lowest: (k0 after) or (k0 equal and k1 after) or ...
        QStringList alternatives;
        QStringList equal;
        for (int i = 0; i < order.size() && i < after->size(); ++i) {
            const QString k = Sql::ident(order[i].field);
            const QVariant &v = (*after)[i];
            QString next;
            if (!order[i].descending)
                next = v.isNull() ? k + QStringLiteral(" is not null") : k + QStringLiteral(" > ") + bind(v);
            else if (!v.isNull())
                next = u'(' + k + QStringLiteral(" < ") + bind(v) + QStringLiteral(" or ") + k
                    + QStringLiteral(" is null)");
            if (!next.isEmpty())
                alternatives << (equal + QStringList { next }).join(QStringLiteral(" and "));
            equal << (v.isNull() ? k + QStringLiteral(" is null") : k + QStringLiteral(" = ") + bind(v));
        }
        where = alternatives.isEmpty() ? QStringLiteral("0=1")
                                       : u'(' + alternatives.join(QStringLiteral(") or (")) + u')';
        // A plain range on the first key lets the index carry the scan. Going down it leaves out
        // the NULLs that end the list; readGridPage reads them after the rest.
        if (!after->isEmpty() && !after->first().isNull())
            where = Sql::ident(order[0].field) + (order[0].descending ? QStringLiteral(" <= ") : QStringLiteral(" >= "))
                + bind(after->first()) + QStringLiteral(" and ") + where;
    }
    // No limit is said by leaving the clause out: a server refuses SQLite's "limit -1".
    if (limit < 0)
        return wrapped(q, where, keysOnly) + orderClause(order);
    params.insert(QStringLiteral("grid_limit"), limit);
    return wrapped(q, where, keysOnly) + orderClause(order) + QStringLiteral(" limit :grid_limit");
}

QString gridBlockStatement(const GridQuery &q, qint64 offset, int limit, bool reverse, Params &params)
{
    SortOrder order = q.totalOrder();
    // Each key turned round, NULLs too: the exact mirror of the list's order.
    if (reverse)
        for (SortKey &k : order)
            k.descending = !k.descending;
    params = q.params;
    params.insert(QStringLiteral("grid_limit"), limit);
    params.insert(QStringLiteral("grid_offset"), offset);
    return wrapped(q, QString()) + orderClause(order) + QStringLiteral(" limit :grid_limit offset :grid_offset");
}

namespace {

void readRows(const QSqlDatabase &db, QSqlQuery &query, GridPage &page)
{
    if (page.record.isEmpty()) {
        page.record = query.record();
        page.record.clearValues();
    }
    const int columns = page.record.count();
    while (query.next()) {
        GridRow row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = query.value(c);
        page.rows.push_back(std::move(row));
    }
    // A statement stopped part-way (interrupted, busy) must not pass for a short list.
    if (query.lastError().isValid())
        Sql::fail(db, query.lastError(), query.lastQuery());
}

} // namespace

GridPage readGridBlock(const QSqlDatabase &db, const GridQuery &q, qint64 offset, int limit, bool reverse)
{
    GridPage page;
    Params p;
    QSqlQuery query = Sql::exec(db, gridBlockStatement(q, qMax<qint64>(0, offset), limit, reverse, p), p);
    page.rows.reserve(limit);
    readRows(db, query, page);
    if (reverse)
        std::reverse(page.rows.begin(), page.rows.end());
    return page;
}

GridPage readGridPage(const QSqlDatabase &db, const GridQuery &q, const GridRow *after, int limit, bool keysOnly)
{
    GridPage page;
    const auto read = [&](QSqlQuery &query) { readRows(db, query, page); };
    Params p;
    QSqlQuery query = Sql::exec(db, gridPageStatement(q, after, limit, p, keysOnly), p);
    page.rows.reserve(limit);
    read(query);
    const SortOrder order = q.totalOrder();
    if (page.rows.size() < limit && after && !after->first().isNull() && order.first().descending) {
        // The NULLs of a downward first key come last.
        p = q.params;
        p.insert(QStringLiteral("grid_limit"), limit - int(page.rows.size()));
        query = Sql::exec(db,
            wrapped(q, Sql::ident(order.first().field) + QStringLiteral(" is null"), keysOnly) + orderClause(order)
                + QStringLiteral(" limit :grid_limit"),
            p);
        read(query);
    }
    return page;
}

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void GridModel::setQuery(const GridQuery &q)
{
    GridPage first;
    try {
        first = readGridPage(dm().db(), q, nullptr, BlockRows);
    } catch (...) {
        clear();
        throw;
    }
    setFirstPage(q, first);
}

void GridModel::setFirstPage(const GridQuery &q, const GridPage &page)
{
    beginResetModel();
    reset(q, page);
    recordChanged();
    endResetModel();
}

void GridModel::clear()
{
    beginResetModel();
    reset({}, {});
    recordChanged();
    endResetModel();
}

void GridModel::reset(const GridQuery &q, const GridPage &first)
{
    query_ = q;
    record_ = first.record;
    keyColumns_.clear();
    for (const SortKey &k : q.totalOrder())
        keyColumns_ << record_.indexOf(k.field);
    blocks_.clear();
    anchors_ = { GridRow() }; // block 0 starts from the top
    anchorStride_ = 1;
    refreshed_.clear();
    known_ = false;
    batchBlocks_ = 1;
    rows_ = int(first.rows.size());
    // A list that cannot name its keys is read whole at once rather than paged wrongly.
    more_ = !q.sql.isEmpty() && rows_ == BlockRows && !keyColumns_.contains(-1);
    last_ = rows_ > 0 ? keyOf(first.rows.last()) : GridRow();
    store(0, first.rows);
}

GridRow GridModel::keyOf(const GridRow &row) const
{
    GridRow key;
    key.reserve(keyColumns_.size());
    for (int c : keyColumns_)
        key << (c >= 0 && c < row.size() ? row[c] : QVariant());
    return key;
}

void GridModel::noteAnchor(int block, const GridRow &after) const
{
    if (block % anchorStride_ != 0)
        return;
    const int at = block / anchorStride_;
    if (at < anchors_.size()) {
        anchors_[at] = after;
        return;
    }
    if (at != anchors_.size())
        return;
    anchors_.append(after);
    if (anchors_.size() > MaxAnchors) {
        // Every other key goes: a block read again then starts a little further back.
        QVector<GridRow> kept;
        for (int i = 0; i < anchors_.size(); i += 2)
            kept.append(anchors_[i]);
        anchors_ = kept;
        anchorStride_ *= 2;
    }
}

void GridModel::store(int first, QVector<GridRow> rows) const
{
    for (int start = 0, block = first; start < rows.size(); start += BlockRows, ++block) {
        if (start > 0)
            noteAnchor(block, keyOf(rows[start - 1]));
        Block b;
        b.rows = rows.mid(start, BlockRows);
        b.used = ++tick_;
        blocks_.insert(block, std::move(b));
    }
    while (blocks_.size() > WindowBlocks) {
        auto oldest = blocks_.begin();
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
            if (it.value().used < oldest.value().used)
                oldest = it;
        blocks_.erase(oldest);
    }
}

const GridRow *GridModel::row(int r) const
{
    if (r < 0 || r >= rows_)
        return nullptr;
    if (auto it = refreshed_.constFind(r); it != refreshed_.cend())
        return &it.value();
    const int block = r / BlockRows;
    auto it = blocks_.find(block);
    if (it == blocks_.end() && known_) {
        store(block, readBlockAt(block));
        it = blocks_.find(block);
        if (it == blocks_.end())
            return nullptr;
    } else if (it == blocks_.end()) {
        // Read again from the nearest key kept before it, up to the end of the block.
        const int at = qMin(block / anchorStride_, int(anchors_.size()) - 1);
        if (at < 0)
            return nullptr;
        const int from = at * anchorStride_;
        const GridRow after = anchors_[at];
        QVector<GridRow> rows = readGridPage(dm().db(), query_, from == 0 ? nullptr : &after,
            (block - from + 1) * BlockRows)
                                    .rows;
        // Rows before the wanted block are dropped unread, except for their keys.
        const int skip = (block - from) * BlockRows;
        if (rows.size() <= skip)
            return nullptr;
        if (skip > 0)
            noteAnchor(block, keyOf(rows[skip - 1]));
        store(block, rows.mid(skip));
        it = blocks_.find(block);
        if (it == blocks_.end())
            return nullptr;
    }
    it.value().used = ++tick_;
    const int inBlock = r % BlockRows;
    return inBlock < it.value().rows.size() ? &it.value().rows[inBlock] : nullptr;
}

QVector<GridRow> GridModel::readBlockAt(int block) const
{
    const qint64 start = qint64(block) * BlockRows;
    const int count = int(qMin<qint64>(BlockRows, rows_ - start));
    if (count <= 0)
        return {};
    // Scrolling on from the block before continues after its last key, so another desk's insert
    // or delete neither repeats nor skips a row there.
    const auto before = blocks_.constFind(block - 1);
    if (before != blocks_.cend() && before.value().rows.size() == BlockRows) {
        const GridRow after = keyOf(before.value().rows.last());
        return readGridPage(dm().db(), query_, &after, count).rows;
    }
    const qint64 fromEnd = rows_ - (start + count);
    if (start <= fromEnd)
        return readGridBlock(dm().db(), query_, start, count, false).rows;
    return readGridBlock(dm().db(), query_, fromEnd, count, true).rows;
}

void GridModel::setKnownTotal(qint64 rows)
{
    if (known_ || query_.sql.isEmpty() || keyColumns_.contains(-1))
        return;
    if (!more_) {
        known_ = true; // every row is read already
        return;
    }
    // The view's rows are an int; a list longer than that ends there.
    const int total = int(qMin<qint64>(rows, std::numeric_limits<int>::max() - BlockRows));
    // Rows the count did not see yet (another desk's insert): keep on reading by key.
    if (total <= rows_)
        return;
    beginInsertRows(QModelIndex(), rows_, total - 1);
    rows_ = total;
    more_ = false;
    known_ = true;
    endInsertRows();
}

GridRow GridModel::keyAt(int row) const
{
    const GridRow *r = this->row(row);
    return r ? keyOf(*r) : GridRow();
}

int GridModel::rowsHeld() const
{
    int held = int(refreshed_.size());
    for (const Block &b : blocks_)
        held += int(b.rows.size());
    return held;
}

void GridModel::refreshRow(int row, const QString &sql, const Params &params)
{
    const GridRow *current = this->row(row);
    if (!current)
        return;
    QSqlQuery q = dm().exec(sql, params);
    if (!q.next())
        return;
    GridRow values = *current;
    for (int c = 0; c < record_.count(); ++c) {
        const QVariant v = q.value(record_.fieldName(c));
        if (v.isValid())
            values[c] = v;
    }
    refreshed_.insert(row, values);
    emit dataChanged(index(row, 0), index(row, qMax(0, record_.count() - 1)));
}

QVariant GridModel::rawValue(int row, int column) const
{
    if (column < 0 || column >= record_.count())
        return QVariant();
    const GridRow *r = this->row(row);
    return r && column < r->size() ? r->at(column) : QVariant();
}

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }
int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : record_.count(); }
bool GridModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && more_; }

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !more_)
        return;
    const int limit = batchBlocks_ * BlockRows;
    QVector<GridRow> rows = readGridPage(dm().db(), query_, &last_, limit).rows;
    batchBlocks_ = qMin(batchBlocks_ * 2, int(MaxBatchBlocks));
    more_ = rows.size() == limit;
    if (rows.isEmpty())
        return;
    // Reads continue only from whole blocks, so the new rows start a block of their own.
    const int first = rows_ / BlockRows;
    noteAnchor(first, last_);
    last_ = keyOf(rows.last());
    beginInsertRows(QModelIndex(), rows_, rows_ + int(rows.size()) - 1);
    rows_ += int(rows.size());
    store(first, std::move(rows));
    endInsertRows();
}

void GridModel::fetchUntil(int row)
{
    const int window = WindowBlocks * BlockRows;
    while (more_ && row >= rows_) {
        if (row - rows_ < window + KeyBatchRows) {
            fetchMore();
            continue;
        }
        // Keys only: no row of this batch would stay in the window.
        const QVector<GridRow> keys = readGridPage(dm().db(), query_, &last_, KeyBatchRows, true).rows;
        more_ = keys.size() == KeyBatchRows;
        if (keys.isEmpty())
            return;
        const int first = rows_ / BlockRows;
        noteAnchor(first, last_);
        for (int i = BlockRows; i < keys.size(); i += BlockRows)
            noteAnchor(first + i / BlockRows, keys[i - 1]);
        last_ = keys.last();
        beginInsertRows(QModelIndex(), rows_, rows_ + int(keys.size()) - 1);
        rows_ += int(keys.size());
        endInsertRows();
    }
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return rawValue(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    return o == Qt::Horizontal ? QVariant(record_.fieldName(section)) : QVariant(section + 1);
}
