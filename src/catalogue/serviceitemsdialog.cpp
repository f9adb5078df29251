/*
 * Edits service items and each item's per-car-model prices, with the item half driven by
 * ListEditor through setList and the write, showCurrent and settled hooks. The price half keeps
 * its own Browse/Edit state in priceState_, separate from the item state. Clicking or releasing a
 * key in the items grid reopens the prices for the current item, but only while no item is being
 * added or edited. filling_ stops the change handlers from reacting while boxes are filled from a
 * grid. movingPrices_ stops priceMoved from acting while the price grid is being reopened. Price
 * rows are only edited here, never added or removed.
 */
#include "catalogue/serviceitemsdialog.h"

#include "core/pinyin.h"
#include "core/serviceitems.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/footergrid.h"
#include "ui/handler.h"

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
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kItems = QStringLiteral("select * from fwxm");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kItemsWithNewRow
    = QStringLiteral("select *, 0 as new_row from fwxm union all select null, null, null, null, 1");
// The false condition gives an empty result that still has the price table's columns, so the price
// grid keeps its layout when there are no items.
const QString kNoPrices = QStringLiteral("select * from cxfwxmjg where 1=2");
// :fwxmmc is bound in refreshPrices to ServiceItems::priceName of the current item's name, not to
// the raw name.
const QString kPrices = QStringLiteral("select * from cxfwxmjg where fwxmmc = :fwxmmc");

// Gives empty text when the stored value is not valid money, for example a null on the new row.
QString moneyText(const QVariant &stored)
{
    const std::optional<Money> m = Money::fromDb(stored);
    return m ? m->toPlainString() : QString();
}

// A panel of captioned boxes: bold right-aligned captions, each its box's buddy.
QGridLayout *addCaptionedBoxes(QFrame *panel, std::initializer_list<std::pair<QString, QLineEdit *>> rows)
{
    // Captions go in column 0 and boxes in column 1, and only column 1 stretches; the caller can
    // append rows after the last caption row.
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

// The object name is what identifies the box, since the pointer is kept by the caller.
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

// Footers are cleared, so these grids show no totals row.
void setUpGrid(FooterGrid *grid, const char *name, const QList<GridColumn> &columns)
{
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColumns(columns);
    grid->setFooters({});
    grid->view()->horizontalHeader()->setStretchLastSection(true);
}
} // namespace

ServiceItemsDialog::ServiceItemsDialog(QWidget *parent)
    : ListEditor(parent, QStringLiteral("fwxmszFrm"), QStringLiteral("服务项目设置"))
{
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(1024, 738);
    // A floor of its own keeps the layout from moving the window's minimum as texts change.
    setMinimumSize(800, 560);
    // The three captions name the add, edit and delete buttons that ListEditor provides.
    QVBoxLayout *layout
        = makeLayout(16, QStringLiteral("增加项目"), QStringLiteral("修改项目"), QStringLiteral("删除项目"));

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
    // The item name and car model come from the price row, so only the price itself can be typed.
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
    // With auto-default off, Enter in a price box does not click one of these buttons.
    for (QPushButton *b : { editPriceButton, savePriceButton, cancelPriceButton }) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setMinimumSize(110, 36);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The button row spans both columns, below the last captioned row.
    priceGrid->addLayout(buttons, priceGrid->rowCount(), 0, 1, 2);
    right->addWidget(pricePanel);
    halves->addLayout(right, 1);

    // The list query with the new row is used while adding; count feeds ListEditor, and remove
    // deletes through ServiceItems.
    setList(itemsGrid, itemNameEdit,
        { .list = kItems,
            .listWithNewRow = kItemsWithNewRow,
            .nameField = QStringLiteral("fwxmmc"),
            .count = [] { return dm().scalar(QStringLiteral("select count(*) from fwxm")).toInt(); },
            .remove = &ServiceItems::deleteItem,
            .findChangedById = true });
    connectHandler(editPriceButton, &QPushButton::clicked, this, [this] { editPrice(); });
    connectHandler(savePriceButton, &QPushButton::clicked, this, [this] { savePrice(); });
    connectHandler(cancelPriceButton, &QPushButton::clicked, this, [this] { cancelPriceEdit(); });
    // itemBoxChanged runs first, so typing can start an edit before fillPinyinCode checks state()
    // and refills the code.
    connectHandler(itemNameEdit, &QLineEdit::textChanged, this, [this] {
        itemBoxChanged(itemNameEdit);
        fillPinyinCode();
    });
    connectHandler(pinyinCodeEdit, &QLineEdit::textChanged, this, [this] { itemBoxChanged(pinyinCodeEdit); });
    connectHandler(referencePriceEdit, &QLineEdit::textChanged, this, [this] { itemBoxChanged(referencePriceEdit); });
    connectHandler(priceEdit, &QLineEdit::textChanged, this, [this] { priceBoxChanged(); });
    // Mouse selection is handled here; keyboard moves are handled by the event filter.
    connectHandler(itemsGrid->view(), &QTableView::clicked, this, [this] { refreshPrices(); });
    connectHandler(pricesGrid, &FooterGrid::currentChanged, this, [this] { priceMoved(); });
    itemsGrid->view()->installEventFilter(this);
    // With no prices open yet, this leaves the price box read-only.
    showPrice();
}

// KeyRelease is used because by then an arrow key has already moved the current row; the event is
// passed on, not consumed.
bool ServiceItemsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == itemsGrid->view() && event->type() == QEvent::KeyRelease)
        guarded([this] { refreshPrices(); });
    return QDialog::eventFilter(watched, event);
}

void ServiceItemsDialog::prepareForShow()
{
    // A price change left unsaved by an earlier visit is dropped here, and so is an item's.
    priceState_ = State::Browse;
    ListEditor::prepareForShow();
}

// The rollback resets filling_ on every exit, so these setText calls never start an edit.
void ServiceItemsDialog::showCurrent()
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

// While an item is being added or edited the prices stay as they are, which keeps the price grid
// on the item being edited.
void ServiceItemsDialog::refreshPrices()
{
    if (state() != State::Browse)
        return;
    // Reopening drops any unsaved price typed for the previous item.
    priceState_ = State::Browse;
    {
        // Opening moves the price grid's current row; movingPrices_ makes priceMoved ignore that,
        // and showPrice then runs once afterwards.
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

// A user move to another price row discards an unsaved price edit and shows the new row.
void ServiceItemsDialog::priceMoved()
{
    if (movingPrices_)
        return;
    priceState_ = State::Browse;
    showPrice();
}

// When startEditByTyping reports true, focus returns to the box typed into, so typing carries on
// there.
void ServiceItemsDialog::itemBoxChanged(QLineEdit *box)
{
    if (filling_)
        return;
    if (startEditByTyping(box))
        box->setFocus();
}

// When browsing, the stored pinyin code is left as it is; it is regenerated from the name only
// while adding or editing.
void ServiceItemsDialog::fillPinyinCode()
{
    if (filling_ || state() == State::Browse)
        return;
    pinyinCodeEdit->setText(pinyinCodeOf(itemNameEdit->text()));
}

// Typing in the price box on an existing row starts a price edit, like editPrice but without
// moving focus.
void ServiceItemsDialog::priceBoxChanged()
{
    if (filling_ || priceState_ != State::Browse || !pricesGrid->hasCurrent())
        return;
    priceState_ = State::Edit;
}

// The name must have non-blank text, but it is passed on untrimmed; the reference price must parse
// as money, so "12.5" passes and "" is refused. A false return comes only after refuseInput has
// pointed at the bad box.
bool ServiceItemsDialog::write(bool adding)
{
    if (trimText(itemNameEdit->text()).isEmpty()) {
        refuseInput(itemNameEdit, QStringLiteral("服务项目名称项未填，请填好！"));
        return false;
    }
    const std::optional<Money> price = Money::parse(referencePriceEdit->text());
    if (!price) {
        refuseInput(referencePriceEdit, QStringLiteral("请输入价格项！"), true);
        return false;
    }
    const ServiceItems::Item item { itemNameEdit->text(), pinyinCodeEdit->text(), *price };
    if (adding)
        ServiceItems::addItem(item);
    else
        ServiceItems::saveItem(itemsGrid->value(QStringLiteral("id")), item);
    return true;
}

// Called by ListEditor when an operation finishes; it reloads the prices for whichever item is now
// current.
void ServiceItemsDialog::settled() { refreshPrices(); }

// This does nothing without a current price row, because price rows cannot be added here.
void ServiceItemsDialog::editPrice()
{
    if (priceState_ != State::Browse || !pricesGrid->hasCurrent())
        return;
    priceState_ = State::Edit;
    priceEdit->setFocus();
}

// A price that does not parse is refused and the edit stays open; otherwise it is written by the
// row's id, and the grid is reopened so it shows the stored value.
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

// Refilling from the grid puts back the stored price over whatever was typed.
void ServiceItemsDialog::cancelPriceEdit()
{
    if (priceState_ != State::Edit)
        return;
    priceState_ = State::Browse;
    showPrice();
}
