/*
 * ListEditor is a dialog that edits a list of records beside a FooterGrid, moving between the
 * Browse, Edit and Insert states. The toolbar buttons wired in makeLayout, and moves in the grid,
 * drive it. Adding reopens the list from the statement that includes a new row, and save, cancel
 * and delete reopen it and end with settled(). setList must run before the dialog is shown,
 * because showing it opens the list through grid_ and rows_. moving_ marks grid moves the editor
 * makes itself, so that gridMoved ignores them.
 */
#include "ui/listeditor.h"

#include "ui/footergrid.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// This order sorts by new_row and then by id, and is used only with the listWithNewRow statement.
const SortOrder kNewRowLast = { { QStringLiteral("new_row") }, { QStringLiteral("id") } };
} // namespace

ListEditor::ListEditor(QWidget *parent, const QString &objectName, const QString &title)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
}

QVBoxLayout *ListEditor::makeLayout(int fontPixels, const QString &add, const QString &change, const QString &remove)
{
    QFont f = font();
    f.setPixelSize(fontPixels);
    setFont(f);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    const EditButtons editing = addEditButtons(bar, add, change, remove);
    addButton = editing.add;
    changeButton = editing.change;
    saveButton = editing.save;
    cancelButton = editing.cancel;
    deleteButton = editing.remove;
    closeButton = editing.close;
    connectHandler(addButton, &QToolButton::clicked, this, [this] { addNew(); });
    connectHandler(changeButton, &QToolButton::clicked, this, [this] { editCurrent(); });
    connectHandler(saveButton, &QToolButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QToolButton::clicked, this, [this] { cancelEdit(); });
    connectHandler(deleteButton, &QToolButton::clicked, this, [this] { deleteCurrent(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { close(); });
    layout->addWidget(bar);
    return layout;
}

void ListEditor::setList(FooterGrid *grid, QLineEdit *firstBox, const Rows &rows)
{
    grid_ = grid;
    firstBox_ = firstBox;
    rows_ = rows;
    connectHandler(grid_, &FooterGrid::currentChanged, this, [this] { gridMoved(); });
}

void ListEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a window is restored,
    // so only an explicit show reloads the list and drops an edit. guarded keeps errors from
    // leaving the event handler.
    if (!event->spontaneous())
        guarded([this] { prepareForShow(); });
}

void ListEditor::prepareForShow()
{
    // A row left unsaved by an earlier visit is dropped here.
    state_ = State::Browse;
    openList(false, 0);
    settled();
}

void ListEditor::openList(bool withNewRow, int row)
{
    // The rollback restores moving_ when the function leaves, even by an exception. Opening the
    // grid and setting its row emit currentChanged, which would otherwise re-enter gridMoved.
    QScopedValueRollback<bool> moving(moving_, true);
    grid_->open(withNewRow ? rows_.listWithNewRow : rows_.list, {}, withNewRow ? kNewRowLast : SortOrder());
    // A negative row leaves the grid on the first row, which open makes current.
    if (row >= 0)
        grid_->setCurrentRowNear(row);
    showCurrent();
}

void ListEditor::gridMoved()
{
    if (moving_)
        return;
    // Moving to another row drops what was being added or changed; the row moved to stays current.
    const int row = grid_->currentRow();
    // In Insert state the list still holds the added row, so it is reopened without it. For
    // example, with 10 stored rows and the new one at 10, clicking row 3 reopens 10 rows with row
    // 3 current.
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, row);
    } else {
        state_ = State::Browse;
        showCurrent();
    }
    settled();
}

bool ListEditor::startEditByTyping(QLineEdit *box)
{
    if (state_ != State::Browse)
        return false;
    // With a current row, typing simply starts an edit, and false tells the caller that nothing
    // was reset.
    if (grid_->hasCurrent()) {
        state_ = State::Edit;
        return false;
    }
    const QString typed = box->text();
    const int cursor = box->cursorPosition();
    // addNew may clear the box and moves the focus, so the typed text and cursor are put back
    // afterwards. The return of true reports that an insert started.
    addNew();
    box->setText(typed);
    box->setCursorPosition(cursor);
    return true;
}

void ListEditor::addNew()
{
    if (state_ != State::Browse)
        return;
    rowBeforeInsert_ = grid_->currentRow();
    state_ = State::Insert;
    // The new row sorts after the stored rows, so its index equals their count: with 5 stored rows
    // it is row 5.
    const int stored = rows_.count();
    openList(true, stored);
    if (rows_.clearOnAdd)
        firstBox_->clear();
    firstBox_->setFocus();
}

void ListEditor::editCurrent()
{
    if (state_ != State::Browse || !grid_->hasCurrent())
        return;
    state_ = State::Edit;
    firstBox_->setFocus();
}

void ListEditor::save()
{
    if (state_ == State::Browse)
        return;
    const bool adding = state_ == State::Insert;
    // An added row is the last one, where the new row stood.
    const int row = grid_->currentRow();
    // When write fails, the state stays Edit or Insert, so the operator can correct the entry and
    // save again.
    if (!write(adding))
        return;
    state_ = State::Browse;
    // An added row, or a list that cannot find a changed row by id, is reopened by position;
    // otherwise reopen keeps the current row by its id.
    if (adding || !rows_.findChangedById) {
        openList(false, row);
    } else {
        QScopedValueRollback<bool> moving(moving_, true);
        grid_->reopen();
        showCurrent();
    }
    settled();
}

void ListEditor::cancelEdit()
{
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, rowBeforeInsert_);
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        showCurrent();
    } else {
        return;
    }
    settled();
}

void ListEditor::deleteCurrent()
{
    if (state_ != State::Browse || !grid_->hasCurrent())
        return;
    const QString name = grid_->value(rows_.nameField).toString();
    if (!Prompt::ask(QStringLiteral("确定要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    const int row = grid_->currentRow();
    // The row is removed by its id, and the list is then reopened near the same position. When the
    // removed row was the last one, setCurrentRowNear picks the new last row.
    rows_.remove(grid_->value(QStringLiteral("id")));
    openList(false, row);
    settled();
}
