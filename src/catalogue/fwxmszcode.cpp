/*
 * Edits service items on the left (name, pinyin code, reference price) and the per-car-model price
 * rows of the current item on the right. Two separate states drive it: itemState_ follows the
 * toolbar through Browse, Insert and Edit, while priceState_ only moves between Browse and Edit
 * through the three panel buttons. Reloads run under the movingItems_ and movingPrices_ flags and
 * box filling under filling_, so the currentChanged and textChanged handlers react only to the
 * operator. The price grid follows the current item on moves, clicks and key releases, but only
 * while items are browsed.
 */
#include "catalogue/fwxmszcode.h"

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
// Every stored item, without the blank row used while adding.
const QString kItems = QStringLiteral("select * from fwxm");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kItemsWithNewRow
    = QStringLiteral("select *, 0 as new_row from fwxm union all select null, null, null, null, 1");
// Stored items (new_row 0) first in id order, the blank row (new_row 1) last; e.g. with ten items
// it is at index 10.
const SortOrder kNewRowLast = { { QStringLiteral("new_row") }, { QStringLiteral("id") } };
// The condition is never true, so the grid opens with the table's columns and no rows.
const QString kNoPrices = QStringLiteral("select * from cxfwxmjg where 1=2");
// The :fwxmmc parameter is bound in RefreshPrices from the current item.
const QString kPrices = QStringLiteral("select * from cxfwxmjg where fwxmmc = :fwxmmc");

// A stored value that Money::fromDb gives no amount for shows as an empty box.
QString moneyText(const QVariant &stored)
{
    const std::optional<Money> m = Money::fromDb(stored);
    return m ? m->toPlainString() : QString();
}

// A panel of captioned boxes: bold right-aligned captions, each its box's buddy.
QGridLayout *addCaptionedBoxes(QFrame *panel, std::initializer_list<std::pair<QString, QLineEdit *>> rows)
{
    // One grid row per caption and box, in the order given; column 1 takes the spare width so the
    // boxes stretch and the captions do not.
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

TfwxmszFrm::TfwxmszFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fwxmszFrm"));
    setWindowTitle(QStringLiteral("服务项目设置"));
    // Adds minimise and maximise buttons and a resize grip, since the window is resizable.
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
    ToolButton1 = editing.add;
    btn_2 = editing.change;
    btn_1 = editing.save;
    btn_3 = editing.cancel;
    btn_4 = editing.remove;
    btn_5 = editing.close;
    layout->addWidget(bar);

    auto *halves = new QHBoxLayout();
    halves->setContentsMargins(6, 6, 6, 6);
    halves->setSpacing(8);
    layout->addLayout(halves, 1);

    auto *left = new QVBoxLayout();
    left->setSpacing(6);
    QFrame *itemPanel = makePanel(this);
    edt_fwxmmc = makeBox(itemPanel, "edt_fwxmmc");
    edt_pyjm = makeBox(itemPanel, "edt_pyjm");
    edt_jg = makeBox(itemPanel, "edt_jg");
    addCaptionedBoxes(itemPanel,
        { { QStringLiteral("服务项目名称："), edt_fwxmmc }, { QStringLiteral("拼音简码："), edt_pyjm },
            { QStringLiteral("参考价格："), edt_jg } });
    left->addWidget(itemPanel);
    DBGridEh1 = new FooterGrid(this);
    setUpGrid(DBGridEh1, "DBGridEh1",
        { { QStringLiteral("fwxmmc"), QStringLiteral("服务项目名称"), 300 },
            { QStringLiteral("jg"), QStringLiteral("参考价格"), 120, GridDisplay::Money00, {}, Qt::AlignRight } });
    left->addWidget(DBGridEh1, 1);
    halves->addLayout(left, 1);

    auto *right = new QVBoxLayout();
    right->setSpacing(6);
    DBGridEh2 = new FooterGrid(this);
    setUpGrid(DBGridEh2, "DBGridEh2",
        { { QStringLiteral("cx"), QStringLiteral("车型"), 300 },
            { QStringLiteral("jg"), QStringLiteral("价格"), 120, GridDisplay::Money00, {}, Qt::AlignRight } });
    right->addWidget(DBGridEh2, 1);
    QFrame *pricePanel = makePanel(this);
    edt_fwxmmc1 = makeBox(pricePanel, "edt_fwxmmc1");
    // The item name and car model come from the price row and cannot be changed here; only the
    // price box is editable.
    edt_fwxmmc1->setEnabled(false);
    edt_cx = makeBox(pricePanel, "edt_cx");
    edt_cx->setEnabled(false);
    edt_jg1 = makeBox(pricePanel, "edt_jg1");
    QGridLayout *priceGrid = addCaptionedBoxes(pricePanel,
        { { QStringLiteral("服务项目名称："), edt_fwxmmc1 }, { QStringLiteral("车型："), edt_cx },
            { QStringLiteral("价格："), edt_jg1 } });
    BitBtn1 = new QPushButton(QIcon(QStringLiteral(":/img/tb_edit.svg")), QStringLiteral("修改"), pricePanel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QIcon(QStringLiteral(":/img/tb_save.svg")), QStringLiteral("保存"), pricePanel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QIcon(QStringLiteral(":/img/tb_cancel.svg")), QStringLiteral("取消编辑"), pricePanel);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    for (QPushButton *b : { BitBtn1, BitBtn2, BitBtn3 }) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setMinimumSize(110, 36);
        // In a QDialog a push button with autoDefault can become the default button, and Enter in
        // a box would then click it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The button row goes below the last captioned box and spans both columns.
    priceGrid->addLayout(buttons, priceGrid->rowCount(), 0, 1, 2);
    right->addWidget(pricePanel);
    halves->addLayout(right, 1);

    connectHandler(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectHandler(btn_2, &QToolButton::clicked, this, [this] { btn_2Click(); });
    connectHandler(btn_1, &QToolButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_3, &QToolButton::clicked, this, [this] { btn_3Click(); });
    connectHandler(btn_4, &QToolButton::clicked, this, [this] { btn_4Click(); });
    connectHandler(btn_5, &QToolButton::clicked, this, [this] { btn_5Click(); });
    connectHandler(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectHandler(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectHandler(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // itemBoxChanged runs first so that typing which starts an insert has left Browse before
    // edt_fwxmmcChange checks the state, and the first keystroke already fills the pinyin code.
    connectHandler(edt_fwxmmc, &QLineEdit::textChanged, this, [this] {
        itemBoxChanged(edt_fwxmmc);
        edt_fwxmmcChange();
    });
    connectHandler(edt_pyjm, &QLineEdit::textChanged, this, [this] { itemBoxChanged(edt_pyjm); });
    connectHandler(edt_jg, &QLineEdit::textChanged, this, [this] { itemBoxChanged(edt_jg); });
    // textChanged also fires on setText, so priceBoxChanged relies on filling_ to tell
    // programmatic fills from typing.
    connectHandler(edt_jg1, &QLineEdit::textChanged, this, [this] { priceBoxChanged(); });
    connectHandler(DBGridEh1, &FooterGrid::currentChanged, this, [this] { itemMoved(); });
    connectHandler(DBGridEh1->view(), &QTableView::clicked, this, [this] { DBGridEh1CellClick(); });
    connectHandler(DBGridEh2, &FooterGrid::currentChanged, this, [this] { priceMoved(); });
    // Key releases on the item view are caught in eventFilter so moving with the keyboard also
    // refreshes the prices.
    DBGridEh1->view()->installEventFilter(this);
    // Sets the price box read-only while the price grid has no row yet.
    showPrice();
}

void TfwxmszFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

bool TfwxmszFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key releases on the item view refresh the prices; the event is still passed to the base
    // filter.
    if (watched == DBGridEh1->view() && event->type() == QEvent::KeyRelease)
        guarded([this] { DBGridEh1KeyUp(); });
    return QDialog::eventFilter(watched, event);
}

void TfwxmszFrm::FormShow()
{
    // A change left unsaved by an earlier visit is dropped here.
    itemState_ = State::Browse;
    priceState_ = State::Browse;
    // Opens the items on the first row.
    openItems(false, 0);
    RefreshPrices();
}

void TfwxmszFrm::openItems(bool withNewRow, int row)
{
    // The rollback restores the flag on every way out, a throw from open included.
    QScopedValueRollback<bool> moving(movingItems_, true);
    DBGridEh1->open(withNewRow ? kItemsWithNewRow : kItems, {}, withNewRow ? kNewRowLast : SortOrder());
    if (row >= 0)
        DBGridEh1->setCurrentRowNear(row);
    showItem();
}

void TfwxmszFrm::showItem()
{
    // Keeps the textChanged handlers from taking these fills for typing and leaving Browse.
    QScopedValueRollback<bool> filling(filling_, true);
    edt_fwxmmc->setText(DBGridEh1->value(QStringLiteral("fwxmmc")).toString());
    edt_pyjm->setText(DBGridEh1->value(QStringLiteral("pyjm")).toString());
    edt_jg->setText(moneyText(DBGridEh1->value(QStringLiteral("jg"))));
}

void TfwxmszFrm::showPrice()
{
    QScopedValueRollback<bool> filling(filling_, true);
    edt_fwxmmc1->setText(DBGridEh2->value(QStringLiteral("fwxmmc")).toString());
    edt_cx->setText(DBGridEh2->value(QStringLiteral("cx")).toString());
    edt_jg1->setText(moneyText(DBGridEh2->value(QStringLiteral("jg"))));
    // Price rows are made only by saving an item: without a row there is nothing to type into.
    edt_jg1->setReadOnly(!DBGridEh2->hasCurrent());
}

void TfwxmszFrm::RefreshPrices()
{
    // While an item is being added or edited the price grid stays on what it showed; a refresh
    // also drops an unsaved price edit.
    if (itemState_ != State::Browse)
        return;
    priceState_ = State::Browse;
    {
        QScopedValueRollback<bool> moving(movingPrices_, true);
        // With no items there is no current name to bind, so the empty query is used instead.
        if (DBGridEh1->rowCount() == 0)
            DBGridEh2->open(kNoPrices);
        else
            DBGridEh2->open(kPrices,
                { { QStringLiteral("fwxmmc"),
                    ServiceItems::priceName(DBGridEh1->value(QStringLiteral("fwxmmc")).toString()) } });
    }
    showPrice();
}

void TfwxmszFrm::itemMoved()
{
    if (movingItems_)
        return;
    // Moving to another row drops what was being added or changed; the row moved to stays current.
    const int row = DBGridEh1->currentRow();
    // Leaving an insert reloads without the blank row but keeps the index moved to; otherwise any
    // unsaved item edit is dropped by showing the stored values again.
    if (itemState_ == State::Insert) {
        itemState_ = State::Browse;
        openItems(false, row);
    } else {
        itemState_ = State::Browse;
        showItem();
    }
    // The price grid then follows the row moved to.
    RefreshPrices();
}

void TfwxmszFrm::priceMoved()
{
    if (movingPrices_)
        return;
    // Moving between price rows drops an unsaved price edit.
    priceState_ = State::Browse;
    showPrice();
}

void TfwxmszFrm::DBGridEh1CellClick() { RefreshPrices(); }

void TfwxmszFrm::DBGridEh1KeyUp() { RefreshPrices(); }

void TfwxmszFrm::itemBoxChanged(QLineEdit *box)
{
    // Only typing while browsing matters; in Insert or Edit the change is already pending.
    if (filling_ || itemState_ != State::Browse)
        return;
    // Typing into a box edits the current item; into an empty list it starts a new one.
    if (DBGridEh1->hasCurrent()) {
        itemState_ = State::Edit;
        return;
    }
    // ToolButton1Click moves focus to the name box and reloads the boxes, so the typed text, caret
    // and focus are put back; e.g. typing "5" into the empty price box starts an insert and keeps
    // "5" there with focus.
    const QString typed = box->text();
    const int cursor = box->cursorPosition();
    ToolButton1Click();
    box->setText(typed);
    box->setCursorPosition(cursor);
    box->setFocus();
}

void TfwxmszFrm::edt_fwxmmcChange()
{
    if (filling_ || itemState_ == State::Browse)
        return;
    // While adding or editing, each change of name recomputes the code and overwrites whatever is
    // in the code box.
    edt_pyjm->setText(pinyinCodeOf(edt_fwxmmc->text()));
}

void TfwxmszFrm::priceBoxChanged()
{
    // Typing in the price box starts a price edit only from Browse and only when there is a price
    // row to change.
    if (filling_ || priceState_ != State::Browse || !DBGridEh2->hasCurrent())
        return;
    priceState_ = State::Edit;
}

void TfwxmszFrm::ToolButton1Click()
{
    if (itemState_ != State::Browse)
        return;
    rowBeforeInsert_ = DBGridEh1->currentRow();
    itemState_ = State::Insert;
    // The stored row count is the index of the appended blank row under kNewRowLast.
    const int stored = dm().scalar(QStringLiteral("select count(*) from fwxm")).toInt();
    openItems(true, stored);
    edt_fwxmmc->setFocus();
}

void TfwxmszFrm::btn_2Click()
{
    if (itemState_ != State::Browse || !DBGridEh1->hasCurrent())
        return;
    itemState_ = State::Edit;
    edt_fwxmmc->setFocus();
}

void TfwxmszFrm::btn_1Click()
{
    if (itemState_ == State::Browse)
        return;
    // A blank name or a price that Money::parse rejects stops the save with the state unchanged,
    // so the operator can correct the box.
    if (trimText(edt_fwxmmc->text()).isEmpty()) {
        refuseInput(edt_fwxmmc, QStringLiteral("服务项目名称项未填，请填好！"));
        return;
    }
    const std::optional<Money> price = Money::parse(edt_jg->text());
    if (!price) {
        refuseInput(edt_jg, QStringLiteral("请输入价格项！"), true);
        return;
    }
    // Name and code are stored as typed; only the price is parsed.
    const ServiceItems::Item item { edt_fwxmmc->text(), edt_pyjm->text(), *price };
    if (itemState_ == State::Insert) {
        ServiceItems::addItem(item);
        itemState_ = State::Browse;
        // The new row is the last one, where the added row stood.
        openItems(false, DBGridEh1->currentRow());
    } else {
        // The change goes to the row with the current item's id.
        ServiceItems::saveItem(DBGridEh1->value(QStringLiteral("id")), item);
        itemState_ = State::Browse;
        // Reopens in place with movingItems_ set until the end of this block, so the reload and
        // showItem neither count as a move nor as typing.
        QScopedValueRollback<bool> moving(movingItems_, true);
        DBGridEh1->reopen();
        showItem();
    }
    // Items are browsed again by now, so the prices are reloaded for the saved item.
    RefreshPrices();
}

void TfwxmszFrm::btn_3Click()
{
    if (itemState_ == State::Insert) {
        itemState_ = State::Browse;
        openItems(false, rowBeforeInsert_);
    } else if (itemState_ == State::Edit) {
        itemState_ = State::Browse;
        showItem();
    } else {
        // Nothing was pending, so the price grid is left as it is.
        return;
    }
    RefreshPrices();
}

void TfwxmszFrm::btn_4Click()
{
    // Deleting is allowed only while browsing with a current item, and only after the operator
    // confirms with the item's name in the question.
    if (itemState_ != State::Browse || !DBGridEh1->hasCurrent())
        return;
    const QString name = DBGridEh1->value(QStringLiteral("fwxmmc")).toString();
    if (!Prompt::ask(QStringLiteral("确定要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    const int row = DBGridEh1->currentRow();
    ServiceItems::deleteItem(DBGridEh1->value(QStringLiteral("id")));
    // Reopens near the same index, and the prices then follow the row that ends up current.
    openItems(false, row);
    RefreshPrices();
}

void TfwxmszFrm::btn_5Click() { close(); }

void TfwxmszFrm::BitBtn1Click()
{
    // A price edit needs a price row; the item side's state does not matter here.
    if (priceState_ != State::Browse || !DBGridEh2->hasCurrent())
        return;
    priceState_ = State::Edit;
    edt_jg1->setFocus();
}

void TfwxmszFrm::BitBtn2Click()
{
    // Only an edit started by BitBtn1Click or by typing can be saved.
    if (priceState_ != State::Edit)
        return;
    // A price that does not parse stops the save and keeps the edit open.
    const std::optional<Money> price = Money::parse(edt_jg1->text());
    if (!price) {
        refuseInput(edt_jg1, QStringLiteral("请填写价格项，并注意数字格式！"), true);
        return;
    }
    // Written to the current price row by its id.
    ServiceItems::savePrice(DBGridEh2->value(QStringLiteral("id")), *price);
    priceState_ = State::Browse;
    {
        QScopedValueRollback<bool> moving(movingPrices_, true);
        // Reopened under movingPrices_ so the reload does not count as a move.
        DBGridEh2->reopen();
    }
    showPrice();
}

void TfwxmszFrm::BitBtn3Click()
{
    if (priceState_ != State::Edit)
        return;
    // Drops what was typed by showing the stored price again.
    priceState_ = State::Browse;
    showPrice();
}
