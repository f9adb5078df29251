#pragma once

#include "data/sql.h"

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QString>
#include <QVector>

// How a column shows its value.
// Date shows the day only ("yyyy-MM-dd") of a stored date-time.
enum class GridDisplay { Text, Integer, Money0, Money00, DateTime, Date };

// The rows of one statement, read a page at a time as the view scrolls. Each page is a
// statement of its own, read to its end: no half-read statement stays open on the connection,
// where it would pin an old view of the data (other desks' changes unseen, writes refused) and
// lock its tables against being dropped.
class GridModel : public QAbstractTableModel {
public:
    static constexpr int PageSize = 256; // the first page, what a screen shows at once and more
    static constexpr int MaxPageSize = 16384; // later pages double up to this, so reaching row n
                                              // takes a number of statements that grows with log n

    explicit GridModel(QObject *parent = nullptr);

    // Reads the first page; throws DbError when the statement fails (the model is then empty).
    void setStatement(const QString &sql, const Params &params);
    void clear();

    const QSqlRecord &record() const { return record_; } // the field names
    // Reads one row again by its own statement (same fields) and puts it in place of `row`.
    void refreshRow(int row, const QString &sql, const Params &params);
    QVariant rawValue(int row, int column) const;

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
    QVector<QVector<QVariant>> readPage(); // the page after the rows read so far

    QString sql_;
    Params params_;
    QSqlRecord record_;
    QVector<QVector<QVariant>> rows_;
    bool more_ = false;
    int pageRows_ = PageSize;
};

// The footer's one aggregate statement over the rows of a list statement.
QString footerStatement(const QString &aggregates, const QString &sql);

// Formats a stored value as a grid shows it.
QString formatGridValue(const QVariant &value, GridDisplay display);
