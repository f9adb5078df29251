/*
 * Lets the user pick one service for an order line from the car model's price table and store it
 * with a price they may change. setLine loads a copy of the line and the car model. Each show
 * requested by the program opens that model's prices, clears the code box and focuses it, and each
 * keystroke in the box queries the table again with the code as a substring. Enter in the box or
 * the table, or a click on a row, copies that row's name and price into the copy and the edits.
 * save checks the name and the parsed price, stores the line and keeps its id for savedId.
 * editing_ turns the filter off outside a showing, so text changed while the dialog is hidden runs
 * no query.
 */
#include "orders/servicelinedialog.h"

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
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Both the main Return key and the keypad Enter count; any other event type, a key release
// included, gives false.
bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

ServiceLineDialog::ServiceLineDialog(QWidget *parent)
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

    pricesGrid = new FooterGrid(this);
    pricesGrid->setObjectName(QStringLiteral("DBGridEh2"));
    pricesGrid->setFixedWidth(377);
    pricesGrid->setColumns({
        { QStringLiteral("fwxmmc"), QStringLiteral("服务项目名称"), 150 },
        { QStringLiteral("cx"), QStringLiteral("车型"), 90 },
        { QStringLiteral("jg"), QStringLiteral("价格"), 70, GridDisplay::Money0, {}, Qt::AlignRight },
    });
    pricesGrid->setFooters({});
    pricesGrid->view()->horizontalHeader()->setStretchLastSection(true);
    pricesGrid->view()->setAccessibleName(QStringLiteral("价格表："));
    layout->addWidget(pricesGrid);

    auto *right = new QVBoxLayout();
    pinyinCodeEdit = makeNamedEdit(this, "edt_pyjm");
    serviceNameEdit = makeNamedEdit(this, "edt_xmmc");
    serviceNameEdit->setReadOnly(true);
    priceEdit = makeNamedEdit(this, "edt_je");
    QGridLayout *form = makeFormGrid(
        this, { { "拼音简码：", pinyinCodeEdit }, { "服务项目名称：", serviceNameEdit }, { "价格：", priceEdit } });
    form->setContentsMargins(16, 40, 20, 8);
    form->setVerticalSpacing(24);
    right->addLayout(form);
    saveButton = new QPushButton(QStringLiteral("保存(&S)"), this);
    saveButton->setObjectName(QStringLiteral("btn_1"));
    cancelButton = new QPushButton(QStringLiteral("取消(&X)"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    // With auto-default off and no default button set, Enter does not press 保存 or 取消 through the
    // dialog, which leaves Enter in the code box and the table to eventFilter.
    for (QPushButton *b : { saveButton, cancelButton })
        b->setAutoDefault(false);
    QHBoxLayout *buttons = makeFormButtonRow(saveButton, cancelButton);
    buttons->setContentsMargins(16, 16, 20, 24);
    right->addLayout(buttons);
    right->addStretch(1);
    layout->addLayout(right, 1);

    connectHandler(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    // Every text change re-runs the price query; prepareForShow blocks this signal while it clears
    // the box.
    connectHandler(pinyinCodeEdit, &QLineEdit::textChanged, this, [this] { filterPrices(); });
    connectHandler(pricesGrid->view(), &QTableView::clicked, this,
        [this](const QModelIndex &index) { pickClickedPrice(index.row()); });
    // Enter in these two widgets is taken over in eventFilter.
    pinyinCodeEdit->installEventFilter(this);
    pricesGrid->view()->installEventFilter(this);
}

void ServiceLineDialog::setLine(const Orders::Line &line, const QString &carModel, bool priceEmpty)
{
    line_ = line;
    carModel_ = carModel;
    // Reset here so that an id from an earlier showing is not reported after a cancel.
    savedId_ = QVariant();
    serviceNameEdit->setText(line.xmmc);
    // With priceEmpty set, a line with no stored price starts with an empty box instead of the
    // text of its default je.
    priceEdit->setText(priceEmpty ? QString() : line.je.toPlainString());
}

void ServiceLineDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows requested by the program start a new editing pass. editing_ is set before
    // prepareForShow so that its filterPrices call is not skipped.
    if (!event->spontaneous()) {
        editing_ = true;
        guarded([this] { prepareForShow(); });
    }
}

void ServiceLineDialog::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        editing_ = false;
    QDialog::hideEvent(event);
}

bool ServiceLineDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes Enter, so the edit and the table never act on it themselves; every
    // other event goes to the base class.
    if (isEnter(event) && watched == pinyinCodeEdit) {
        guarded([this] { pickByCode(); });
        return true;
    }
    if (isEnter(event) && watched == pricesGrid->view()) {
        guarded([this] { pickSelectedPrice(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ServiceLineDialog::prepareForShow()
{
    // Opens all of the model's prices, coded or not. This list stays as it is when the box was
    // already empty and the dialog has been shown before.
    pricesGrid->open(QStringLiteral("select * from cxfwxmjg where cx=:cx"), { { QStringLiteral("cx"), carModel_ } });
    // Text left from the last use is a change, so the search runs on the empty code; so is the
    // first show, which lists only the prices that have a code.
    const bool change = !pinyinCodeEdit->text().isEmpty() || !shownBefore_;
    shownBefore_ = true;
    // The blocker lasts to the end of the method, so clear() fires no textChanged and filterPrices
    // runs at most once, below, and only when change is set.
    const QSignalBlocker quiet(pinyinCodeEdit);
    pinyinCodeEdit->clear();
    if (change)
        filterPrices();
    pinyinCodeEdit->setFocus();
}

void ServiceLineDialog::filterPrices()
{
    // Outside a showing the query is skipped, for example while the dialog is hidden.
    if (!editing_)
        return;
    // The code is trimmed and wrapped in %, so "ab" matches any pyjm that contains ab. An empty
    // code gives %%, which matches every pyjm that is not null.
    pricesGrid->open(QStringLiteral("select * from cxfwxmjg where cx=:cx and pyjm like :pyjm"),
        { { QStringLiteral("cx"), carModel_ },
            { QStringLiteral("pyjm"), u'%' + trimText(pinyinCodeEdit->text()) + u'%' } });
}

// One match is taken at once. No match selects the typed code so it can be typed over. Several
// matches move focus to the table, where Enter picks the current row.
void ServiceLineDialog::pickByCode()
{
    const int rows = pricesGrid->rowCount();
    if (rows == 1) {
        pricesGrid->setCurrentRow(0);
        pickServicePrice();
    } else if (rows == 0) {
        pinyinCodeEdit->selectAll();
    } else {
        pricesGrid->view()->setFocus();
    }
}

void ServiceLineDialog::pickClickedPrice(int row)
{
    // A row outside the list leaves the current row unchanged, and that row is picked instead.
    if (row >= 0 && row < pricesGrid->rowCount())
        pricesGrid->setCurrentRow(row);
    pickServicePrice();
}

void ServiceLineDialog::pickSelectedPrice() { pickServicePrice(); }

void ServiceLineDialog::pickServicePrice()
{
    // Does nothing without an open list and a current row, for example after a code that matched
    // nothing.
    if (!pricesGrid->isOpen() || !pricesGrid->hasCurrent())
        return;
    // The row's price goes into ssje and into the price box. je is read from the box only in save,
    // so an edit the user makes in the box wins.
    const Money price = Money::fromDbOrZero(pricesGrid->value(QStringLiteral("jg")));
    line_.xmmc = pricesGrid->value(QStringLiteral("fwxmmc")).toString();
    line_.cx = carModel_;
    line_.ssje = price;
    serviceNameEdit->setText(line_.xmmc);
    priceEdit->setText(price.toPlainString());
}

void ServiceLineDialog::save()
{
    // The name box is read-only, so only a picked row can fill it.
    if (trimText(serviceNameEdit->text()).isEmpty()) {
        Prompt::warn(QStringLiteral("请选择服务项目名称！"));
        return;
    }
    const std::optional<Money> price = Money::parse(priceEdit->text());
    if (!price) {
        refuseInput(priceEdit, QStringLiteral("请填写金额项，注意格式！"), true);
        return;
    }
    // Stores a copy. line_ takes it only after saveLine returns, and savedId_ keeps the returned
    // id for the caller to read once the dialog has closed.
    Orders::Line line = line_;
    line.je = *price;
    savedId_ = Orders::saveLine(line);
    line_ = line;
    accept();
}

void ServiceLineDialog::cancel() { reject(); }
