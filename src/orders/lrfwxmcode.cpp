/*
 * Edits one service line of an order in a dialog beside the car model's price list. setLine has to
 * come before showing: it sets the working copy of the line and the model that the list is
 * filtered by. Typing a pinyin code refilters the list, and Enter, a click or Enter in the list
 * copies the chosen price row into the line through PickServicePrice. 保存 stores the line with the
 * price from the box and keeps the returned id for the caller.
 */
#include "orders/lrfwxmcode.h"

#include "data/text.h"
#include "ui/application.h"
#include "ui/footergrid.h"
#include "ui/formlayout.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The event type is tested first, so any event may be passed.
bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

TlrfwxmFrm::TlrfwxmFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("lrfwxmFrm"));
    setWindowTitle(QStringLiteral("录入服务项目"));
    setFixedSize(756, 528);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    DBGridEh2 = new FooterGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setFixedWidth(377);
    // Name, model and price, the price shown as whole money and right-aligned.
    DBGridEh2->setColumns({
        { QStringLiteral("fwxmmc"), QStringLiteral("服务项目名称"), 150 },
        { QStringLiteral("cx"), QStringLiteral("车型"), 90 },
        { QStringLiteral("jg"), QStringLiteral("价格"), 70, GridDisplay::Money0, {}, Qt::AlignRight },
    });
    DBGridEh2->setFooters({});
    DBGridEh2->view()->horizontalHeader()->setStretchLastSection(true);
    DBGridEh2->view()->setAccessibleName(QStringLiteral("价格表："));
    layout->addWidget(DBGridEh2);

    auto *right = new QVBoxLayout();
    edt_pyjm = makeNamedEdit(this, "edt_pyjm");
    edt_xmmc = makeNamedEdit(this, "edt_xmmc");
    // The name comes only from a picked price row, never from typing.
    edt_xmmc->setReadOnly(true);
    edt_je = makeNamedEdit(this, "edt_je");
    QGridLayout *form
        = makeFormGrid(this, { { "拼音简码：", edt_pyjm }, { "服务项目名称：", edt_xmmc }, { "价格：", edt_je } });
    form->setContentsMargins(16, 40, 20, 8);
    form->setVerticalSpacing(24);
    right->addLayout(form);
    btn_1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_2 = new QPushButton(QStringLiteral("取消(&X)"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    for (QPushButton *b : { btn_1, btn_2 })
        b->setAutoDefault(false);
    QHBoxLayout *buttons = makeFormButtonRow(btn_1, btn_2);
    buttons->setContentsMargins(16, 16, 20, 24);
    right->addLayout(buttons);
    right->addStretch(1);
    layout->addLayout(right, 1);

    connectHandler(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
    connectHandler(edt_pyjm, &QLineEdit::textChanged, this, [this] { edt_pyjmChange(); });
    connectHandler(DBGridEh2->view(), &QTableView::clicked, this,
        [this](const QModelIndex &index) { DBGridEh2CellClick(index.row()); });
    edt_pyjm->installEventFilter(this);
    DBGridEh2->view()->installEventFilter(this);
}

void TlrfwxmFrm::setLine(const Orders::Line &line, const QString &carModel, bool priceEmpty)
{
    line_ = line;
    carModel_ = carModel;
    // Reset so a cancelled showing reports no id saved in an earlier one.
    savedId_ = QVariant();
    edt_xmmc->setText(line.xmmc);
    // priceEmpty, not the amount, decides whether the box starts empty, so a stored zero can still
    // be shown as 0.
    edt_je->setText(priceEmpty ? QString() : line.je.toPlainString());
}

void TlrfwxmFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // Set before FormShow so its search runs; edt_pyjmChange does nothing while editing_ is
        // false.
        editing_ = true;
        guarded([this] { FormShow(); });
    }
}

void TlrfwxmFrm::hideEvent(QHideEvent *event)
{
    // Once hidden, text changes no longer query the database.
    if (!event->spontaneous())
        editing_ = false;
    QDialog::hideEvent(event);
}

bool TlrfwxmFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnter(event) && watched == edt_pyjm) {
        guarded([this] { edt_pyjmKeyPress(); });
        return true;
    }
    if (isEnter(event) && watched == DBGridEh2->view()) {
        guarded([this] { DBGridEh2KeyPress(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TlrfwxmFrm::FormShow()
{
    // Opens the model's whole list first; when no search follows, it stays, rows without a code
    // included.
    DBGridEh2->open(QStringLiteral("select * from cxfwxmjg where cx=:cx"), { { QStringLiteral("cx"), carModel_ } });
    // Text left from the last use is a change, so the search runs on the empty code; so is the
    // first show, which lists only the prices that have a code.
    const bool change = !edt_pyjm->text().isEmpty() || !shownBefore_;
    shownBefore_ = true;
    // Blocked so clearing does not search on its own; the one search, when needed, is called
    // directly below.
    const QSignalBlocker quiet(edt_pyjm);
    edt_pyjm->clear();
    if (change)
        edt_pyjmChange();
    edt_pyjm->setFocus();
}

void TlrfwxmFrm::edt_pyjmChange()
{
    if (!editing_)
        return;
    DBGridEh2->open(QStringLiteral("select * from cxfwxmjg where cx=:cx and pyjm like :pyjm"),
        { { QStringLiteral("cx"), carModel_ }, { QStringLiteral("pyjm"), u'%' + trimText(edt_pyjm->text()) + u'%' } });
}

void TlrfwxmFrm::edt_pyjmKeyPress()
{
    // One row is taken at once, none selects the code for retyping, several move focus to the list
    // to pick with Enter or a click.
    const int rows = DBGridEh2->rowCount();
    if (rows == 1) {
        DBGridEh2->setCurrentRow(0);
        PickServicePrice();
    } else if (rows == 0) {
        edt_pyjm->selectAll();
    } else {
        DBGridEh2->view()->setFocus();
    }
}

void TlrfwxmFrm::DBGridEh2CellClick(int row)
{
    // A row outside the list leaves the current row as it was, and that row is picked.
    if (row >= 0 && row < DBGridEh2->rowCount())
        DBGridEh2->setCurrentRow(row);
    PickServicePrice();
}

void TlrfwxmFrm::DBGridEh2KeyPress() { PickServicePrice(); }

void TlrfwxmFrm::PickServicePrice()
{
    // With no open list or no current row, nothing changes.
    if (!DBGridEh2->isOpen() || !DBGridEh2->hasCurrent())
        return;
    const Money price = Money::fromDbOrZero(DBGridEh2->value(QStringLiteral("jg")));
    line_.xmmc = DBGridEh2->value(QStringLiteral("fwxmmc")).toString();
    line_.cx = carModel_;
    // ssje keeps the list price while je is taken from the box at save, so with a list price of 80
    // and 70 typed, ssje is 80 and je is 70.
    line_.ssje = price;
    edt_xmmc->setText(line_.xmmc);
    edt_je->setText(price.toPlainString());
}

void TlrfwxmFrm::btn_1Click()
{
    if (trimText(edt_xmmc->text()).isEmpty()) {
        Prompt::warn(QStringLiteral("请选择服务项目名称！"));
        return;
    }
    const std::optional<Money> price = Money::parse(edt_je->text());
    if (!price) {
        refuseInput(edt_je, QStringLiteral("请填写金额项，注意格式！"), true);
        return;
    }
    // Worked on a copy, so line_ takes the new price only after saveLine returns.
    Orders::Line line = line_;
    line.je = *price;
    // Read by the caller through savedId after accept.
    savedId_ = Orders::saveLine(line);
    line_ = line;
    accept();
}

void TlrfwxmFrm::btn_2Click() { reject(); }
