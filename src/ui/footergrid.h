#pragma once

#include "data/sql.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVector>
#include <QWidget>

class QAction;
class QTableView;
class FooterBar;
class GridFindDialog;

// How a column shows its value.
// Date shows the day only ("yyyy-MM-dd") of a stored date-time.
enum class GridDisplay { Text, Integer, Money0, Money00, DateTime, Date };

struct GridColumn {
    QString field;
    QString title;
    int width = -1; // -1: the view's default
    GridDisplay display = GridDisplay::Text;
    QColor color = {}; // text and title colour; invalid for the default
    Qt::Alignment titleAlign = {}; // title alignment; empty for the header's default
};

// What a footer cell shows under its column.
struct GridFooter {
    enum Kind { Static, Count, Sum };
    QString field;
    Kind kind = Static;
    QString text; // Static
    GridDisplay format = GridDisplay::Integer; // Sum: Integer ("0" for whole counts), Money0, Money00
    Qt::Alignment align = Qt::AlignLeft;
};

// The rows of one statement, read a page at a time as the view scrolls. Each page is a
// statement of its own, read to its end: no half-read statement stays open on the connection,
// where it would pin an old view of the data (other desks' changes unseen, writes refused) and
// lock its tables against being dropped.
class GridModel : public QAbstractTableModel {
public:
    static constexpr int PageSize = 256;    // the first page, what a screen shows at once and more
    static constexpr int MaxPageSize = 16384; // later pages double up to this, so reaching row n
                                              // takes a number of statements that grows with log n

    explicit GridModel(QList<GridColumn> *columns, QObject *parent = nullptr);

    // Reads the first page; throws DbError when the statement fails (the model is then empty).
    void setStatement(const QString &sql, const Params &params);
    void clear();

    const QSqlRecord &record() const { return record_; } // the field names
    QVariant rawValue(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    const GridColumn *column(int section) const;
    QVector<QVector<QVariant>> readPage(); // the page after the rows read so far

    QList<GridColumn> *columns_;
    QString sql_;
    Params params_;
    QSqlRecord record_;
    QVector<QVector<QVariant>> rows_;
    bool more_ = false;
    int pageRows_ = PageSize;
};

// A read-only grid over one statement with a footer row. Rows are fetched lazily as the view
// scrolls; the footer comes from one aggregate statement over the same rows, never by walking them.
class FooterGrid : public QWidget {
    Q_OBJECT
public:
    explicit FooterGrid(QWidget *parent = nullptr);

    void setColumns(const QList<GridColumn> &columns);
    void setFooters(const QList<GridFooter> &footers);

    // Runs the statement and its footer; the first row becomes current.
    void open(const QString &sql, const Params &params = {});
    void reopen(); // the last statement again, keeping the current row where it can
    void clear(); // an empty, closed grid

    bool isOpen() const { return !sql_.isEmpty(); }
    bool hasCurrent() const;
    int currentRow() const;
    void setCurrentRow(int row); // reads further pages when the row is not read yet
    int rowCount() const; // rows fetched so far
    // Reads pages until the row is there or the rows run out; whether it is there.
    bool fetchUntil(int row);
    QVariant value(const QString &field) const; // of the current row; invalid without one
    QVariant value(int row, const QString &field) const;
    // Every column of a row by field name: a copy that outlives the grid's next query.
    QVariantMap rowValues(int row) const;
    QVariantMap currentValues() const { return rowValues(currentRow()); }
    QString footerText(const QString &field) const;
    // The text a cell shows.
    QString displayText(int row, const QString &field) const;

    QTableView *view() const { return view_; }
    GridModel *model() const { return model_; }
    const QList<GridColumn> &columns() const { return columns_; }
    bool isColumnShown(const QString &field) const;

    // Ctrl+F on the grid opens its find dialog (GridFindDialog).
    void setFindEnabled(bool enabled);
    void openFind();
    // The first row after `after` (-1: from the top) whose shown text in the column `field`
    // (empty: any shown column) contains `text`, letter case ignored; -1 when there is none.
    int findNext(const QString &text, const QString &field, int after) const;

protected:
    void changeEvent(QEvent *event) override;

signals:
    void doubleClicked();
    void currentChanged();

private:
    void applyColumns();
    void applyFont();
    void runFooter();
    int columnOf(const QString &field) const;

    QTableView *view_;
    GridModel *model_;
    FooterBar *footer_;
    QAction *findAction_ = nullptr;
    GridFindDialog *findDialog_ = nullptr;
    QList<GridColumn> columns_;
    QList<GridFooter> footers_;
    QString sql_;
    Params params_;
};

// The footer's one aggregate statement over the rows of a list statement.
QString footerStatement(const QString &aggregates, const QString &sql);

// Formats a stored value as a grid shows it.
QString formatGridValue(const QVariant &value, GridDisplay display);
