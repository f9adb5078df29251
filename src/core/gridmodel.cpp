#include "core/gridmodel.h"

#include "data/dmcode.h"
#include "data/money.h"

#include <QRegularExpression>
#include <QSqlQuery>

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
    return QStringLiteral("select ") + aggregates + QStringLiteral(" from (") + rows + u')';
}

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void GridModel::setStatement(const QString &sql, const Params &params)
{
    beginResetModel();
    sql_ = sql;
    params_ = params;
    rows_.clear();
    record_.clear();
    more_ = false;
    try {
        rows_ = readPage();
    } catch (...) {
        sql_.clear();
        rows_.clear();
        record_.clear();
        more_ = false;
        recordChanged();
        endResetModel();
        throw;
    }
    recordChanged();
    endResetModel();
}

void GridModel::clear()
{
    beginResetModel();
    sql_.clear();
    params_.clear();
    rows_.clear();
    record_.clear();
    more_ = false;
    recordChanged();
    endResetModel();
}

QVector<QVector<QVariant>> GridModel::readPage()
{
    Params p = params_;
    // Each page skips the rows before it again, so pages grow as the operator reads further.
    const int limit = rows_.isEmpty() ? PageSize : pageRows_;
    p.insert(QStringLiteral("grid_page_rows"), limit);
    p.insert(QStringLiteral("grid_page_start"), int(rows_.size()));
    QSqlQuery q = dm().exec(sql_ + QStringLiteral(" limit :grid_page_rows offset :grid_page_start"), p);
    if (record_.isEmpty()) {
        record_ = q.record();
        record_.clearValues();
    }
    const int columns = record_.count();
    QVector<QVector<QVariant>> page;
    page.reserve(limit);
    while (q.next()) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = q.value(c);
        page.push_back(std::move(row));
    }
    more_ = page.size() == limit;
    pageRows_ = qMin(limit * 2, int(MaxPageSize));
    return page;
}

void GridModel::refreshRow(int row, const QString &sql, const Params &params)
{
    if (row < 0 || row >= rows_.size())
        return;
    QSqlQuery q = dm().exec(sql, params);
    if (!q.next())
        return;
    QVector<QVariant> &values = rows_[row];
    for (int c = 0; c < record_.count(); ++c) {
        const QVariant v = q.value(record_.fieldName(c));
        if (v.isValid())
            values[c] = v;
    }
    emit dataChanged(index(row, 0), index(row, qMax(0, record_.count() - 1)));
}

QVariant GridModel::rawValue(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= record_.count())
        return QVariant();
    return rows_[row][column];
}

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : record_.count(); }
bool GridModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && more_; }

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !more_)
        return;
    QVector<QVector<QVariant>> page = readPage();
    if (page.isEmpty())
        return;
    const int before = int(rows_.size());
    beginInsertRows(QModelIndex(), before, before + int(page.size()) - 1);
    for (auto &row : page)
        rows_.push_back(std::move(row));
    endInsertRows();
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
