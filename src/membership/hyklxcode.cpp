/*
 * Edits the member card types kept in table hyklx, each a name and a discount, through a grid with
 * two edits above it. A State value decides what the toolbar buttons may do: adding reopens the
 * grid with a blank row at the end, changing edits the current row in place, and save or cancel
 * return to Browse. Every reload goes through openList, which raises moving_ so that gridMoved
 * ignores the row changes the reload causes, and then copies the current row into the edits
 * through showCurrent.
 */
#include "membership/hyklxcode.h"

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
// Stored rows carry new_row 0 and the blank row 1, so sorting on new_row first puts the blank row
// last and orders the rest by id.
const SortOrder kNewRowLast = { { QStringLiteral("new_row") }, { QStringLiteral("id") } };
} // namespace

ThyklxFrm::ThyklxFrm(QWidget *parent)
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
    // The roles do not follow the numbering: btn_1 saves, btn_2 changes, btn_3 cancels, btn_4
    // removes and btn_5 closes.
    ToolButton1 = editing.add;
    btn_2 = editing.change;
    btn_1 = editing.save;
    btn_3 = editing.cancel;
    btn_4 = editing.remove;
    btn_5 = editing.close;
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
    edt_hyklx = new QLineEdit(this);
    edt_hyklx->setObjectName(QStringLiteral("edt_hyklx"));
    edt_zk = new QLineEdit(this);
    edt_zk->setObjectName(QStringLiteral("edt_zk"));
    auto *panel = new QGridLayout();
    panel->setContentsMargins(12, 10, 12, 10);
    panel->setVerticalSpacing(8);
    panel->addWidget(label(QStringLiteral("会员卡类型："), edt_hyklx), 0, 0);
    panel->addWidget(edt_hyklx, 0, 1, 1, 2);
    panel->addWidget(label(QStringLiteral("折扣："), edt_zk), 1, 0);
    panel->addWidget(edt_zk, 1, 1);
    auto *hint = new QLabel(QStringLiteral("格式如下：0.8 即八折"), this);
    hint->setObjectName(QStringLiteral("lbl_hint"));
    panel->addWidget(hint, 1, 2);
    for (QLineEdit *e : { edt_hyklx, edt_zk })
        e->setMinimumHeight(26);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(2, 1);
    layout->addLayout(panel);

    DBGridEh1 = new FooterGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        { QStringLiteral("hyklx"), QStringLiteral("会员卡类型"), 286 },
        { QStringLiteral("zk"), QStringLiteral("折扣"), 97, GridDisplay::Money00, {}, Qt::AlignRight },
    });
    DBGridEh1->setFooters({});
    DBGridEh1->setFindEnabled(true);
    DBGridEh1->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(DBGridEh1, 1);

    connectHandler(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectHandler(btn_2, &QToolButton::clicked, this, [this] { btn_2Click(); });
    connectHandler(btn_1, &QToolButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_3, &QToolButton::clicked, this, [this] { btn_3Click(); });
    connectHandler(btn_4, &QToolButton::clicked, this, [this] { btn_4Click(); });
    connectHandler(btn_5, &QToolButton::clicked, this, [this] { btn_5Click(); });
    connectHandler(DBGridEh1, &FooterGrid::currentChanged, this, [this] { gridMoved(); });
}

void ThyklxFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows caused by the program reset the screen through FormShow; a window restored by the
    // system keeps its state.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void ThyklxFrm::FormShow()
{
    // A row left unsaved by an earlier visit is dropped here.
    state_ = State::Browse;
    openList(false, 0);
}

void ThyklxFrm::openList(bool withNewRow, int row)
{
    // Set before the grid is reopened so gridMoved ignores the row changes the reload itself
    // causes; the Reset destructor clears it on every way out, an exception included.
    moving_ = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset { moving_ };
    DBGridEh1->open(withNewRow ? kListWithNewRow : kList, {}, withNewRow ? kNewRowLast : SortOrder());
    if (row >= 0)
        DBGridEh1->setCurrentRowNear(row);
    // Needed because gridMoved is muted during the reload, so nothing else refreshes the edits.
    showCurrent();
}

void ThyklxFrm::showCurrent()
{
    edt_hyklx->setText(DBGridEh1->value(QStringLiteral("hyklx")).toString());
    // When no money value comes from zk, the discount edit is emptied rather than keeping the
    // previous row's text.
    const std::optional<Money> zk = Money::fromDb(DBGridEh1->value(QStringLiteral("zk")));
    edt_zk->setText(zk ? zk->toPlainString() : QString());
}

void ThyklxFrm::gridMoved()
{
    if (moving_)
        return;
    // Moving to another row drops what was being added or changed; the row moved to stays current.
    const int row = DBGridEh1->currentRow();
    // The blank row is last, so stored rows keep their indexes once it is dropped: with three
    // stored types the blank row is index 3, and moving from it to index 1 reopens the plain list
    // at index 1.
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, row);
        return;
    }
    state_ = State::Browse;
    showCurrent();
}

void ThyklxFrm::ToolButton1Click()
{
    if (state_ != State::Browse)
        return;
    rowBeforeInsert_ = DBGridEh1->currentRow();
    state_ = State::Insert;
    // count() is passed as the blank row's index, since that row sorts after every stored row;
    // with five stored types it is index 5.
    openList(true, CardTypes::count());
    edt_hyklx->setFocus();
}

void ThyklxFrm::btn_2Click()
{
    if (state_ != State::Browse || !DBGridEh1->hasCurrent())
        return;
    state_ = State::Edit;
    edt_hyklx->setFocus();
}

void ThyklxFrm::btn_1Click()
{
    // The edits can be typed in while browsing, but save writes nothing until Add or Change was
    // pressed.
    if (state_ == State::Browse)
        return;
    if (trimText(edt_hyklx->text()).isEmpty()) {
        refuseInput(edt_hyklx, QStringLiteral("请填写会员卡类型项！"));
        return;
    }
    const std::optional<Money> discount = CardTypes::parseDiscount(edt_zk->text());
    if (!discount) {
        // The last argument is true only when the text reads as money but is refused as a
        // discount, so a wrong number is selected for retyping and other text is not.
        refuseInput(
            edt_zk, QStringLiteral("请填写折扣项，格式如：0.8 即八折！"), Money::parse(edt_zk->text()).has_value());
        return;
    }
    // Read before the write so the reloaded list lands at the same index.
    const int row = DBGridEh1->currentRow();
    if (state_ == State::Insert)
        CardTypes::add(edt_hyklx->text(), *discount);
    else
        CardTypes::change(DBGridEh1->value(QStringLiteral("id")), edt_hyklx->text(), *discount);
    state_ = State::Browse;
    openList(false, row);
}

void ThyklxFrm::btn_3Click()
{
    // An insert is undone by reopening without the blank row at the row current before Add, an
    // edit by reloading the edits from the grid; in Browse nothing happens.
    if (state_ == State::Insert) {
        state_ = State::Browse;
        openList(false, rowBeforeInsert_);
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        showCurrent();
    }
}

void ThyklxFrm::btn_4Click()
{
    if (state_ != State::Browse || !DBGridEh1->hasCurrent())
        return;
    const QString name = DBGridEh1->value(QStringLiteral("hyklx")).toString();
    if (!Prompt::ask(QStringLiteral("确定要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    const int row = DBGridEh1->currentRow();
    CardTypes::remove(DBGridEh1->value(QStringLiteral("id")));
    openList(false, row);
}

void ThyklxFrm::btn_5Click() { close(); }
