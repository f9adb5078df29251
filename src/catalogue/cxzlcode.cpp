/*
 * Shows the stored car models in a one-column grid with a name box above, and lets the operator
 * add, rename and delete them through the Browse, Insert and Edit values of state_. openList is
 * the one path for reloading: it reopens the grid with or without a blank row at the end, moves
 * near a row index and copies that row's name into the box, with moving_ set so gridMoved ignores
 * the grid's own currentChanged signals. Add reopens with the blank row and lands on it; save
 * writes through CarModels and reopens without it; cancel, or moving to another row, drops the
 * pending change.
 */
#include "catalogue/cxzlcode.h"

#include "core/carmodels.h"
#include "data/text.h"
#include "ui/footergrid.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Every stored row, without the blank row used while adding.
const QString kList = QStringLiteral("select * from cxda");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kListWithNewRow = QStringLiteral("select *, 0 as new_row from cxda union all select null, null, 1");
// Stored rows (new_row 0) come first in id order and the blank row (new_row 1) last; e.g. with
// five stored rows the blank row sits at index 5, the index ToolButton1Click asks for.
const SortOrder kNewRowLast = { { QStringLiteral("new_row") }, { QStringLiteral("id") } };
} // namespace

TcxzlFrm::TcxzlFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("cxzlFrm"));
    setWindowTitle(QStringLiteral("车型资料"));
    setFixedSize(602, 411);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    const EditButtons editing
        = addEditButtons(bar, QStringLiteral("增加车型"), QStringLiteral("修改车型"), QStringLiteral("删除车型"));
    ToolButton1 = editing.add;
    btn_2 = editing.change;
    btn_1 = editing.save;
    btn_3 = editing.cancel;
    btn_4 = editing.remove;
    btn_5 = editing.close;
    layout->addWidget(bar);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(12, 10, 12, 10);
    auto *label = new QLabel(QStringLiteral("车型："), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(60);
    edt_cx = new QLineEdit(this);
    edt_cx->setObjectName(QStringLiteral("edt_cx"));
    edt_cx->setMinimumHeight(28);
    label->setBuddy(edt_cx);
    row->addWidget(label);
    row->addWidget(edt_cx, 1);
    layout->addLayout(row);

    DBGridEh1 = new FooterGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({ { QStringLiteral("cx"), QStringLiteral("车型"), 520 } });
    DBGridEh1->setFooters({});
    DBGridEh1->view()->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGridEh1, 1);

    connectHandler(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectHandler(btn_2, &QToolButton::clicked, this, [this] { btn_2Click(); });
    connectHandler(btn_1, &QToolButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_3, &QToolButton::clicked, this, [this] { btn_3Click(); });
    connectHandler(btn_4, &QToolButton::clicked, this, [this] { btn_4Click(); });
    connectHandler(btn_5, &QToolButton::clicked, this, [this] { btn_5Click(); });
    connectHandler(edt_cx, &QLineEdit::textEdited, this, [this] { edt_cxEdited(); });
    connectHandler(DBGridEh1, &FooterGrid::currentChanged, this, [this] { gridMoved(); });
}

void TcxzlFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising, so only a
    // show made by the program resets the state and reloads.
    if (!event->spontaneous())
        FormShow();
}

void TcxzlFrm::FormShow()
{
    // A row left unsaved by an earlier visit is dropped here.
    state_ = State::Browse;
    openList(false, 0);
}

void TcxzlFrm::openList(bool withNewRow, int row)
{
    // The Reset guard clears moving_ on every way out, so a throw from open does not leave
    // gridMoved ignoring moves for good.
    moving_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { moving_ };
    DBGridEh1->open(withNewRow ? kListWithNewRow : kList, {}, withNewRow ? kNewRowLast : SortOrder());
    // A negative row leaves the current row wherever open put it.
    if (row >= 0)
        DBGridEh1->setCurrentRowNear(row);
    showCurrent();
}

void TcxzlFrm::showCurrent() { edt_cx->setText(DBGridEh1->value(QStringLiteral("cx")).toString()); }

void TcxzlFrm::gridMoved()
{
    // Moves caused by openList's own reload are not the operator's and change nothing.
    if (moving_)
        return;
    // Moving to another row drops what was being added or changed; the row moved to stays current.
    const int row = DBGridEh1->currentRow();
    // Leaving an insert reloads without the blank row but keeps the index moved to, so the chosen
    // stored row stays current.
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, row);
        return;
    }
    state_ = State::Browse;
    showCurrent();
}

void TcxzlFrm::edt_cxEdited()
{
    if (state_ != State::Browse)
        return;
    // Typing into the box edits the current row; into an empty list it starts a new one.
    if (DBGridEh1->hasCurrent()) {
        state_ = State::Edit;
        return;
    }
    // ToolButton1Click clears the box, so the typed text and caret are saved first and put back;
    // e.g. typing "A" into an empty list ends in Insert with "A" in the box and the caret after
    // it. setText does not fire textEdited, so this does not recurse.
    const QString typed = edt_cx->text();
    const int cursor = edt_cx->cursorPosition();
    ToolButton1Click();
    edt_cx->setText(typed);
    edt_cx->setCursorPosition(cursor);
}

void TcxzlFrm::ToolButton1Click()
{
    if (state_ != State::Browse)
        return;
    // Kept for cancel, which returns to this row.
    rowBeforeInsert_ = DBGridEh1->currentRow();
    state_ = State::Insert;
    // The stored row count is the index of the appended blank row under kNewRowLast.
    const int stored = CarModels::count();
    openList(true, stored);
    edt_cx->clear();
    edt_cx->setFocus();
}

void TcxzlFrm::btn_2Click()
{
    // Editing needs a row to edit; an empty list gives nothing.
    if (state_ != State::Browse || !DBGridEh1->hasCurrent())
        return;
    state_ = State::Edit;
    edt_cx->setFocus();
}

void TcxzlFrm::btn_1Click()
{
    // In Browse nothing is pending, so save does nothing.
    if (state_ == State::Browse)
        return;
    // A name of blanks only is refused and the state stays as it was, so the operator can correct
    // it.
    if (trimText(edt_cx->text()).isEmpty()) {
        Prompt::warn(QStringLiteral("请填与车型项！"));
        edt_cx->setFocus();
        return;
    }
    // Stored as typed, blanks included.
    const QString name = edt_cx->text();
    if (state_ == State::Insert) {
        CarModels::add(name);
        state_ = State::Browse;
        // The new row is the last one, where the added row stood.
        openList(false, DBGridEh1->currentRow());
        return;
    }
    // Read before the rename because openList reloads the grid and would otherwise lose the
    // position.
    const int row = DBGridEh1->currentRow();
    CarModels::rename(DBGridEh1->value(QStringLiteral("id")), name);
    state_ = State::Browse;
    openList(false, row);
}

// Insert reloads without the blank row and returns to the row held before adding; Edit only shows
// the stored name again, dropping what was typed; in Browse nothing happens.
void TcxzlFrm::btn_3Click()
{
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, rowBeforeInsert_);
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        showCurrent();
    }
}

void TcxzlFrm::btn_4Click()
{
    // Deleting is allowed only while browsing with a current row, and only after the operator
    // confirms with the row's name in the question.
    if (state_ != State::Browse || !DBGridEh1->hasCurrent())
        return;
    const QString name = DBGridEh1->value(QStringLiteral("cx")).toString();
    if (!Prompt::ask(QStringLiteral("确定要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    const int row = DBGridEh1->currentRow();
    CarModels::remove(DBGridEh1->value(QStringLiteral("id")));
    // Reopens near the same index, so the row that followed the deleted one takes its place when
    // there is one.
    openList(false, row);
}

void TcxzlFrm::btn_5Click() { close(); }
