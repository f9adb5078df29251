#include "ui/footergrid.h"

#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "ui/gridfind.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/seams.h"

#include <QAction>
#include <QEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <utility>

void GridViewModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    mapColumns();
    endResetModel();
}

void GridViewModel::recordChanged() { mapColumns(); }

void GridViewModel::mapColumns()
{
    recordOf_.clear();
    listedOf_.clear();
    const QSqlRecord &rec = record();
    if (columns_.isEmpty()) {
        for (int i = 0; i < rec.count(); ++i) {
            recordOf_ << i;
            listedOf_ << -1;
        }
        return;
    }
    for (int i = 0; i < columns_.size(); ++i) {
        const int r = rec.indexOf(columns_[i].field);
        if (r < 0 || recordOf_.contains(r))
            continue;
        recordOf_ << r;
        listedOf_ << i;
    }
}

int GridViewModel::viewColumn(const QString &field) const
{
    const int r = record().indexOf(field);
    return r < 0 ? -1 : int(recordOf_.indexOf(r));
}

QString GridViewModel::fieldOf(int viewColumn) const
{
    return viewColumn >= 0 && viewColumn < recordOf_.size() ? record().fieldName(recordOf_[viewColumn]) : QString();
}

int GridViewModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(recordOf_.size()); }

const GridColumn *GridViewModel::column(int section) const
{
    if (section < 0 || section >= listedOf_.size() || listedOf_[section] < 0)
        return nullptr;
    return &columns_[listedOf_[section]];
}

QVariant GridViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (index.column() >= recordOf_.size())
        return QVariant();
    const GridColumn *c = column(index.column());
    const QVariant raw = rawValue(index.row(), recordOf_[index.column()]);
    switch (role) {
    case Qt::DisplayRole:
        return c ? QVariant(formatGridValue(raw, c->display)) : raw;
    case Qt::EditRole:
        return raw;
    case Qt::ToolTipRole:
        // A long text (a trail's values, a message) is cut at the column's edge; hovering shows it whole.
        if (c && c->display == GridDisplay::Text && raw.toString().size() > 12)
            return raw.toString();
        return QVariant();
    case Qt::ForegroundRole:
        return c && c->color.isValid() ? QVariant(c->color) : QVariant();
    case Qt::TextAlignmentRole:
        if (c
            && (c->display == GridDisplay::Integer || c->display == GridDisplay::Money0
                || c->display == GridDisplay::Money00))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant GridViewModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal) {
        const GridColumn *c = column(section);
        if (role == Qt::DisplayRole)
            return c ? QVariant(c->title) : QVariant(fieldOf(section));
        if (role == Qt::ForegroundRole && c && c->color.isValid())
            return c->color;
        if (role == Qt::TextAlignmentRole && c && c->titleAlign)
            return int(c->titleAlign | Qt::AlignVCenter);
        return QVariant();
    }
    if (role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

// The footer row, under the columns it belongs to and scrolled with them. Each cell is a label of
// its own, so screen readers and automation tools read the counts and sums.
// Row numbers as wide as those on screen need, not as the list's last: a list's length arriving
// from its footer then leaves the columns where they are.
class RowNumbers : public QHeaderView {
public:
    explicit RowNumbers(QWidget *parent)
        : QHeaderView(Qt::Vertical, parent)
    {
    }
    QSize sizeHint() const override
    {
        if (count() == 0)
            return QHeaderView::sizeHint();
        return sectionSizeFromContents(logicalIndex(0)).expandedTo(sectionSizeFromContents(logicalIndex(lastShown())));
    }
    int lastShown() const
    {
        const int last = visualIndexAt(viewport()->height() - 1);
        return last < 0 ? count() - 1 : last;
    }
};

// A list that only grew below the rows on screen moves the scroll bar and leaves the rows
// painted as they are.
class GridView : public QTableView {
public:
    explicit GridView(QWidget *parent)
        : QTableView(parent)
    {
        auto *numbers = new RowNumbers(this);
        setVerticalHeader(numbers);
        // A longer number come on screen widens the column.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this, numbers] {
            const int digits = QString::number(numbers->lastShown() + 1).size();
            if (digits != shownDigits_) {
                shownDigits_ = digits;
                updateGeometries();
            }
        });
    }
    void setGrewBelow(bool grew) { grewBelow_ = grew; }
    // Rows are chosen whole: Home and End go to the first and last row, as with Ctrl.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveHome || action == MoveEnd)
            modifiers |= Qt::ControlModifier;
        return QTableView::moveCursor(action, modifiers);
    }
    void doItemsLayout() override
    {
        if (std::exchange(grewBelow_, false)) {
            updateGeometries();
            return;
        }
        QTableView::doItemsLayout();
    }

private:
    bool grewBelow_ = false;
    int shownDigits_ = 0;
};

class FooterBar : public QWidget {
public:
    FooterBar(QTableView *view, QWidget *parent)
        : QWidget(parent)
        , view_(view)
    {
        setObjectName(QStringLiteral("footer"));
        setAccessibleName(QStringLiteral("合计行"));
        fitHeight();
        const QHeaderView *h = view->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, [this] { placeCells(); });
        connect(h, &QHeaderView::sectionMoved, this, [this] { placeCells(); });
        connect(h, &QHeaderView::geometriesChanged, this, [this] { placeCells(); });
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCells(); });
    }
    void fitHeight() { setFixedHeight(fontMetrics().height() + 8); }
    QHash<int, QString> texts; // by shown column
    QHash<int, Qt::Alignment> aligns;
    QHash<int, QColor> colors;

    // Shows the texts: a label per cell, placed under its column.
    void placeCells()
    {
        const QHeaderView *h = view_->horizontalHeader();
        const int offset
            = (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0) + view_->frameWidth();
        QFont bold = font();
        bold.setBold(true);
        for (auto it = cells_.begin(); it != cells_.end(); ++it)
            if (!texts.contains(it.key()))
                it.value()->hide();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            QLabel *&cell = cells_[it.key()];
            if (!cell)
                cell = new QLabel(this);
            cell->setFont(bold);
            cell->setText(it.value());
            cell->setAlignment(Qt::AlignVCenter | aligns.value(it.key(), Qt::AlignLeft));
            const QColor color = colors.value(it.key());
            cell->setStyleSheet(color.isValid() ? QStringLiteral("color:%1;").arg(color.name()) : QString());
            if (h->isSectionHidden(it.key()) || it.key() >= h->count()) {
                cell->hide();
                continue;
            }
            const int x = offset + h->sectionViewportPosition(it.key());
            cell->setGeometry(x + 3, 0, qMax(0, h->sectionSize(it.key()) - 6), height());
            cell->show();
        }
        update();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeCells();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
    }

private:
    QTableView *view_;
    QHash<int, QLabel *> cells_;
};

FooterGrid::FooterGrid(QWidget *parent)
    : QWidget(parent)
    , generation_(std::make_shared<std::atomic<quint64>>(0))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new GridView(this);
    view_->setObjectName(QStringLiteral("grid"));
    model_ = new GridViewModel(this);
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAlternatingRowColors(true);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::AlternateBase, QPalette().color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    view_->setPalette(pal);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Only the weight is set, so the titles follow the font the screen gives later.
    QFont bold;
    bold.setBold(true);
    view_->horizontalHeader()->setFont(bold);
    view_->horizontalHeader()->setHighlightSections(false);
    footer_ = new FooterBar(view_, this);
    applyFont();
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);
    view_->installEventFilter(this);
    connect(view_, &QTableView::doubleClicked, this, [this] { emit doubleClicked(); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit currentChanged(); });
}

void FooterGrid::applyFont()
{
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    footer_->fitHeight();
}

bool FooterGrid::eventFilter(QObject *watched, QEvent *event)
{
    // End jumps to the last row by its position once the list's length is known; a list whose
    // footer has not counted it yet is counted now rather than read row by row to its end.
    if (watched == view_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_End)
        guarded([this] { learnLength(); });
    return QWidget::eventFilter(watched, event);
}

void FooterGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyFont();
}

void FooterGrid::setColumns(const QList<GridColumn> &columns)
{
    columns_ = columns;
    model_->setColumns(columns);
    applyColumns();
}

void FooterGrid::setFooters(const QList<GridFooter> &footers)
{
    footers_ = footers;
    footer_->texts.clear();
    footer_->aligns.clear();
    footer_->colors.clear();
    footer_->setVisible(!footers_.isEmpty());
    footer_->placeCells();
}

int FooterGrid::columnOf(const QString &field) const { return model_->viewColumn(field); }

void FooterGrid::applyColumns()
{
    // The model shows the listed columns in the listed order; the widths are laid down here.
    QHeaderView *h = view_->horizontalHeader();
    for (int i = 0; i < model_->columnCount(); ++i) {
        const QString field = model_->fieldOf(i);
        for (const GridColumn &c : columns_)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0 && c.width > 0 && h->sectionSize(i) != c.width)
                h->resizeSection(i, c.width);
    }
}

namespace {
QStringList fieldNames(const QSqlRecord &record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}
} // namespace

void FooterGrid::keepHeaderState()
{
    const QStringList fields = fieldNames(model_->record());
    if (fields.isEmpty())
        return;
    headerFields_ = fields;
    headerState_ = view_->horizontalHeader()->saveState();
}

namespace {
std::chrono::milliseconds foregroundBudget { 20 };
}

void FooterGrid::setForegroundBudget(std::chrono::milliseconds budget) { foregroundBudget = budget; }

void FooterGrid::open(const QString &sql, const Params &params, const SortOrder &order)
{
    ++*generation_; // a search still being read is no longer wanted
    loading_ = false;
    keepHeaderState();
    query_ = GridQuery::of(sql, params, order);
    try {
        model_->setQuery(query_);
    } catch (const DbError &) {
        // A statement that fails leaves the grid empty rather than showing the previous rows.
        clear();
        throw;
    }
    applyHeader();
    runFooter();
    if (model_->rowCount() > 0)
        setCurrentRow(0);
    emit currentChanged();
}

void FooterGrid::applyHeader()
{
    // The listed layout is laid down once for a field list; after that the widths and order the
    // operator chose stay through every query of the same fields.
    if (headerState_.isEmpty() || fieldNames(model_->record()) != headerFields_
        || !view_->horizontalHeader()->restoreState(headerState_))
        applyColumns();
}

void FooterGrid::search(const QString &sql, const Params &params, const SortOrder &order)
{
    const GridQuery q = GridQuery::of(sql, params, order);
    ++*generation_;
    loading_ = false;
    const QString footer = footerSql(q.sql);
    if (foregroundBudget.count() > 0) {
        QSqlDatabase db = dm().db();
        const auto deadline = std::chrono::steady_clock::now() + foregroundBudget;
        // Only the statements run under the budget, not what showing the rows sets off.
        const auto withinBudget = [&](const auto &read) {
            QueryBudget budget(db, std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()));
            try {
                read();
                return true;
            } catch (const DbError &) {
                if (budget.exceeded())
                    return false;
                clear();
                throw;
            }
        };
        GridPage page;
        if (withinBudget([&] { page = readGridPage(db, q, nullptr, GridModel::BlockRows); })) {
            const bool longList = page.rows.size() == GridModel::BlockRows;
            showFirstPage(q, { true, std::move(page), {} }, !footer.isEmpty());
            if (footer.isEmpty())
                return;
            // A short list costs its footer no more than its rows: counted here. A long one is
            // counted on the loader alone, waited for while the budget lasts, so that a count
            // the budget would cut short is never begun twice.
            QVariantList aggregates;
            if (!longList && withinBudget([&] { aggregates = readAggregates(db, footer, q.params); })) {
                showFooter(aggregates);
                return;
            }
            auto wait = std::make_shared<GridLoadWait>();
            load(q, footer, false, wait);
            if (wait->waitUntil(deadline)) {
                wait->taken = true;
                loading_ = false;
                showLoad(q, wait->load, wait->error);
            }
            return;
        }
    }
    // The old rows stay until the new ones arrive with their footer.
    load(q, footer, true, {});
}

void FooterGrid::settleFooter()
{
    if (!loading_)
        return;
    const GridQuery &shown = model_->query();
    if (shown.sql == query_.sql && shown.params == query_.params && shown.order == query_.order) {
        runFooter();
        return;
    }
    QEventLoop loop;
    connect(this, &FooterGrid::loaded, &loop, &QEventLoop::quit);
    // A load dropped for a newer one or by clear() says nothing: its end is looked for too.
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [this, &loop] {
        if (!loading_)
            loop.quit();
    });
    check.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void FooterGrid::load(const GridQuery &q, const QString &footer, bool withPage, std::shared_ptr<GridLoadWait> wait)
{
    loading_ = true;
    query_ = q;
    GridLoader::instance().submit(
        dm().path(), q, footer, withPage, generation_, this,
        [this, q](const GridLoad &load, const QString &error) {
            loading_ = false;
            guarded([&] { showLoad(q, load, error); });
            emit loaded();
        },
        std::move(wait));
}

void FooterGrid::showLoad(const GridQuery &q, const GridLoad &load, const QString &error)
{
    if (!error.isEmpty()) {
        clear();
        throw DbError(error, q.sql);
    }
    if (load.withPage)
        showFirstPage(q, load, false);
    else
        showFooter(load.aggregates);
}

void FooterGrid::showFirstPage(const GridQuery &q, const GridLoad &load, bool footerPending)
{
    keepHeaderState();
    query_ = q;
    model_->setFirstPage(q, load.page);
    applyHeader();
    showFooter(load.aggregates, footerPending);
    if (model_->rowCount() > 0)
        setCurrentRow(0);
    emit currentChanged();
}

void FooterGrid::reopen()
{
    if (!isOpen())
        return;
    const int row = currentRow();
    const int read = rowCount();
    const QVariant id = model_->record().indexOf(QStringLiteral("id")) >= 0 ? value(QStringLiteral("id")) : QVariant();
    const GridQuery q = query_;
    open(q.sql, q.params, q.order);
    // Rows may have come or gone before it: looked for near where it stood when every row is
    // reachable by its position, else no further than the rows read before.
    if (id.isValid() && !id.isNull()) {
        const bool found = model_->totalKnown()
            ? selectWhereBetween(QStringLiteral("id"), id, qMax(0, row - GridModel::BlockRows), row + GridModel::BlockRows)
            : selectWhere(QStringLiteral("id"), id, read);
        if (found)
            return;
    }
    setCurrentRowNear(qMax(row, 0));
}

void FooterGrid::setCurrentRowNear(int row)
{
    if (row >= 0 && fetchUntil(row))
        setCurrentRow(row);
    else if (model_->rowCount() > 0)
        setCurrentRow(model_->rowCount() - 1);
}

void FooterGrid::refreshCurrent(const QString &sql, const Params &params)
{
    const int row = currentRow();
    if (row < 0)
        return;
    model_->refreshRow(row, sql, params);
}

void FooterGrid::clear()
{
    keepHeaderState();
    ++*generation_;
    loading_ = false;
    query_ = {};
    model_->clear();
    footer_->texts.clear();
    footer_->aligns.clear();
    footer_->colors.clear();
    footer_->placeCells();
    emit currentChanged();
}

QString FooterGrid::footerSql(const QString &listSql) const
{
    QStringList aggregates;
    bool counted = false;
    for (const GridFooter &f : footers_) {
        if (f.kind == GridFooter::Count) {
            aggregates << QStringLiteral("count(*)");
            counted = true;
        } else if (f.kind == GridFooter::Sum) {
            aggregates << QStringLiteral("sum(") + Sql::ident(f.field) + u')';
        }
    }
    // The grid's length comes with the sums, in the same pass over the rows.
    if (!aggregates.isEmpty() && !counted)
        aggregates << QStringLiteral("count(*)");
    // One aggregate over the same rows the grid lists.
    return aggregates.isEmpty() ? QString() : footerStatement(aggregates.join(u','), listSql);
}

void FooterGrid::setLength(qint64 rows)
{
    if (model_->totalKnown())
        return;
    const int before = model_->rowCount();
    // Every row on screen is there already: only the scroll bar has to follow.
    const int lastShown = view_->rowAt(view_->viewport()->height() - 1);
    auto *view = static_cast<GridView *>(view_);
    view->setGrewBelow(before > 0 && lastShown >= 0 && lastShown < before - 1);
    model_->setKnownTotal(rows);
    if (model_->rowCount() == before)
        view->setGrewBelow(false);
}

int FooterGrid::countAggregate() const
{
    int k = 0;
    for (const GridFooter &f : footers_) {
        if (f.kind == GridFooter::Count)
            return k;
        if (f.kind == GridFooter::Sum)
            ++k;
    }
    return k; // the count added after the sums
}

void FooterGrid::learnLength()
{
    if (!isOpen() || model_->totalKnown() || !model_->canFetchMore())
        return;
    // A list without a footer to count it is counted once, when the operator goes to its end.
    const QVariantList n = readAggregates(
        dm().db(), footerStatement(QStringLiteral("count(*)"), query_.sql), query_.params);
    if (!n.isEmpty())
        setLength(n.first().toLongLong());
}

void FooterGrid::runFooter() { showFooter(readAggregates(dm().db(), footerSql(query_.sql), query_.params)); }

void FooterGrid::showFooter(const QVariantList &aggregates, bool pending)
{
    footer_->texts.clear();
    footer_->aligns.clear();
    footer_->colors.clear();
    int k = 0;
    for (const GridFooter &f : footers_) {
        QString text;
        if (f.kind == GridFooter::Static) {
            text = f.text;
        } else if (f.kind == GridFooter::Carried) {
            const int col = model_->recordColumn(f.text);
            const QVariant v = col >= 0 && model_->rowCount() > 0 ? model_->rawValue(0, col) : QVariant();
            text = formatGridValue(v.isNull() ? QVariant(0) : v, f.format);
        } else if (pending) {
            ++k; // shown when it arrives
        } else {
            const QVariant v = aggregates.value(k);
            ++k;
            if (f.kind == GridFooter::Count)
                text = QString::number(v.toLongLong());
            else
                text = formatGridValue(v.isNull() ? QVariant(0) : v, f.format);
        }
        const int col = columnOf(f.field);
        if (col >= 0) {
            footer_->texts.insert(col, text);
            footer_->aligns.insert(col, f.align);
            footer_->colors.insert(col, f.color);
        }
    }
    footer_->placeCells();
    if (!pending && countAggregate() < aggregates.size())
        setLength(aggregates.at(countAggregate()).toLongLong());
}

bool FooterGrid::hasCurrent() const { return currentRow() >= 0; }

int FooterGrid::currentRow() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() && model_->rowCount() > 0 ? i.row() : -1;
}

bool FooterGrid::fetchUntil(int row)
{
    model_->fetchUntil(row);
    return row >= 0 && row < model_->rowCount();
}

void FooterGrid::setCurrentRow(int row)
{
    fetchUntil(row);
    int col = 0;
    for (const GridColumn &c : columns_)
        if (const int logical = columnOf(c.field); logical >= 0) {
            col = logical;
            break;
        }
    view_->setCurrentIndex(model_->index(row, col));
    view_->selectRow(row);
}

int FooterGrid::rowCount() const { return model_->rowCount(); }

QVariant FooterGrid::value(int row, const QString &field) const
{
    const int col = model_->recordColumn(field);
    if (row < 0 || col < 0)
        return QVariant();
    return model_->rawValue(row, col);
}

QVariant FooterGrid::value(const QString &field) const { return value(currentRow(), field); }

QVariantMap FooterGrid::rowValues(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= model_->rowCount())
        return out;
    const QSqlRecord &rec = model_->record();
    for (int i = 0; i < rec.count(); ++i)
        out.insert(rec.fieldName(i), model_->rawValue(row, i));
    return out;
}

QString FooterGrid::footerText(const QString &field) const { return footer_->texts.value(columnOf(field)); }

QString FooterGrid::displayText(int row, const QString &field) const
{
    const int col = columnOf(field);
    return col < 0 ? QString() : model_->data(model_->index(row, col), Qt::DisplayRole).toString();
}

bool FooterGrid::isColumnShown(const QString &field) const
{
    const int col = columnOf(field);
    return col >= 0 && !view_->isColumnHidden(col);
}

void FooterGrid::setFindEnabled(bool enabled)
{
    if (!findAction_) {
        findAction_ = new QAction(this);
        findAction_->setShortcut(QKeySequence::Find);
        findAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connectHandler(findAction_, &QAction::triggered, this, [this] { openFind(); });
        addAction(findAction_);
    }
    findAction_->setEnabled(enabled);
}

void FooterGrid::openFind()
{
    if (!findDialog_)
        findDialog_ = new GridFindDialog(this);
    findDialog_->prepare();
    showModal(*findDialog_);
}

int FooterGrid::findNext(const QString &text, const QString &field, int after) const
{
    if (!isOpen() || text.isEmpty())
        return -1;
    // The cells are searched as they are shown, in the shown columns only.
    QList<std::pair<int, GridDisplay>> searched;
    for (const GridColumn &c : columns_) {
        if (!field.isEmpty() && c.field.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        if (isColumnShown(c.field))
            searched.append({ model_->recordColumn(c.field), c.display });
    }
    if (searched.isEmpty())
        return -1;
    // Pages from the key of the row searched after, read only as far as the match: memory stays
    // flat on a long list, on a server too, which reads each statement whole.
    constexpr int kFindRows = 4096;
    int row = qMax(after + 1, 0);
    GridRow key = row > 0 ? model_->keyAt(row - 1) : GridRow();
    if (row > 0 && key.isEmpty())
        return -1;
    for (;;) {
        const GridPage page = readGridPage(dm().db(), query_, key.isEmpty() ? nullptr : &key, kFindRows);
        for (const GridRow &r : page.rows) {
            for (const auto &[col, display] : searched)
                if (formatGridValue(r.value(col), display).contains(text, Qt::CaseInsensitive))
                    return row;
            ++row;
        }
        if (page.rows.size() < kFindRows)
            return -1;
        key = model_->keyOf(page.rows.last());
    }
}

bool FooterGrid::selectWhere(const QString &field, const QVariant &value, int maxRows)
{
    return selectWhereBetween(field, value, 0, maxRows < 0 ? std::numeric_limits<int>::max() : maxRows);
}

bool FooterGrid::selectWhereBetween(const QString &field, const QVariant &value, int from, int to)
{
    const int col = model_->recordColumn(field);
    if (col < 0)
        return false;
    for (int row = from; row < to && fetchUntil(row); ++row) {
        if (model_->rawValue(row, col) == value) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}
