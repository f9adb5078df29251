/*
 * Builds the car-model screen on ListEditor: a bold-captioned name box above a one-column grid of
 * the cx field. Through setList it hands the base the two list queries, the name field and the
 * CarModels count and remove functions. This class then supplies two hooks: showCurrent copies the
 * current row's name into the box, and write checks the box and stores it, adding or renaming as
 * the caller's flag says. Typing into the box passes the box to startEditByTyping.
 */
#include "catalogue/carmodelsdialog.h"

#include "core/carmodels.h"
#include "data/text.h"
#include "ui/footergrid.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Every stored row, without the blank row used while adding.
const QString kList = QStringLiteral("select * from cxda");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kListWithNewRow = QStringLiteral("select *, 0 as new_row from cxda union all select null, null, 1");
} // namespace

CarModelsDialog::CarModelsDialog(QWidget *parent)
    : ListEditor(parent, QStringLiteral("cxzlFrm"), QStringLiteral("车型资料"))
{
    QVBoxLayout *layout
        = makeLayout(16, QStringLiteral("增加车型"), QStringLiteral("修改车型"), QStringLiteral("删除车型"));
    setFixedSize(602, 411);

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

    setList(carModelsGrid, carModelEdit,
        { .list = kList,
            .listWithNewRow = kListWithNewRow,
            .nameField = QStringLiteral("cx"),
            .count = &CarModels::count,
            .remove = &CarModels::remove,
            .clearOnAdd = true });
    // textEdited fires only on the user's typing, not on setText, so showCurrent filling the box
    // does not call startEditByTyping.
    connectHandler(carModelEdit, &QLineEdit::textEdited, this, [this] { startEditByTyping(carModelEdit); });
}

void CarModelsDialog::showCurrent() { carModelEdit->setText(carModelsGrid->value(QStringLiteral("cx")).toString()); }

// Returns false and stores nothing when the name is blank after trimming; e.g. "   " is refused
// with a warning and the box gets focus back.
bool CarModelsDialog::write(bool adding)
{
    if (trimText(carModelEdit->text()).isEmpty()) {
        Prompt::warn(QStringLiteral("请填与车型项！"));
        carModelEdit->setFocus();
        return false;
    }
    // Stored as typed, blanks included.
    const QString name = carModelEdit->text();
    // Which path runs is the caller's choice; a rename targets the id of the grid's current row.
    if (adding)
        CarModels::add(name);
    else
        CarModels::rename(carModelsGrid->value(QStringLiteral("id")), name);
    return true;
}
