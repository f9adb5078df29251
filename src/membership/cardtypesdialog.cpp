#include "membership/cardtypesdialog.h"

#include "core/cardtypes.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/footergrid.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kList = QStringLiteral("select * from hyklx");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kListWithNewRow
    = QStringLiteral("select *, 0 as new_row from hyklx union all select null, null, null, 1");
const SortOrder kNewRowLast = { { QStringLiteral("new_row") }, { QStringLiteral("id") } };
} // namespace

CardTypesDialog::CardTypesDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("hyklxFrm"));
    setWindowTitle(QStringLiteral("会员卡类型"));
    setFixedSize(606, 415);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    const EditButtons editing
        = addEditButtons(bar, QStringLiteral("增加卡型"), QStringLiteral("修改卡型"), QStringLiteral("删除卡型"));
    addButton = editing.add;
    changeButton = editing.change;
    saveButton = editing.save;
    cancelButton = editing.cancel;
    deleteButton = editing.remove;
    closeButton = editing.close;
    layout->addWidget(bar);

    QFont bold = font();
    bold.setPixelSize(16);
    bold.setBold(true);
    const auto label = [&](const QString &text, QLineEdit *buddy) {
        auto *l = new QLabel(text, this);
        l->setFont(bold);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(buddy);
        return l;
    };
    cardTypeEdit = new QLineEdit(this);
    cardTypeEdit->setObjectName(QStringLiteral("edt_hyklx"));
    discountEdit = new QLineEdit(this);
    discountEdit->setObjectName(QStringLiteral("edt_zk"));
    auto *panel = new QGridLayout();
    panel->setContentsMargins(12, 10, 12, 10);
    panel->setVerticalSpacing(8);
    panel->addWidget(label(QStringLiteral("会员卡类型："), cardTypeEdit), 0, 0);
    panel->addWidget(cardTypeEdit, 0, 1, 1, 2);
    panel->addWidget(label(QStringLiteral("折扣："), discountEdit), 1, 0);
    panel->addWidget(discountEdit, 1, 1);
    auto *hint = new QLabel(QStringLiteral("格式如下：0.8 即八折"), this);
    hint->setObjectName(QStringLiteral("lbl_hint"));
    panel->addWidget(hint, 1, 2);
    for (QLineEdit *e : { cardTypeEdit, discountEdit })
        e->setMinimumHeight(26);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(2, 1);
    layout->addLayout(panel);

    cardTypesGrid = new FooterGrid(this);
    cardTypesGrid->setObjectName(QStringLiteral("DBGridEh1"));
    cardTypesGrid->setColumns({
        { QStringLiteral("hyklx"), QStringLiteral("会员卡类型"), 286 },
        { QStringLiteral("zk"), QStringLiteral("折扣"), 97, GridDisplay::Money00, {}, Qt::AlignRight },
    });
    cardTypesGrid->setFooters({});
    cardTypesGrid->setFindEnabled(true);
    cardTypesGrid->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(cardTypesGrid, 1);

    connectHandler(addButton, &QToolButton::clicked, this, [this] { addNew(); });
    connectHandler(changeButton, &QToolButton::clicked, this, [this] { editCurrent(); });
    connectHandler(saveButton, &QToolButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QToolButton::clicked, this, [this] { cancelEdit(); });
    connectHandler(deleteButton, &QToolButton::clicked, this, [this] { deleteCurrent(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(cardTypesGrid, &FooterGrid::currentChanged, this, [this] { gridMoved(); });
}

void CardTypesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { prepareForShow(); });
}

void CardTypesDialog::prepareForShow()
{
    // A row left unsaved by an earlier visit is dropped here.
    state_ = State::Browse;
    openList(false, 0);
}

void CardTypesDialog::openList(bool withNewRow, int row)
{
    moving_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { moving_ };
    cardTypesGrid->open(withNewRow ? kListWithNewRow : kList, {}, withNewRow ? kNewRowLast : SortOrder());
    if (row >= 0)
        cardTypesGrid->setCurrentRowNear(row);
    showCurrent();
}

void CardTypesDialog::showCurrent()
{
    cardTypeEdit->setText(cardTypesGrid->value(QStringLiteral("hyklx")).toString());
    const std::optional<Money> zk = Money::fromDb(cardTypesGrid->value(QStringLiteral("zk")));
    discountEdit->setText(zk ? zk->toPlainString() : QString());
}

void CardTypesDialog::gridMoved()
{
    if (moving_)
        return;
    // Moving to another row drops what was being added or changed; the row moved to stays current.
    const int row = cardTypesGrid->currentRow();
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, row);
        return;
    }
    state_ = State::Browse;
    showCurrent();
}

void CardTypesDialog::addNew()
{
    if (state_ != State::Browse)
        return;
    rowBeforeInsert_ = cardTypesGrid->currentRow();
    state_ = State::Insert;
    openList(true, CardTypes::count());
    cardTypeEdit->setFocus();
}

void CardTypesDialog::editCurrent()
{
    if (state_ != State::Browse || !cardTypesGrid->hasCurrent())
        return;
    state_ = State::Edit;
    cardTypeEdit->setFocus();
}

void CardTypesDialog::save()
{
    if (state_ == State::Browse)
        return;
    if (trimText(cardTypeEdit->text()).isEmpty()) {
        refuseInput(cardTypeEdit, QStringLiteral("请填写会员卡类型项！"));
        return;
    }
    const std::optional<Money> discount = CardTypes::parseDiscount(discountEdit->text());
    if (!discount) {
        refuseInput(discountEdit, QStringLiteral("请填写折扣项，格式如：0.8 即八折！"),
            Money::parse(discountEdit->text()).has_value());
        return;
    }
    const int row = cardTypesGrid->currentRow();
    if (state_ == State::Insert)
        CardTypes::add(cardTypeEdit->text(), *discount);
    else
        CardTypes::change(cardTypesGrid->value(QStringLiteral("id")), cardTypeEdit->text(), *discount);
    state_ = State::Browse;
    openList(false, row);
}

void CardTypesDialog::cancelEdit()
{
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, rowBeforeInsert_);
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        showCurrent();
    }
}

void CardTypesDialog::deleteCurrent()
{
    if (state_ != State::Browse || !cardTypesGrid->hasCurrent())
        return;
    const QString name = cardTypesGrid->value(QStringLiteral("hyklx")).toString();
    if (!Prompt::ask(QStringLiteral("确定要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    const int row = cardTypesGrid->currentRow();
    CardTypes::remove(cardTypesGrid->value(QStringLiteral("id")));
    openList(false, row);
}
