/*
 * Runs the desk's screen of unpaid orders: the left grid lists the yydj rows whose zt equals
 * Orders::unsettled(), and the right grid lists the service lines of the current order. Each
 * toolbar action first checks that the grids are open and idle. It then sets orderState_ or
 * lineState_ while it shows a modal dialog taken from screens(), and afterwards reopens the grids,
 * selecting again by id or by position the row it worked on. A small guard's destructor puts the
 * state back to Browse, however the modal block ends. RefreshOrderLines is the one path that
 * reloads the lines, and it does nothing while an order is being added or edited.
 */
#include "orders/yylrcode.h"

#include "core/orders.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "orders/jzcode.h"
#include "orders/lrfwxmcode.h"
#include "orders/yyxxlrcode.h"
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
const QString kOrders = QStringLiteral("select * from yydj where zt=:zt");

QGroupBox *makeGroup(QWidget *parent, const char *name, const QString &title)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Fields follow the order used by the draft in ToolButton1Click: id, date, yybh, hykh, xm, cx, bz.
// The date is left empty here.
Orders::Order orderOf(const QVariantMap &row)
{
    return { row.value("id"), {}, row.value("yybh").toString(), row.value("hykh").toString(),
        row.value("xm").toString(), row.value("cx").toString(), row.value("bz").toString() };
}
} // namespace

TyylrFrm::TyylrFrm(QWidget *parent)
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
    ToolButton1 = addToolButton(bar, "ToolButton1", QStringLiteral("录入营业"), QStringLiteral("tb_add"));
    btn_2 = addToolButton(bar, "btn_2", QStringLiteral("修改信息"), QStringLiteral("tb_edit"));
    btn_1 = addToolButton(bar, "btn_1", QStringLiteral("做废营业"), QStringLiteral("tb_delete"));
    bar->addSeparator();
    btn_3 = addToolButton(bar, "btn_3", QStringLiteral("结算"), QStringLiteral("tb_card"));
    bar->addSeparator();
    btn_4 = addToolButton(bar, "btn_4", QStringLiteral("参数设置"), QStringLiteral("tb_list"));
    bar->addSeparator();
    // Kept as the position passed to addExportButton below.
    QAction *closeSeparator = bar->addSeparator();
    btn_5 = addToolButton(bar, "btn_5", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(bar);

    auto *halves = new QHBoxLayout();
    halves->setContentsMargins(4, 4, 4, 4);
    halves->setSpacing(4);
    layout->addLayout(halves, 1);

    QGroupBox *orders = makeGroup(this, "GroupBox1", QStringLiteral("营业信息"));
    auto *ordersLayout = new QVBoxLayout(orders);
    ordersLayout->setContentsMargins(4, 4, 4, 4);
    DBGridEh1 = new FooterGrid(orders);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const QColor red(Qt::red);
    DBGridEh1->setColumns({
        { QStringLiteral("rq"), QStringLiteral("日期"), 110, GridDisplay::Date },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 80 },
        { QStringLiteral("bz"), QStringLiteral("备注"), 120 },
        { QStringLiteral("cx"), QStringLiteral("车型"), 100 },
        { QStringLiteral("hjje"), QStringLiteral("合计金额"), 100, GridDisplay::Money00, red, Qt::AlignRight },
    });
    // Two footer cells: the static text 合计： under 车型, and the sum of hjje.
    DBGridEh1->setFooters({
        { QStringLiteral("cx"), GridFooter::Static, QStringLiteral("合计："), GridDisplay::Integer, Qt::AlignRight },
        { QStringLiteral("hjje"), GridFooter::Sum, {}, GridDisplay::Money0, Qt::AlignRight, QColor(Qt::red) },
    });
    DBGridEh1->view()->horizontalHeader()->setStretchLastSection(true);
    ordersLayout->addWidget(DBGridEh1);
    btn_dc = addExportButton(bar, closeSeparator, DBGridEh1, QStringLiteral("营业录入"));
    halves->addWidget(orders, 1);

    QGroupBox *lines = makeGroup(this, "GroupBox2", QStringLiteral("对应的服务项目"));
    lines->setFixedWidth(337);
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(4, 4, 4, 4);
    linesLayout->setSpacing(0);
    DBGridEh2 = new FooterGrid(lines);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setColumns({
        { QStringLiteral("xmmc"), QStringLiteral("服务项目名称"), 170 },
        { QStringLiteral("je"), QStringLiteral("价格"), 80, GridDisplay::Money0, {}, Qt::AlignRight },
    });
    // One footer row, left empty.
    DBGridEh2->setFooters({ { QStringLiteral("xmmc"), GridFooter::Static, QString() } });
    DBGridEh2->view()->horizontalHeader()->setStretchLastSection(true);
    linesLayout->addWidget(DBGridEh2, 1);
    QToolBar *lineBar = makeToolBar(lines);
    ToolButton2 = addToolButton(lineBar, "ToolButton2", QStringLiteral("增加服务"), QStringLiteral("tb_add"));
    ToolButton3 = addToolButton(lineBar, "ToolButton3", QStringLiteral("修改服务"), QStringLiteral("tb_edit"));
    ToolButton4 = addToolButton(lineBar, "ToolButton4", QStringLiteral("删除服务"), QStringLiteral("tb_delete"));
    linesLayout->addWidget(lineBar);
    halves->addWidget(lines);

    // Each button is bound to its member function through a pointer-to-member, and all of them are
    // wrapped by connectHandler.
    const std::pair<QToolButton *, void (TyylrFrm::*)()> handlers[] = {
        { ToolButton1, &TyylrFrm::ToolButton1Click },
        { btn_2, &TyylrFrm::btn_2Click },
        { btn_1, &TyylrFrm::btn_1Click },
        { btn_3, &TyylrFrm::btn_3Click },
        { btn_4, &TyylrFrm::btn_4Click },
        { btn_5, &TyylrFrm::btn_5Click },
        { ToolButton2, &TyylrFrm::ToolButton2Click },
        { ToolButton3, &TyylrFrm::ToolButton3Click },
        { ToolButton4, &TyylrFrm::ToolButton4Click },
    };
    for (const auto &[button, handler] : handlers)
        connectHandler(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    // The lines follow the orders grid on a click, and on a key release through eventFilter.
    connectHandler(DBGridEh1->view(), &QTableView::clicked, this, [this] { DBGridEh1CellClick(); });
    DBGridEh1->view()->installEventFilter(this);
}

void TyylrFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

bool TyylrFrm::eventFilter(QObject *watched, QEvent *event)
{
    // A key release is used rather than a key press, so the lines load after the press has already
    // moved the current row. The event is never consumed.
    if (watched == DBGridEh1->view() && event->type() == QEvent::KeyRelease)
        guarded([this] { DBGridEh1KeyUp(); });
    return QDialog::eventFilter(watched, event);
}

// Every show requested by the program reloads both grids from scratch, with both states set to
// Browse.
void TyylrFrm::FormShow()
{
    orderState_ = State::Browse;
    lineState_ = State::Browse;
    openOrders();
    RefreshOrderLines();
}

void TyylrFrm::openOrders() { DBGridEh1->open(kOrders, { { QStringLiteral("zt"), Orders::unsettled() } }); }

// Example: after editing the order at row 3 with id 17, the reopened list makes id 17 current
// wherever it now sits. If that id is no longer listed, or the id is invalid, the row nearest to 3
// becomes current.
void TyylrFrm::reopenOrders(const QVariant &id, int row)
{
    openOrders();
    if (id.isValid() && DBGridEh1->selectWhere(QStringLiteral("id"), id))
        return;
    DBGridEh1->setCurrentRowNear(row);
}

void TyylrFrm::reopenLines(const QVariant &id)
{
    // The row is read before the refresh, because the refresh replaces the list.
    const int row = DBGridEh2->currentRow();
    RefreshOrderLines();
    if (id.isValid() && DBGridEh2->selectWhere(QStringLiteral("id"), id))
        return;
    DBGridEh2->setCurrentRowNear(row);
}

bool TyylrFrm::ordersIdle() const { return DBGridEh1->isOpen() && orderState_ == State::Browse; }

bool TyylrFrm::linesIdle() const { return DBGridEh2->isOpen() && lineState_ == State::Browse; }

// While orderState_ is Insert or Edit this returns at once. With no current order, nullopt goes to
// Orders::RefreshOrderLines in place of an order number.
void TyylrFrm::RefreshOrderLines()
{
    if (!ordersIdle())
        return;
    const Orders::Query q = Orders::RefreshOrderLines(DBGridEh1->hasCurrent()
            ? std::optional<QString>(DBGridEh1->value(QStringLiteral("yybh")).toString())
            : std::nullopt);
    DBGridEh2->open(q.sql, q.params);
}

void TyylrFrm::DBGridEh1CellClick() { RefreshOrderLines(); }

void TyylrFrm::DBGridEh1KeyUp() { RefreshOrderLines(); }

void TyylrFrm::ToolButton1Click()
{
    // Work starts only from Browse with the list open; a click during another action is ignored.
    if (!ordersIdle())
        return;
    const int row = DBGridEh1->currentRow();
    const QDateTime now = Clock::now();
    // The draft has no id, the current time and a new order number; its other fields are empty.
    const Orders::Order draft { {}, now, Orders::NewOrderNumber(), {}, {}, {}, {} };
    // Clearing the model means the header dialog never offers to reprice a new order.
    rememberedCarModel_.clear();
    TyyxxlrFrm *dialog = screens().yyxxlrFrm;
    orderState_ = State::Insert;
    QVariant saved;
    {
        // The destructor sets the state back to Browse when the block ends, even if setOrder or
        // showModal throws, so the screen never stays in Insert.
        struct Back {
            State &s;
            ~Back() { s = State::Browse; }
        } back { orderState_ };
        dialog->setOrder(draft, rememberedCarModel_);
        showModal(*dialog);
        // This is invalid after a cancel, and reopenOrders then falls back to the old row.
        saved = dialog->savedId();
    }
    reopenOrders(saved, row);
    // This runs after the block, because while the state is Insert RefreshOrderLines returns
    // without loading.
    RefreshOrderLines();
}

void TyylrFrm::btn_2Click()
{
    if (!ordersIdle() || !DBGridEh1->hasCurrent())
        return;
    const int row = DBGridEh1->currentRow();
    const Orders::Order order = orderOf(DBGridEh1->currentValues());
    // Passing the order's model lets the header dialog ask to reprice when 保存 stores a different
    // model.
    rememberedCarModel_ = order.cx;
    TyyxxlrFrm *dialog = screens().yyxxlrFrm;
    orderState_ = State::Edit;
    {
        struct Back {
            State &s;
            ~Back() { s = State::Browse; }
        } back { orderState_ };
        dialog->setOrder(order, rememberedCarModel_);
        showModal(*dialog);
    }
    // The list is reopened on the order's id whether the dialog saved or was cancelled.
    reopenOrders(order.id, row);
    RefreshOrderLines();
}

void TyylrFrm::btn_1Click()
{
    if (!ordersIdle() || !DBGridEh1->hasCurrent())
        return;
    const QVariantMap order = DBGridEh1->currentValues();
    // The question names the order by its car model followed by its remark.
    if (!Prompt::ask(QStringLiteral("确定要做废 ") + order.value("cx").toString() + order.value("bz").toString()
            + QStringLiteral(" 的单据吗？")))
        return;
    const int row = DBGridEh1->currentRow();
    Orders::voidOrder(order.value("id"), order.value("yybh").toString());
    reopenOrders({}, row);
    RefreshOrderLines();
}

void TyylrFrm::btn_3Click()
{
    // Nothing happens when no checkout screen is registered.
    if (!ordersIdle() || !DBGridEh1->hasCurrent() || !screens().jzFrm)
        return;
    const int row = DBGridEh1->currentRow();
    TjzFrm &checkout = *screens().jzFrm;
    checkout.yybh = DBGridEh1->value(QStringLiteral("yybh")).toString();
    // Both the total box and the box next to it start from the order's hjje, formatted with
    // format0.
    const QString total = Money::fromDbOrZero(DBGridEh1->value(QStringLiteral("hjje"))).format0();
    checkout.edt_hjje->setText(total);
    checkout.edt_zhje->setText(total);
    showModal(checkout);
    // A settled order leaves the list, and its lines with it: nothing of it may be edited from here.
    reopenOrders({}, row);
    RefreshOrderLines();
}

void TyylrFrm::btn_4Click()
{
    // The parameters screen is opened only if a callback was registered.
    if (screens().openParameters)
        screens().openParameters();
}

void TyylrFrm::btn_5Click() { close(); }

void TyylrFrm::ToolButton2Click()
{
    // Needs a current order, and both grids idle.
    if (!ordersIdle() || !DBGridEh1->hasCurrent() || !linesIdle())
        return;
    const QString yybh = DBGridEh1->value(QStringLiteral("yybh")).toString();
    // The line dialog offers the prices of the current order's car model.
    lineCarModel_ = DBGridEh1->value(QStringLiteral("cx")).toString();
    Orders::Line line;
    line.yybh = yybh;
    line.cx = lineCarModel_;
    TlrfwxmFrm *dialog = screens().lrfwxmFrm;
    lineState_ = State::Insert;
    QVariant saved;
    {
        struct Back {
            State &s;
            ~Back() { s = State::Browse; }
        } back { lineState_ };
        // A new line starts with an empty price box.
        dialog->setLine(line, lineCarModel_, true);
        showModal(*dialog);
        saved = dialog->savedId();
    }
    // The order's total is recomputed and its row reloaded even after a cancel. reopenLines then
    // selects the saved line, or the nearest row if nothing was saved.
    Orders::UpdateOrderTotal(yybh);
    const QVariant order = DBGridEh1->value(QStringLiteral("id"));
    reopenOrders(order, DBGridEh1->currentRow());
    reopenLines(saved);
}

void TyylrFrm::ToolButton3Click()
{
    if (!linesIdle() || !DBGridEh2->hasCurrent() || !DBGridEh1->hasCurrent())
        return;
    const QVariantMap row = DBGridEh2->currentValues();
    // Fields follow the line's order: id, yybh, xmmc, cx, je, ssje.
    Orders::Line line { row.value("id"), row.value("yybh").toString(), row.value("xmmc").toString(),
        row.value("cx").toString(), Money::fromDbOrZero(row.value("je")), Money::fromDbOrZero(row.value("ssje")) };
    lineCarModel_ = DBGridEh1->value(QStringLiteral("cx")).toString();
    const QString yybh = DBGridEh1->value(QStringLiteral("yybh")).toString();
    TlrfwxmFrm *dialog = screens().lrfwxmFrm;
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
    // As in adding a line, the total is updated and both grids are reopened, with the edited line
    // selected again by its id.
    Orders::UpdateOrderTotal(yybh);
    reopenOrders(DBGridEh1->value(QStringLiteral("id")), DBGridEh1->currentRow());
    reopenLines(line.id);
}

void TyylrFrm::ToolButton4Click()
{
    // Needs a current line and a current order, with the lines grid idle.
    if (!linesIdle() || !DBGridEh2->hasCurrent() || !DBGridEh1->hasCurrent())
        return;
    if (!Prompt::askYesNo(QStringLiteral("确定要删除") + DBGridEh2->value(QStringLiteral("xmmc")).toString()
            + QStringLiteral("吗？")))
        return;
    // The line is deleted with the order number of the current order; afterwards the lines grid
    // falls back to the row nearest the old one.
    Orders::deleteLine(DBGridEh2->value(QStringLiteral("id")), DBGridEh1->value(QStringLiteral("yybh")).toString());
    reopenOrders(DBGridEh1->value(QStringLiteral("id")), DBGridEh1->currentRow());
    reopenLines({});
}
