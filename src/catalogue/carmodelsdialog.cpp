#include "catalogue/carmodelsdialog.h"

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
const QString kList = QStringLiteral("select * from cxda");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kListWithNewRow = QStringLiteral("select *, 0 as new_row from cxda union all select null, null, 1");
const SortOrder kNewRowLast = { { QStringLiteral("new_row") }, { QStringLiteral("id") } };
} // namespace

CarModelsDialog::CarModelsDialog(QWidget *parent)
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
    addButton = editing.add;
    changeButton = editing.change;
    saveButton = editing.save;
    cancelButton = editing.cancel;
    deleteButton = editing.remove;
    closeButton = editing.close;
    layout->addWidget(bar);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(12, 10, 12, 10);
    auto *label = new QLabel(QStringLiteral("车型："), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(60);
    carModelEdit = new QLineEdit(this);
    carModelEdit->setObjectName(QStringLiteral("edt_cx"));
    carModelEdit->setMinimumHeight(28);
    label->setBuddy(carModelEdit);
    row->addWidget(label);
    row->addWidget(carModelEdit, 1);
    layout->addLayout(row);

    carModelsGrid = new FooterGrid(this);
    carModelsGrid->setObjectName(QStringLiteral("DBGridEh1"));
    carModelsGrid->setColumns({ { QStringLiteral("cx"), QStringLiteral("车型"), 520 } });
    carModelsGrid->setFooters({});
    carModelsGrid->view()->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(carModelsGrid, 1);

    connectHandler(addButton, &QToolButton::clicked, this, [this] { addNew(); });
    connectHandler(changeButton, &QToolButton::clicked, this, [this] { editCurrent(); });
    connectHandler(saveButton, &QToolButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QToolButton::clicked, this, [this] { cancelEdit(); });
    connectHandler(deleteButton, &QToolButton::clicked, this, [this] { deleteCurrent(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(carModelEdit, &QLineEdit::textEdited, this, [this] { carModelTyped(); });
    connectHandler(carModelsGrid, &FooterGrid::currentChanged, this, [this] { gridMoved(); });
}

void CarModelsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareForShow();
}

void CarModelsDialog::prepareForShow()
{
    // A row left unsaved by an earlier visit is dropped here.
    state_ = State::Browse;
    openList(false, 0);
}

void CarModelsDialog::openList(bool withNewRow, int row)
{
    moving_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { moving_ };
    carModelsGrid->open(withNewRow ? kListWithNewRow : kList, {}, withNewRow ? kNewRowLast : SortOrder());
    if (row >= 0)
        carModelsGrid->setCurrentRowNear(row);
    showCurrent();
}

void CarModelsDialog::showCurrent() { carModelEdit->setText(carModelsGrid->value(QStringLiteral("cx")).toString()); }

void CarModelsDialog::gridMoved()
{
    if (moving_)
        return;
    // Moving to another row drops what was being added or changed; the row moved to stays current.
    const int row = carModelsGrid->currentRow();
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, row);
        return;
    }
    state_ = State::Browse;
    showCurrent();
}

void CarModelsDialog::carModelTyped()
{
    if (state_ != State::Browse)
        return;
    // Typing into the box edits the current row; into an empty list it starts a new one.
    if (carModelsGrid->hasCurrent()) {
        state_ = State::Edit;
        return;
    }
    const QString typed = carModelEdit->text();
    const int cursor = carModelEdit->cursorPosition();
    addNew();
    carModelEdit->setText(typed);
    carModelEdit->setCursorPosition(cursor);
}

void CarModelsDialog::addNew()
{
    if (state_ != State::Browse)
        return;
    rowBeforeInsert_ = carModelsGrid->currentRow();
    state_ = State::Insert;
    const int stored = CarModels::count();
    openList(true, stored);
    carModelEdit->clear();
    carModelEdit->setFocus();
}

void CarModelsDialog::editCurrent()
{
    if (state_ != State::Browse || !carModelsGrid->hasCurrent())
        return;
    state_ = State::Edit;
    carModelEdit->setFocus();
}

void CarModelsDialog::save()
{
    if (state_ == State::Browse)
        return;
    if (trimText(carModelEdit->text()).isEmpty()) {
        Prompt::warn(QStringLiteral("请填与车型项！"));
        carModelEdit->setFocus();
        return;
    }
    // Stored as typed, blanks included.
    const QString name = carModelEdit->text();
    if (state_ == State::Insert) {
        CarModels::add(name);
        state_ = State::Browse;
        // The new row is the last one, where the added row stood.
        openList(false, carModelsGrid->currentRow());
        return;
    }
    const int row = carModelsGrid->currentRow();
    CarModels::rename(carModelsGrid->value(QStringLiteral("id")), name);
    state_ = State::Browse;
    openList(false, row);
}

void CarModelsDialog::cancelEdit()
{
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, rowBeforeInsert_);
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        showCurrent();
    }
}

void CarModelsDialog::deleteCurrent()
{
    if (state_ != State::Browse || !carModelsGrid->hasCurrent())
        return;
    const QString name = carModelsGrid->value(QStringLiteral("cx")).toString();
    if (!Prompt::ask(QStringLiteral("确定要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    const int row = carModelsGrid->currentRow();
    CarModels::remove(carModelsGrid->value(QStringLiteral("id")));
    openList(false, row);
}
