#include "catalogue/serviceitemsdialog.h"

#include "core/pinyin.h"
#include "core/serviceitems.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/footergrid.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kItems = QStringLiteral("select * from fwxm");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kItemsWithNewRow
    = QStringLiteral("select *, 0 as new_row from fwxm union all select null, null, null, null, 1");
const SortOrder kNewRowLast = { { QStringLiteral("new_row") }, { QStringLiteral("id") } };
const QString kNoPrices = QStringLiteral("select * from cxfwxmjg where 1=2");
const QString kPrices = QStringLiteral("select * from cxfwxmjg where fwxmmc = :fwxmmc");

QString moneyText(const QVariant &stored)
{
    const std::optional<Money> m = Money::fromDb(stored);
    return m ? m->toPlainString() : QString();
}

// A panel of captioned boxes: bold right-aligned captions, each its box's buddy.
QGridLayout *addCaptionedBoxes(QFrame *panel, std::initializer_list<std::pair<QString, QLineEdit *>> rows)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 12, 16, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const auto &[caption, box] : rows) {
        auto *label = new QLabel(caption, panel);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(box);
        box->setMinimumHeight(30);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    return grid;
}

QLineEdit *makeBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QFrame *makePanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

void setUpGrid(FooterGrid *grid, const char *name, const QList<GridColumn> &columns)
{
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColumns(columns);
    grid->setFooters({});
    grid->view()->horizontalHeader()->setStretchLastSection(true);
}
} // namespace

ServiceItemsDialog::ServiceItemsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fwxmszFrm"));
    setWindowTitle(QStringLiteral("服务项目设置"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(1024, 738);
    // A floor of its own keeps the layout from moving the window's minimum as texts change.
    setMinimumSize(800, 560);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    const EditButtons editing
        = addEditButtons(bar, QStringLiteral("增加项目"), QStringLiteral("修改项目"), QStringLiteral("删除项目"));
    addButton = editing.add;
    changeButton = editing.change;
    saveButton = editing.save;
    cancelButton = editing.cancel;
    deleteButton = editing.remove;
    closeButton = editing.close;
    layout->addWidget(bar);

    auto *halves = new QHBoxLayout();
    halves->setContentsMargins(6, 6, 6, 6);
    halves->setSpacing(8);
    layout->addLayout(halves, 1);

    auto *left = new QVBoxLayout();
    left->setSpacing(6);
    QFrame *itemPanel = makePanel(this);
    itemNameEdit = makeBox(itemPanel, "edt_fwxmmc");
    pinyinCodeEdit = makeBox(itemPanel, "edt_pyjm");
    referencePriceEdit = makeBox(itemPanel, "edt_jg");
    addCaptionedBoxes(itemPanel,
        { { QStringLiteral("服务项目名称："), itemNameEdit }, { QStringLiteral("拼音简码："), pinyinCodeEdit },
            { QStringLiteral("参考价格："), referencePriceEdit } });
    left->addWidget(itemPanel);
    itemsGrid = new FooterGrid(this);
    setUpGrid(itemsGrid, "DBGridEh1",
        { { QStringLiteral("fwxmmc"), QStringLiteral("服务项目名称"), 300 },
            { QStringLiteral("jg"), QStringLiteral("参考价格"), 120, GridDisplay::Money00, {}, Qt::AlignRight } });
    left->addWidget(itemsGrid, 1);
    halves->addLayout(left, 1);

    auto *right = new QVBoxLayout();
    right->setSpacing(6);
    pricesGrid = new FooterGrid(this);
    setUpGrid(pricesGrid, "DBGridEh2",
        { { QStringLiteral("cx"), QStringLiteral("车型"), 300 },
            { QStringLiteral("jg"), QStringLiteral("价格"), 120, GridDisplay::Money00, {}, Qt::AlignRight } });
    right->addWidget(pricesGrid, 1);
    QFrame *pricePanel = makePanel(this);
    priceItemEdit = makeBox(pricePanel, "edt_fwxmmc1");
    priceItemEdit->setEnabled(false);
    priceCarModelEdit = makeBox(pricePanel, "edt_cx");
    priceCarModelEdit->setEnabled(false);
    priceEdit = makeBox(pricePanel, "edt_jg1");
    QGridLayout *priceGrid = addCaptionedBoxes(pricePanel,
        { { QStringLiteral("服务项目名称："), priceItemEdit }, { QStringLiteral("车型："), priceCarModelEdit },
            { QStringLiteral("价格："), priceEdit } });
    editPriceButton = new QPushButton(QIcon(QStringLiteral(":/img/tb_edit.svg")), QStringLiteral("修改"), pricePanel);
    editPriceButton->setObjectName(QStringLiteral("BitBtn1"));
    savePriceButton = new QPushButton(QIcon(QStringLiteral(":/img/tb_save.svg")), QStringLiteral("保存"), pricePanel);
    savePriceButton->setObjectName(QStringLiteral("BitBtn2"));
    cancelPriceButton
        = new QPushButton(QIcon(QStringLiteral(":/img/tb_cancel.svg")), QStringLiteral("取消编辑"), pricePanel);
    cancelPriceButton->setObjectName(QStringLiteral("BitBtn3"));
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    for (QPushButton *b : { editPriceButton, savePriceButton, cancelPriceButton }) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setMinimumSize(110, 36);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    priceGrid->addLayout(buttons, priceGrid->rowCount(), 0, 1, 2);
    right->addWidget(pricePanel);
    halves->addLayout(right, 1);

    connectHandler(addButton, &QToolButton::clicked, this, [this] { addNew(); });
    connectHandler(changeButton, &QToolButton::clicked, this, [this] { editCurrent(); });
    connectHandler(saveButton, &QToolButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QToolButton::clicked, this, [this] { cancelEdit(); });
    connectHandler(deleteButton, &QToolButton::clicked, this, [this] { deleteCurrent(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(editPriceButton, &QPushButton::clicked, this, [this] { editPrice(); });
    connectHandler(savePriceButton, &QPushButton::clicked, this, [this] { savePrice(); });
    connectHandler(cancelPriceButton, &QPushButton::clicked, this, [this] { cancelPriceEdit(); });
    connectHandler(itemNameEdit, &QLineEdit::textChanged, this, [this] {
        itemBoxChanged(itemNameEdit);
        fillPinyinCode();
    });
    connectHandler(pinyinCodeEdit, &QLineEdit::textChanged, this, [this] { itemBoxChanged(pinyinCodeEdit); });
    connectHandler(referencePriceEdit, &QLineEdit::textChanged, this, [this] { itemBoxChanged(referencePriceEdit); });
    connectHandler(priceEdit, &QLineEdit::textChanged, this, [this] { priceBoxChanged(); });
    connectHandler(itemsGrid, &FooterGrid::currentChanged, this, [this] { itemMoved(); });
    connectHandler(itemsGrid->view(), &QTableView::clicked, this, [this] { refreshPrices(); });
    connectHandler(pricesGrid, &FooterGrid::currentChanged, this, [this] { priceMoved(); });
    itemsGrid->view()->installEventFilter(this);
    showPrice();
}

void ServiceItemsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { prepareForShow(); });
}

bool ServiceItemsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == itemsGrid->view() && event->type() == QEvent::KeyRelease)
        guarded([this] { refreshPrices(); });
    return QDialog::eventFilter(watched, event);
}

void ServiceItemsDialog::prepareForShow()
{
    // A change left unsaved by an earlier visit is dropped here.
    itemState_ = State::Browse;
    priceState_ = State::Browse;
    openItems(false, 0);
    refreshPrices();
}

void ServiceItemsDialog::openItems(bool withNewRow, int row)
{
    QScopedValueRollback<bool> moving(movingItems_, true);
    itemsGrid->open(withNewRow ? kItemsWithNewRow : kItems, {}, withNewRow ? kNewRowLast : SortOrder());
    if (row >= 0)
        itemsGrid->setCurrentRowNear(row);
    showItem();
}

void ServiceItemsDialog::showItem()
{
    QScopedValueRollback<bool> filling(filling_, true);
    itemNameEdit->setText(itemsGrid->value(QStringLiteral("fwxmmc")).toString());
    pinyinCodeEdit->setText(itemsGrid->value(QStringLiteral("pyjm")).toString());
    referencePriceEdit->setText(moneyText(itemsGrid->value(QStringLiteral("jg"))));
}

void ServiceItemsDialog::showPrice()
{
    QScopedValueRollback<bool> filling(filling_, true);
    priceItemEdit->setText(pricesGrid->value(QStringLiteral("fwxmmc")).toString());
    priceCarModelEdit->setText(pricesGrid->value(QStringLiteral("cx")).toString());
    priceEdit->setText(moneyText(pricesGrid->value(QStringLiteral("jg"))));
    // Price rows are made only by saving an item: without a row there is nothing to type into.
    priceEdit->setReadOnly(!pricesGrid->hasCurrent());
}

void ServiceItemsDialog::refreshPrices()
{
    if (itemState_ != State::Browse)
        return;
    priceState_ = State::Browse;
    {
        QScopedValueRollback<bool> moving(movingPrices_, true);
        if (itemsGrid->rowCount() == 0)
            pricesGrid->open(kNoPrices);
        else
            pricesGrid->open(kPrices,
                { { QStringLiteral("fwxmmc"),
                    ServiceItems::priceName(itemsGrid->value(QStringLiteral("fwxmmc")).toString()) } });
    }
    showPrice();
}

void ServiceItemsDialog::itemMoved()
{
    if (movingItems_)
        return;
    // Moving to another row drops what was being added or changed; the row moved to stays current.
    const int row = itemsGrid->currentRow();
    if (itemState_ == State::Insert) {
        itemState_ = State::Browse;
        openItems(false, row);
    } else {
        itemState_ = State::Browse;
        showItem();
    }
    refreshPrices();
}

void ServiceItemsDialog::priceMoved()
{
    if (movingPrices_)
        return;
    priceState_ = State::Browse;
    showPrice();
}

void ServiceItemsDialog::itemBoxChanged(QLineEdit *box)
{
    if (filling_ || itemState_ != State::Browse)
        return;
    // Typing into a box edits the current item; into an empty list it starts a new one.
    if (itemsGrid->hasCurrent()) {
        itemState_ = State::Edit;
        return;
    }
    const QString typed = box->text();
    const int cursor = box->cursorPosition();
    addNew();
    box->setText(typed);
    box->setCursorPosition(cursor);
    box->setFocus();
}

void ServiceItemsDialog::fillPinyinCode()
{
    if (filling_ || itemState_ == State::Browse)
        return;
    pinyinCodeEdit->setText(pinyinCodeOf(itemNameEdit->text()));
}

void ServiceItemsDialog::priceBoxChanged()
{
    if (filling_ || priceState_ != State::Browse || !pricesGrid->hasCurrent())
        return;
    priceState_ = State::Edit;
}

void ServiceItemsDialog::addNew()
{
    if (itemState_ != State::Browse)
        return;
    rowBeforeInsert_ = itemsGrid->currentRow();
    itemState_ = State::Insert;
    const int stored = dm().scalar(QStringLiteral("select count(*) from fwxm")).toInt();
    openItems(true, stored);
    itemNameEdit->setFocus();
}

void ServiceItemsDialog::editCurrent()
{
    if (itemState_ != State::Browse || !itemsGrid->hasCurrent())
        return;
    itemState_ = State::Edit;
    itemNameEdit->setFocus();
}

void ServiceItemsDialog::save()
{
    if (itemState_ == State::Browse)
        return;
    if (trimText(itemNameEdit->text()).isEmpty()) {
        refuseInput(itemNameEdit, QStringLiteral("服务项目名称项未填，请填好！"));
        return;
    }
    const std::optional<Money> price = Money::parse(referencePriceEdit->text());
    if (!price) {
        refuseInput(referencePriceEdit, QStringLiteral("请输入价格项！"), true);
        return;
    }
    const ServiceItems::Item item { itemNameEdit->text(), pinyinCodeEdit->text(), *price };
    if (itemState_ == State::Insert) {
        ServiceItems::addItem(item);
        itemState_ = State::Browse;
        // The new row is the last one, where the added row stood.
        openItems(false, itemsGrid->currentRow());
    } else {
        ServiceItems::saveItem(itemsGrid->value(QStringLiteral("id")), item);
        itemState_ = State::Browse;
        QScopedValueRollback<bool> moving(movingItems_, true);
        itemsGrid->reopen();
        showItem();
    }
    refreshPrices();
}

void ServiceItemsDialog::cancelEdit()
{
    if (itemState_ == State::Insert) {
        itemState_ = State::Browse;
        openItems(false, rowBeforeInsert_);
    } else if (itemState_ == State::Edit) {
        itemState_ = State::Browse;
        showItem();
    } else {
        return;
    }
    refreshPrices();
}

void ServiceItemsDialog::deleteCurrent()
{
    if (itemState_ != State::Browse || !itemsGrid->hasCurrent())
        return;
    const QString name = itemsGrid->value(QStringLiteral("fwxmmc")).toString();
    if (!Prompt::ask(QStringLiteral("确定要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    const int row = itemsGrid->currentRow();
    ServiceItems::deleteItem(itemsGrid->value(QStringLiteral("id")));
    openItems(false, row);
    refreshPrices();
}

void ServiceItemsDialog::editPrice()
{
    if (priceState_ != State::Browse || !pricesGrid->hasCurrent())
        return;
    priceState_ = State::Edit;
    priceEdit->setFocus();
}

void ServiceItemsDialog::savePrice()
{
    if (priceState_ != State::Edit)
        return;
    const std::optional<Money> price = Money::parse(priceEdit->text());
    if (!price) {
        refuseInput(priceEdit, QStringLiteral("请填写价格项，并注意数字格式！"), true);
        return;
    }
    ServiceItems::savePrice(pricesGrid->value(QStringLiteral("id")), *price);
    priceState_ = State::Browse;
    {
        QScopedValueRollback<bool> moving(movingPrices_, true);
        pricesGrid->reopen();
    }
    showPrice();
}

void ServiceItemsDialog::cancelPriceEdit()
{
    if (priceState_ != State::Edit)
        return;
    priceState_ = State::Browse;
    showPrice();
}
