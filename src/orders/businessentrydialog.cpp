/*
 * The desk's work screen: a grid of unsettled yydj orders beside a grid of the services on the
 * current order. Each toolbar button runs a member function through connectHandler. A click or a
 * key release in the orders grid calls refreshOrderLines, so the lines follow the current order.
 * Adding or editing opens a shared modal dialog from screens() while orderState_ or lineState_ is
 * Insert or Edit; a small scope guard then restores Browse, and the idle checks refuse other
 * actions meanwhile. After each change both grids reopen, keeping the changed row current by id,
 * else a row near the old position.
 */
#include "orders/businessentrydialog.h"

#include "core/checkout.h"
#include "core/orders.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "orders/checkoutdialog.h"
#include "orders/orderheaderdialog.h"
#include "orders/servicelinedialog.h"
#include "ui/footergrid.h"
#include "ui/gridexport.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/screens.h"
#include "ui/seams.h"
#include "ui/toolbar.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// :zt is bound in openOrders to Orders::unsettled(), so only orders in that state are listed and a
// settled order drops out on the next reopen.
const QString kOrders = QStringLiteral("select * from yydj where zt=:zt");

QGroupBox *makeGroup(QWidget *parent, const char *name, const QString &title)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Maps a grid row onto Orders::Order; the second member, which addOrder fills with the current
// time, stays default here.
Orders::Order orderOf(const QVariantMap &row)
{
    return { row.value("id"), {}, row.value("yybh").toString(), row.value("hykh").toString(),
        row.value("xm").toString(), row.value("cx").toString(), row.value("bz").toString() };
}
} // namespace

BusinessEntryDialog::BusinessEntryDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("yylrFrm"));
    setWindowTitle(QStringLiteral("营业录入"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(934, 738);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    addOrderButton = addToolButton(bar, "ToolButton1", QStringLiteral("录入营业"), QStringLiteral("tb_add"));
    editOrderButton = addToolButton(bar, "btn_2", QStringLiteral("修改信息"), QStringLiteral("tb_edit"));
    voidOrderButton = addToolButton(bar, "btn_1", QStringLiteral("做废营业"), QStringLiteral("tb_delete"));
    bar->addSeparator();
    settleButton = addToolButton(bar, "btn_3", QStringLiteral("结算"), QStringLiteral("tb_card"));
    bar->addSeparator();
    parametersButton = addToolButton(bar, "btn_4", QStringLiteral("参数设置"), QStringLiteral("tb_list"));
    bar->addSeparator();
    // Kept so that addExportButton, called once the orders grid exists, is given this separator as
    // its place in the bar.
    QAction *closeSeparator = bar->addSeparator();
    closeButton = addToolButton(bar, "btn_5", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(bar);

    auto *halves = new QHBoxLayout();
    halves->setContentsMargins(4, 4, 4, 4);
    halves->setSpacing(4);
    layout->addLayout(halves, 1);

    QGroupBox *orders = makeGroup(this, "GroupBox1", QStringLiteral("营业信息"));
    auto *ordersLayout = new QVBoxLayout(orders);
    ordersLayout->setContentsMargins(4, 4, 4, 4);
    ordersGrid = new FooterGrid(orders);
    ordersGrid->setObjectName(QStringLiteral("DBGridEh1"));
    const QColor red(Qt::red);
    ordersGrid->setColumns({
        { QStringLiteral("rq"), QStringLiteral("日期"), 110, GridDisplay::Date },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 80 },
        { QStringLiteral("bz"), QStringLiteral("备注"), 120 },
        { QStringLiteral("cx"), QStringLiteral("车型"), 100 },
        { QStringLiteral("hjje"), QStringLiteral("合计金额"), 100, GridDisplay::Money00, red, Qt::AlignRight },
    });
    // A static 合计： under the car-model column and the sum of hjje under the amount column.
    ordersGrid->setFooters({
        { QStringLiteral("cx"), GridFooter::Static, QStringLiteral("合计："), GridDisplay::Integer, Qt::AlignRight },
        { QStringLiteral("hjje"), GridFooter::Sum, {}, GridDisplay::Money0, Qt::AlignRight, QColor(Qt::red) },
    });
    ordersGrid->view()->horizontalHeader()->setStretchLastSection(true);
    ordersLayout->addWidget(ordersGrid);
    // Made here rather than with the other buttons because it needs the orders grid it exports.
    exportButton = addExportButton(bar, closeSeparator, ordersGrid, QStringLiteral("营业录入"));
    halves->addWidget(orders, 1);

    QGroupBox *lines = makeGroup(this, "GroupBox2", QStringLiteral("对应的服务项目"));
    lines->setFixedWidth(337);
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(4, 4, 4, 4);
    linesLayout->setSpacing(0);
    linesGrid = new FooterGrid(lines);
    linesGrid->setObjectName(QStringLiteral("DBGridEh2"));
    linesGrid->setColumns({
        { QStringLiteral("xmmc"), QStringLiteral("服务项目名称"), 170 },
        { QStringLiteral("je"), QStringLiteral("价格"), 80, GridDisplay::Money0, {}, Qt::AlignRight },
    });
    // One footer row, left empty.
    linesGrid->setFooters({ { QStringLiteral("xmmc"), GridFooter::Static, QString() } });
    linesGrid->view()->horizontalHeader()->setStretchLastSection(true);
    linesLayout->addWidget(linesGrid, 1);
    QToolBar *lineBar = makeToolBar(lines);
    addLineButton = addToolButton(lineBar, "ToolButton2", QStringLiteral("增加服务"), QStringLiteral("tb_add"));
    editLineButton = addToolButton(lineBar, "ToolButton3", QStringLiteral("修改服务"), QStringLiteral("tb_edit"));
    deleteLineButton = addToolButton(lineBar, "ToolButton4", QStringLiteral("删除服务"), QStringLiteral("tb_delete"));
    linesLayout->addWidget(lineBar);
    halves->addWidget(lines);

    // Each pair ties a button to the member it runs; the loop below makes one guarded connection
    // per pair.
    const std::pair<QToolButton *, void (BusinessEntryDialog::*)()> handlers[] = {
        { addOrderButton, &BusinessEntryDialog::addOrder },
        { editOrderButton, &BusinessEntryDialog::editOrder },
        { voidOrderButton, &BusinessEntryDialog::voidOrder },
        { settleButton, &BusinessEntryDialog::settle },
        { parametersButton, &BusinessEntryDialog::openParameters },
        { closeButton, &BusinessEntryDialog::closeScreen },
        { addLineButton, &BusinessEntryDialog::addLine },
        { editLineButton, &BusinessEntryDialog::editLine },
        { deleteLineButton, &BusinessEntryDialog::deleteLine },
    };
    // handler is captured by value because the array goes out of scope when the constructor
    // returns.
    for (const auto &[button, handler] : handlers)
        connectHandler(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    connectHandler(ordersGrid->view(), &QTableView::clicked, this, [this] { followClickedOrder(); });
    // Keyboard moves in the grid emit no clicked, so eventFilter catches them instead.
    ordersGrid->view()->installEventFilter(this);
}

void BusinessEntryDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the application asks for reset the screen; spontaneous ones from the window
    // system, such as restoring a minimised window, leave states and selection alone.
    if (!event->spontaneous())
        guarded([this] { prepareForShow(); });
}

bool BusinessEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Release rather than press: the filter sees a press before the view acts on it and moves its
    // current row, so only by the release has the row moved.
    if (watched == ordersGrid->view() && event->type() == QEvent::KeyRelease)
        guarded([this] { followKeyedOrder(); });
    // The event is never swallowed; the view still handles every key.
    return QDialog::eventFilter(watched, event);
}

void BusinessEntryDialog::prepareForShow()
{
    // A showing always starts browsing, whatever state the last one ended in.
    orderState_ = State::Browse;
    lineState_ = State::Browse;
    openOrders();
    refreshOrderLines();
}

void BusinessEntryDialog::openOrders() { ordersGrid->open(kOrders, { { QStringLiteral("zt"), Orders::unsettled() } }); }

void BusinessEntryDialog::reopenOrders(const QVariant &id, int row)
{
    openOrders();
    // The id is tried first; with an invalid id, or one no longer listed, the old row index is
    // used instead, e.g. row 5 again after voiding the order that sat there.
    if (id.isValid() && ordersGrid->selectWhere(QStringLiteral("id"), id))
        return;
    ordersGrid->setCurrentRowNear(row);
}

void BusinessEntryDialog::reopenLines(const QVariant &id)
{
    // Taken before refreshOrderLines reopens the grid and loses the position.
    const int row = linesGrid->currentRow();
    refreshOrderLines();
    if (id.isValid() && linesGrid->selectWhere(QStringLiteral("id"), id))
        return;
    linesGrid->setCurrentRowNear(row);
}

// Open and neither inserting nor editing; the order actions below do nothing otherwise.
bool BusinessEntryDialog::ordersIdle() const { return ordersGrid->isOpen() && orderState_ == State::Browse; }

bool BusinessEntryDialog::linesIdle() const { return linesGrid->isOpen() && lineState_ == State::Browse; }

void BusinessEntryDialog::refreshOrderLines()
{
    // Returns while an order header is being entered or edited, so the lines grid keeps what it
    // showed.
    if (!ordersIdle())
        return;
    // std::nullopt when no order is current; otherwise the current order's yybh selects its lines.
    const Orders::Query q = Orders::RefreshOrderLines(ordersGrid->hasCurrent()
            ? std::optional<QString>(ordersGrid->value(QStringLiteral("yybh")).toString())
            : std::nullopt);
    linesGrid->open(q.sql, q.params);
}

void BusinessEntryDialog::followClickedOrder() { refreshOrderLines(); }

void BusinessEntryDialog::followKeyedOrder() { refreshOrderLines(); }

void BusinessEntryDialog::addOrder()
{
    if (!ordersIdle())
        return;
    // Remembered before the dialog so reopenOrders can fall back to it when nothing was saved.
    const int row = ordersGrid->currentRow();
    const QDateTime now = Clock::now();
    // A new order carries only the current time and a number from Orders::NewOrderNumber; the
    // remaining fields start empty.
    const Orders::Order draft { {}, now, Orders::NewOrderNumber(), {}, {}, {}, {} };
    // A new order has no earlier car model to remember.
    rememberedCarModel_.clear();
    OrderHeaderDialog *dialog = screens().orderHeaderDialog;
    orderState_ = State::Insert;
    QVariant saved;
    {
        // Restores Browse when the block ends, also when setOrder or showModal throws, so the
        // screen cannot stay stuck outside the idle state.
        struct Back {
            State &s;
            ~Back() { s = State::Browse; }
        } back { orderState_ };
        dialog->setOrder(draft, rememberedCarModel_);
        showModal(*dialog);
        // Invalid when the dialog added nothing, in which case reopenOrders falls back to the old
        // row.
        saved = dialog->savedId();
    }
    reopenOrders(saved, row);
    // Called after the guard has restored Browse; inside the block refreshOrderLines would have
    // returned early.
    refreshOrderLines();
}

void BusinessEntryDialog::editOrder()
{
    if (!ordersIdle() || !ordersGrid->hasCurrent())
        return;
    const int row = ordersGrid->currentRow();
    const Orders::Order order = orderOf(ordersGrid->currentValues());
    // The car model the order had before editing, exposed through rememberedCarModel().
    rememberedCarModel_ = order.cx;
    OrderHeaderDialog *dialog = screens().orderHeaderDialog;
    orderState_ = State::Edit;
    {
        struct Back {
            State &s;
            ~Back() { s = State::Browse; }
        } back { orderState_ };
        dialog->setOrder(order, rememberedCarModel_);
        showModal(*dialog);
    }
    // The edited order keeps its id, so it stays current even if its place in the list changed.
    reopenOrders(order.id, row);
    refreshOrderLines();
}

void BusinessEntryDialog::voidOrder()
{
    if (!ordersIdle() || !ordersGrid->hasCurrent())
        return;
    const QVariantMap order = ordersGrid->currentValues();
    // The question names the order by its car model and remark.
    if (!Prompt::ask(QStringLiteral("确定要做废 ") + order.value("cx").toString() + order.value("bz").toString()
            + QStringLiteral(" 的单据吗？")))
        return;
    const int row = ordersGrid->currentRow();
    Orders::voidOrder(order.value("id"), order.value("yybh").toString());
    // No id to select: the cursor lands near where the voided order was.
    reopenOrders({}, row);
    refreshOrderLines();
}

void BusinessEntryDialog::settle()
{
    // checkoutDialog is a pointer in screens() and may be unset, in which case the button does
    // nothing.
    if (!ordersIdle() || !ordersGrid->hasCurrent() || !screens().checkoutDialog)
        return;
    const int row = ordersGrid->currentRow();
    CheckoutDialog &checkout = *screens().checkoutDialog;
    // The checkout dialog settles whatever orderNumber holds, so it is set before the dialog is
    // shown.
    checkout.orderNumber = ordersGrid->value(QStringLiteral("yybh")).toString();
    // Shown as the shop rounds it; the checkout computes from what it shows.
    const Checkout::Rounding rounding = Checkout::rounding();
    // A null hjje counts as zero; if rounding yields no value, both total boxes are left empty.
    const std::optional<Money> due
        = Checkout::rounded(Money::fromDbOrZero(ordersGrid->value(QStringLiteral("hjje"))), rounding);
    const QString total = due ? Checkout::dueText(*due, rounding) : QString();
    checkout.totalEdit->setText(total);
    // Both boxes start equal; fill replaces the discounted one once a member card is found.
    checkout.discountedTotalEdit->setText(total);
    showModal(checkout);
    // A settled order leaves the list, and its lines with it: nothing of it may be edited from here.
    reopenOrders({}, row);
    refreshOrderLines();
}

void BusinessEntryDialog::openParameters()
{
    // The parameters screen is reached through an optional callback; without one the button does
    // nothing.
    if (screens().openParameters)
        screens().openParameters();
}

void BusinessEntryDialog::closeScreen() { close(); }

void BusinessEntryDialog::addLine()
{
    // A line needs a current order, with both grids idle.
    if (!ordersIdle() || !ordersGrid->hasCurrent() || !linesIdle())
        return;
    const QString yybh = ordersGrid->value(QStringLiteral("yybh")).toString();
    // The line dialog prices services for the order's car model, kept for it in lineCarModel_.
    lineCarModel_ = ordersGrid->value(QStringLiteral("cx")).toString();
    Orders::Line line;
    line.yybh = yybh;
    line.cx = lineCarModel_;
    ServiceLineDialog *dialog = screens().serviceLineDialog;
    lineState_ = State::Insert;
    QVariant saved;
    {
        struct Back {
            State &s;
            ~Back() { s = State::Browse; }
        } back { lineState_ };
        // true leaves the price box empty for a new line.
        dialog->setLine(line, lineCarModel_, true);
        showModal(*dialog);
        saved = dialog->savedId();
    }
    // The total is recomputed whether or not a line was saved.
    Orders::UpdateOrderTotal(yybh);
    const QVariant order = ordersGrid->value(QStringLiteral("id"));
    // Reopened to show the new total, keeping this order current by its id.
    reopenOrders(order, ordersGrid->currentRow());
    // Comes after reopenOrders, since refreshOrderLines takes the order number from the orders
    // grid's current row.
    reopenLines(saved);
}

void BusinessEntryDialog::editLine()
{
    if (!linesIdle() || !linesGrid->hasCurrent() || !ordersGrid->hasCurrent())
        return;
    const QVariantMap row = linesGrid->currentValues();
    // A null je or ssje becomes zero in the Line; whether the price was null is passed on
    // separately below.
    Orders::Line line { row.value("id"), row.value("yybh").toString(), row.value("xmmc").toString(),
        row.value("cx").toString(), Money::fromDbOrZero(row.value("je")), Money::fromDbOrZero(row.value("ssje")) };
    lineCarModel_ = ordersGrid->value(QStringLiteral("cx")).toString();
    const QString yybh = ordersGrid->value(QStringLiteral("yybh")).toString();
    ServiceLineDialog *dialog = screens().serviceLineDialog;
    lineState_ = State::Edit;
    {
        struct Back {
            State &s;
            ~Back() { s = State::Browse; }
        } back { lineState_ };
        // An empty price stays empty in the box rather than showing 0.
        dialog->setLine(line, lineCarModel_, row.value("je").isNull());
        showModal(*dialog);
    }
    Orders::UpdateOrderTotal(yybh);
    reopenOrders(ordersGrid->value(QStringLiteral("id")), ordersGrid->currentRow());
    // The edited line keeps its id, so it stays current after the reopen.
    reopenLines(line.id);
}

void BusinessEntryDialog::deleteLine()
{
    if (!linesIdle() || !linesGrid->hasCurrent() || !ordersGrid->hasCurrent())
        return;
    // Asks with the service's name; answering no leaves everything as it was.
    if (!Prompt::askYesNo(QStringLiteral("确定要删除") + linesGrid->value(QStringLiteral("xmmc")).toString()
            + QStringLiteral("吗？")))
        return;
    // Deletes by line id, together with the current order's number.
    Orders::deleteLine(linesGrid->value(QStringLiteral("id")), ordersGrid->value(QStringLiteral("yybh")).toString());
    reopenOrders(ordersGrid->value(QStringLiteral("id")), ordersGrid->currentRow());
    // No id to select: the cursor lands near the deleted line's row.
    reopenLines({});
}
