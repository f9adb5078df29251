#pragma once

#include "core/gridloader.h"
#include "core/gridmodel.h"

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
    // Carried: a total the list statement itself carries on every row (a window sum over grouped
    // rows), so no second statement runs over what it grouped; `text` names that field.
    enum Kind { Static, Count, Sum, Carried };
    QString field;
    Kind kind = Static;
    QString text; // Static: the text; Carried: the field that carries the value
    GridDisplay format = GridDisplay::Integer; // Sum, Carried: Integer ("0" for whole counts), Money0, Money00
    Qt::Alignment align = Qt::AlignLeft;
    QColor color = {}; // invalid for the default
};

// The grid's rows shown through its own copy of the column list: only the listed columns, in
// the listed order, with their titles, formats and colours. Fields that are not listed (ids,
// balances, password hashes) stay in the rows but never reach the view, nor what the view
// tells screen readers.
class GridViewModel : public GridModel {
public:
    explicit GridViewModel(QObject *parent = nullptr)
        : GridModel(parent)
    {
    }
    void setColumns(const QList<GridColumn> &columns);

    // The shown column of a field; -1 when it is not shown.
    int viewColumn(const QString &field) const;
    // The field's place in the rows; -1 when the statement has no such field.
    int recordColumn(const QString &field) const { return record().indexOf(field); }
    QString fieldOf(int viewColumn) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

protected:
    void recordChanged() override;

private:
    void mapColumns();
    const GridColumn *column(int section) const;

    QList<GridColumn> columns_;
    QVector<int> recordOf_; // by shown column
    QVector<int> listedOf_; // by shown column: its entry in columns_, -1 when not listed
};

// A read-only grid over one statement with a footer row. Rows are fetched lazily as the view
// scrolls; the footer comes from one aggregate statement over the same rows, never by walking them.
class FooterGrid : public QWidget {
    Q_OBJECT
public:
    explicit FooterGrid(QWidget *parent = nullptr);

    void setColumns(const QList<GridColumn> &columns);
    void setFooters(const QList<GridFooter> &footers);

    // Runs the statement in the order given (then by id) and its footer; the first row becomes current.
    void open(const QString &sql, const Params &params = {}, const SortOrder &order = {});
    // The same for a search as the operator types: what does not finish within a short budget
    // (the rows, or only the footer) is read off the GUI thread and shown when it arrives
    // (loaded()). A newer open or search drops it.
    void search(const QString &sql, const Params &params = {}, const SortOrder &order = {});
    bool isLoading() const { return loading_; }
    // The footer as it will be once the loader's count has arrived: counted here when the rows
    // are shown already, else waited for, the events going on.
    void settleFooter();
    // How long a search may hold the GUI thread before it moves off it; tests set 0.
    static void setForegroundBudget(std::chrono::milliseconds budget);
    void reopen(); // the last statement again, keeping the current row (by id where it has one)
    // Reads the current row again by the statement (one row) and shows it where it stands, as a
    // row changed in place stays in its list even when it no longer matches the list's search.
    void refreshCurrent(const QString &sql, const Params &params);
    void clear(); // an empty, closed grid

    bool isOpen() const { return !query_.sql.isEmpty(); }
    bool hasCurrent() const;
    int currentRow() const;
    void setCurrentRow(int row); // reads further pages when the row is not read yet
    // The row made current, or the last row when the list is shorter (a negative row too);
    // nothing on an empty list.
    void setCurrentRowNear(int row);
    int rowCount() const; // rows fetched so far
    // Reads pages until the row is there or the rows run out; whether it is there.
    bool fetchUntil(int row);
    // Makes the first row whose field holds the value current, reading further pages as needed.
    // At most `maxRows` rows are read for it (-1: as many as there are).
    bool selectWhere(const QString &field, const QVariant &value, int maxRows = -1);
    QVariant value(const QString &field) const; // of the current row; invalid without one
    QVariant value(int row, const QString &field) const;
    // Every column of a row by field name: a copy that outlives the grid's next query.
    QVariantMap rowValues(int row) const;
    QVariantMap currentValues() const { return rowValues(currentRow()); }
    QString footerText(const QString &field) const;
    // The text a cell shows.
    QString displayText(int row, const QString &field) const;

    QTableView *view() const { return view_; }
    GridViewModel *model() const { return model_; }
    const QList<GridColumn> &columns() const { return columns_; }
    // The statement the grid lists and its values; empty while it is closed.
    const GridQuery &query() const { return query_; }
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
    void loaded(); // a search read off the GUI thread is shown

private:
    void applyColumns();
    void keepHeaderState();
    void applyFont();
    QString footerSql(const QString &listSql) const;
    bool selectWhereBetween(const QString &field, const QVariant &value, int from, int to);
    int countAggregate() const; // where the footer statement carries the list's length
    void learnLength(); // counts a list whose footer does not
    void setLength(qint64 rows);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void runFooter();
    void showFooter(const QVariantList &aggregates, bool pending = false);
    void showFirstPage(const GridQuery &q, const GridLoad &load, bool footerPending);
    // Reads the footer, with the first page or without, on the loader; shown when it arrives,
    // unless the caller took it from `wait` first.
    void load(const GridQuery &q, const QString &footer, bool withPage, std::shared_ptr<GridLoadWait> wait);
    void showLoad(const GridQuery &q, const GridLoad &load, const QString &error);
    void applyHeader();
    int columnOf(const QString &field) const;

    QTableView *view_;
    GridViewModel *model_;
    FooterBar *footer_;
    QAction *findAction_ = nullptr;
    GridFindDialog *findDialog_ = nullptr;
    QList<GridColumn> columns_;
    QList<GridFooter> footers_;
    GridQuery query_;
    GridLoader::Generation generation_;
    bool loading_ = false;
    // The header as the operator left it (widths, order) for the field list it belongs to.
    QStringList headerFields_;
    QByteArray headerState_;
};
