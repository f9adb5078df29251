/*
 * Runs the shop's main window. The constructor only opens the database. The first show queues
 * FormShow, which shows the login modally. The window's contents (banner, category column, page
 * stack and status bar) are built once by buildContents, either when the login is first painted
 * and the event loop is about to wait, or earlier on demand by any method that touches them.
 * Category buttons and tab captions are matched by their text to switch pages. The desk page takes
 * a card number on Enter, looks the card up, may ask for its password, previews it, and on
 * confirmation deducts a visit through pending_ and prints a receipt. Other entries open their
 * screens after a permission check, and some stay hidden unless the show-all-features setting is
 * on.
 */
#include "app/maincode.h"
#include "queries/trailquery.h"
#include "queries/prepaidbalancereport.h"
#include "queries/businessstatsreport.h"

#include "app/aboutcode.h"
#include "app/clicklabel.h"
#include "app/inputpsw.h"
#include "app/xtdlcode.h"
#include "catalogue/carmodelsdialog.h"
#include "catalogue/smslogdialog.h"
#include "catalogue/serviceitemsdialog.h"
#include "catalogue/parametersdialog.h"
#include "core/backup.h"
#include "core/frontdesk.h"
#include "core/settings.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/text.h"
#include "maintenance/cleardatadialog.h"
#include "membership/issuecarddialog.h"
#include "membership/redeempointsdialog.h"
#include "membership/rechargedialog.h"
#include "membership/memberbrowser.h"
#include "membership/cardtypesdialog.h"
#include "operators/operatorsdialog.h"
#include "orders/businessentrydialog.h"
#include "queries/businessquery.h"
#include "ui/application.h"
#include "ui/banner.h"
#include "ui/handler.h"
#include "ui/pagestack.h"
#include "ui/prompt.h"
#include "ui/receipt.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QAbstractEventDispatcher>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The desk caption is both a tab text and a category button text. ShowCategory matches by text, so
// the tab and the button must keep the same caption.
const QString kDesk = QStringLiteral("营业录入");
const QString kWebSite = QStringLiteral("https://carwash.example.com/");

QLabel *picture(const QString &resource, QWidget *parent)
{
    return makePicture(resource, QSize(1600, 400), parent);
}

// A category page styled when it is first shown: its background picture and the style of its
// buttons cost start-up more than the rest of the window, and the desk is shown first.
class BackdropPage : public QFrame {
public:
    // The sheet is held back until the first show instead of being applied in the constructor.
    explicit BackdropPage(const QString &sheet)
        : sheet_(sheet)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The sheet is cleared once applied, so later shows do not set it again and restyle every
        // child.
        if (!sheet_.isEmpty()) {
            setStyleSheet(sheet_);
            sheet_.clear();
        }
        QFrame::showEvent(event);
    }

private:
    QString sheet_;
};
} // namespace

TMainFrm::TMainFrm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("朔岚洗车会员计次系统"));
    resize(1041, 770);
    // Opening the database is the only work done here; the contents are built later by
    // buildContents.
    FormCreate();
}

void TMainFrm::buildContents()
{
    // This guard makes buildContents idempotent. Every method that reaches the contents calls it
    // first, so whichever call comes first does the building.
    if (contentsMade_)
        return;
    contentsMade_ = true;
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pal_banner_ = new QWidget(central);
    pal_banner_->setObjectName(QStringLiteral("pal_banner"));
    pal_banner_->setFixedHeight(96);
    buildBanner(pal_banner_);
    layout->addWidget(pal_banner_);

    auto *body = new QWidget(central);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto *pal_zjb = new QFrame(body);
    pal_zjb->setObjectName(QStringLiteral("pal_zjb"));
    pal_zjb->setFixedWidth(154);
    buildCategories(pal_zjb);
    bodyLayout->addWidget(pal_zjb);

    pal_xcrk = new QFrame(body);
    pal_xcrk->setObjectName(QStringLiteral("pal_xcrk"));
    pal_xcrk->setStyleSheet(QStringLiteral("#pal_xcrk{background:#e8f1fa;}"));
    // The work area's resize events reach eventFilter, which keeps the banner and the page stack
    // fitted to it.
    pal_xcrk->installEventFilter(this);
    img_work_ = picture(QStringLiteral(":/img/main_work_top.svg"), pal_xcrk);
    img_work_->setObjectName(QStringLiteral("img_work"));
    // The page stack has no layout. ArrangeBanner places it by absolute geometry below the
    // work-area picture.
    pg_all = new PageStack(pal_xcrk);
    pg_all->setObjectName(QStringLiteral("pg_all"));
    auto *basic = buildPage("TabSheet4", QStringLiteral("main_page_basic.svg"));
    addEntry(basic, "sSpeedButton1", QStringLiteral("车型资料"), 60, 60, &TMainFrm::sSpeedButton1Click);
    addEntry(basic, "btn_45", QStringLiteral("系统参数设置"), 200, 60, &TMainFrm::btn_45Click);
    // Entries collected in hiddenEntries_ are hidden at build time and shown or hidden by
    // ApplyFeatureSwitch.
    hiddenEntries_ << addEntry(basic, "btn_44", QStringLiteral("服务项目设置"), 340, 60, &TMainFrm::btn_44Click);
    pg_all->addTab(basic, QStringLiteral("基础资料"));
    pg_all->addTab(buildDesk(), kDesk);
    auto *query = buildPage("ts4", QStringLiteral("main_page_query.svg"));
    addEntry(query, "btn_94", QStringLiteral("营业信息查询"), 60, 60, &TMainFrm::btn_94Click);
    addIconEntry(
        query, "btn_yytj", QStringLiteral("营业统计"), QStringLiteral("tb_chart"), 200, 60, &TMainFrm::btn_yytjClick);
    addIconEntry(
        query, "btn_yfye", QStringLiteral("预付余额"), QStringLiteral("tb_balance"), 340, 60, &TMainFrm::btn_yfyeClick);
    pg_all->addTab(query, QStringLiteral("营业查询"));
    auto *member = buildPage("ts5", QStringLiteral("main_page_member.svg"));
    addEntry(member, "btn_106", QStringLiteral("会员档案"), 60, 60, &TMainFrm::btn_106Click);
    addEntry(member, "btn_107", QStringLiteral("办理会员卡"), 200, 60, &TMainFrm::btn_107Click);
    addEntry(member, "btn_108", QStringLiteral("充值"), 340, 60, &TMainFrm::btn_108Click);
    hiddenEntries_ << addEntry(member, "btn_109", QStringLiteral("积分兑换"), 60, 150, &TMainFrm::btn_109Click);
    // The handler, not the object name, decides what opens: this entry opens the card types.
    hiddenEntries_ << addEntry(member, "sSpeedButton2", QStringLiteral("会员卡类型"), 200, 150, &TMainFrm::btn_43Click);
    pg_all->addTab(member, QStringLiteral("会员管理"));
    auto *maint = buildPage("ts10", QStringLiteral("main_page_maint.svg"));
    addEntry(maint, "btn_9", QStringLiteral("备份数据"), 60, 60, &TMainFrm::btn_9Click);
    addEntry(maint, "btn_154", QStringLiteral("恢复数据"), 200, 60, &TMainFrm::btn_154Click);
    addEntry(maint, "sSpeedButton5", QStringLiteral("清除资料"), 340, 60, &TMainFrm::sSpeedButton5Click);
    addEntry(maint, "sSpeedButton3", QStringLiteral("操作员管理"), 60, 150, &TMainFrm::sSpeedButton3Click);
    addEntry(maint, "btn_155", QStringLiteral("关闭系统"), 200, 150, &TMainFrm::btn_155Click);
    // Not in the shipped layout: shown with the switch 显示全部功能, like the hidden entries.
    hiddenEntries_ << addIconEntry(maint, "btn_dxfsjl", QStringLiteral("短信发送记录"), QStringLiteral("tb_list"), 340,
        150, &TMainFrm::sSpeedButton2Click);
    addIconEntry(
        maint, "btn_czrz", QStringLiteral("操作日志"), QStringLiteral("tb_list"), 60, 240, &TMainFrm::btn_czrzClick);
    pg_all->addTab(maint, QStringLiteral("系统维护"));
    bodyLayout->addWidget(pal_xcrk, 1);
    layout->addWidget(body, 1);
    setCentralWidget(central);

    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("sta"));
    panelCaption_ = new QLabel(QStringLiteral("操作员："), bar);
    panelCaption_->setObjectName(QStringLiteral("sta_0"));
    panelCaption_->setFixedWidth(60);
    panelCaption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panelOperator_ = new QLabel(bar);
    panelOperator_->setObjectName(QStringLiteral("sta_1"));
    panelOperator_->setFixedWidth(88);
    bar->addWidget(panelCaption_);
    bar->addWidget(panelOperator_);
    bar->addWidget(new QLabel(QStringLiteral("技术支持："), bar));
    bar->addWidget(new QLabel(QStringLiteral("朔岚软件工作室"), bar), 1);

    // All hidden entries start hidden; ApplyFeatureSwitch, which FormShow calls after the login,
    // then follows the setting.
    for (QToolButton *entry : std::as_const(hiddenEntries_))
        entry->hide();
    // Added to a window on screen, they would show only at the loop's next turn.
    central->show();
    bar->show();
    // ShowCategory calls buildContents again, which returns at once because contentsMade_ is
    // already set.
    ShowCategory(kDesk);
    // Resize events before this point found pg_all null and did nothing, so the pictures are
    // fitted to the current width here.
    ArrangeBanner();
}

void TMainFrm::buildBanner(QWidget *parent)
{
    img_left = picture(QStringLiteral(":/img/main_banner_left.svg"), parent);
    img_left->setObjectName(QStringLiteral("img_left"));
    img_mid = picture(QStringLiteral(":/img/main_banner_mid.svg"), parent);
    img_mid->setObjectName(QStringLiteral("img_mid"));
    img_right = picture(QStringLiteral(":/img/main_banner_right.svg"), parent);
    img_right->setObjectName(QStringLiteral("img_right"));

    pal_bar = new QFrame(parent);
    pal_bar->setObjectName(QStringLiteral("pal_bar"));
    // Only the size and y of this bar matter; ArrangeBanner moves it to the right edge at every
    // resize.
    pal_bar->setGeometry(0, 0, 288, 44);
    pal_bar->setStyleSheet(QStringLiteral("#pal_bar{background:#ffffff;border-bottom-left-radius:6px;}"
                                          "QLabel{font-weight:bold;color:#1d4f80;}"));
    auto *col = new QVBoxLayout(pal_bar);
    col->setContentsMargins(10, 3, 10, 3);
    col->setSpacing(1);
    auto *links = new QHBoxLayout();
    links->setSpacing(6);
    auto addLink = [&](const char *name, const QString &text, void (TMainFrm::*handler)()) {
        auto *l = new ClickLabel(text, pal_bar);
        l->setObjectName(QString::fromLatin1(name));
        // The member-function pointer is captured by value, so each link calls its own handler.
        connectHandler(l, &ClickLabel::clicked, this, [this, handler] { (this->*handler)(); });
        links->addWidget(l);
    };
    auto addBar = [&] { links->addWidget(new QLabel(QStringLiteral("|"), pal_bar)); };
    addLink("Label1", QStringLiteral("官方网站"), &TMainFrm::Label1Click);
    addBar();
    addLink("Label3", QStringLiteral("关于我们"), &TMainFrm::Label3Click);
    addBar();
    addLink("Label7", QStringLiteral("退出系统"), &TMainFrm::Label7Click);
    links->addStretch(1);
    col->addLayout(links);
    auto *line = new QFrame(pal_bar);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#c9d8e8;"));
    col->addWidget(line);
    auto *credit = new QLabel(QStringLiteral("朔岚软件工作室 · 用心服务每一家洗车店"), pal_bar);
    credit->setStyleSheet(QStringLiteral("font-weight:normal;color:#6a7f95;font-size:11px;"));
    col->addWidget(credit);
}

void TMainFrm::buildCategories(QWidget *parent)
{
    parent->setStyleSheet(
        QStringLiteral("#pal_zjb{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #2a6fb0,stop:1 #174a7c);}"
                       "QToolButton{font-size:16px;font-weight:bold;color:#ffffff;background:#3b80c2;"
                       "border:1px solid #5d9bd6;border-radius:4px;}"
                       "QToolButton:hover{background:#4b90d2;}"
                       "QToolButton:checked{background:#ffffff;color:#174a7c;border-color:#ffffff;}"));
    auto *col = new QVBoxLayout(parent);
    col->setContentsMargins(7, 12, 8, 12);
    col->setSpacing(8);
    categories_ = new QButtonGroup(this);
    // Exclusive checking keeps exactly one category lit once one has been checked.
    categories_->setExclusive(true);
    const std::pair<const char *, QString> buttons[] = { { "btn_clrk", QStringLiteral("基础资料") },
        { "sSpeedButton4", kDesk }, { "btn_clxs", QStringLiteral("会员管理") },
        { "btn_clbb", QStringLiteral("营业查询") }, { "btn_cwgl", QStringLiteral("系统维护") } };
    for (const auto &[name, caption] : buttons) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setCheckable(true);
        b->setFixedSize(139, 33);
        categories_->addButton(b);
        col->addWidget(b);
    }
    // A click switches to the page whose tab text equals the clicked button's caption.
    connectHandler(categories_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *b) { btn_clrkClick(b); });
    // Checking a button another way (a screen reader's action) switches the page as a click does.
    connectHandler(categories_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *b, bool checked) {
        // ShowCategory sets the current tab before it checks the button, so a toggle caused by
        // ShowCategory finds the tab text already equal and does not call it again.
        if (checked && pg_all->tabText(pg_all->currentIndex()) != b->text())
            btn_clrkClick(b);
    });
    col->addStretch(1);
    auto *logo = makeBanner(QStringLiteral(":/img/main_side_logo.svg"), 139, 139, parent);
    col->addWidget(logo);
}

QFrame *TMainFrm::buildPage(const char *name, const QString &picture)
{
    // %1 is the page's object name, so the border image applies to the page itself and not to its
    // children; %2 is the picture file under :/img/.
    auto *page = new BackdropPage(QStringLiteral("#%1{border-image:url(:/img/%2) 0 0 0 0 stretch stretch;}"
                                                 "QToolButton{font-size:16px;font-weight:bold;color:#174a7c;"
                                                 "background:rgba(255,255,255,225);border:1px solid #8fb5dc;"
                                                 "border-radius:6px;}"
                                                 "QToolButton:hover{background:#ffffff;border-color:#2a6fb0;}"
                                                 "QToolButton:pressed{background:#dcebf9;}")
                                      .arg(QString::fromLatin1(name), picture));
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

QToolButton *TMainFrm::addEntry(
    QWidget *page, const char *name, const QString &caption, int x, int y, void (TMainFrm::*handler)())
{
    auto *b = new QToolButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    // Entries are placed at fixed positions on a page that has no layout, each 108×52 at the given
    // x and y.
    b->setGeometry(x, y, 108, 52);
    b->setCursor(Qt::PointingHandCursor);
    connectHandler(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
}

QToolButton *TMainFrm::addIconEntry(QWidget *page, const char *name, const QString &caption, const QString &icon, int x,
    int y, void (TMainFrm::*handler)())
{
    QToolButton *b = addEntry(page, name, caption, x, y, handler);
    b->setIcon(QIcon(QStringLiteral(":/img/") + icon + QStringLiteral(".svg")));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Icon entries replace the geometry addEntry set with a larger 124×62 box, which leaves room
    // for the icon above the text.
    b->setGeometry(x, y, 124, 62);
    return b;
}

QWidget *TMainFrm::buildDesk()
{
    auto *page = new QFrame();
    page->setObjectName(QStringLiteral("ts2"));
    page->setStyleSheet(QStringLiteral("#ts2{background:#f4f8fc;}"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto *left = new QVBoxLayout();
    left->setSpacing(0);
    auto *strip = new QFrame(page);
    strip->setObjectName(QStringLiteral("pal_skdk"));
    strip->setStyleSheet(QStringLiteral("#pal_skdk{background:#ffffff;}"));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 10, 16, 4);
    auto *label = new QLabel(QStringLiteral("请刷卡："), strip);
    label->setStyleSheet(QStringLiteral("color:#d01818;font-weight:bold;font-size:26px;"));
    edt_kh = new QLineEdit(strip);
    edt_kh->setObjectName(QStringLiteral("edt_kh"));
    edt_kh->setFrame(false);
    edt_kh->setStyleSheet(QStringLiteral("font-size:28px;color:#10243a;background:#ffffff;"));
    label->setBuddy(edt_kh);
    stripRow->addWidget(label);
    stripRow->addWidget(edt_kh, 1);
    left->addWidget(strip);
    auto *underline = new QFrame(page);
    underline->setFixedHeight(2);
    underline->setStyleSheet(QStringLiteral("background:#9fb9d4;"));
    left->addWidget(underline);
    lst_xfxx = new QPlainTextEdit(page);
    lst_xfxx->setObjectName(QStringLiteral("lst_xfxx"));
    lst_xfxx->setAccessibleName(QStringLiteral("消费信息："));
    lst_xfxx->setReadOnly(true);
    // Lines are replaced in place at every swipe; an undo history would only grow.
    lst_xfxx->setUndoRedoEnabled(false);
    // The memo never takes focus, so focus stays in the card field for the next swipe.
    lst_xfxx->setFocusPolicy(Qt::NoFocus);
    lst_xfxx->setFrameShape(QFrame::NoFrame);
    lst_xfxx->setStyleSheet(
        QStringLiteral("QPlainTextEdit{color:#000080;font-size:16px;background:#ffffff;padding:12px;}"));
    left->addSpacing(12);
    left->addWidget(lst_xfxx, 1);
    row->addLayout(left, 1);

    auto *side = new QFrame(page);
    side->setObjectName(QStringLiteral("pal_desk_side"));
    side->setFixedWidth(240);
    side->setStyleSheet(QStringLiteral("#pal_desk_side{background:#ffffff;}"
                                       "QLabel{color:#35506e;font-size:13px;}"));
    auto *sideCol = new QVBoxLayout(side);
    sideCol->setContentsMargins(12, 16, 12, 16);
    sideCol->addWidget(makeBanner(QStringLiteral(":/img/main_desk_side.svg"), 216, 180, side), 0, Qt::AlignHCenter);
    sideCol->addSpacing(12);
    for (const QString &text : { QStringLiteral("朔岚软件工作室 出品"), QStringLiteral("洗车会员计次系统 V1.0"),
             QStringLiteral("祝您生意兴隆，车流不断！") }) {
        auto *l = new QLabel(text, side);
        l->setAlignment(Qt::AlignHCenter);
        sideCol->addWidget(l);
    }
    sideCol->addSpacing(16);
    // Not in the shipped layout: shown with the switch 显示全部功能.
    auto *orders = new QToolButton(side);
    orders->setObjectName(QStringLiteral("btn_yylr"));
    orders->setText(QStringLiteral("营业录入"));
    orders->setIcon(QIcon(QStringLiteral(":/img/tb_list.svg")));
    orders->setIconSize(QSize(24, 24));
    orders->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    orders->setFixedSize(160, 44);
    orders->setCursor(Qt::PointingHandCursor);
    orders->setStyleSheet(QStringLiteral("QToolButton{font-size:16px;font-weight:bold;color:#174a7c;background:#ffffff;"
                                         "border:1px solid #8fb5dc;border-radius:6px;}"
                                         "QToolButton:hover{border-color:#2a6fb0;}"));
    connectHandler(orders, &QToolButton::clicked, this, [this] { btn_70Click(); });
    sideCol->addWidget(orders, 0, Qt::AlignHCenter);
    // The desk's entry button is toggled with the other hidden entries.
    hiddenEntries_ << orders;
    sideCol->addStretch(1);
    row->addWidget(side);

    // Enter in the card field starts the lookup; an empty or all-blank field is ignored there.
    connectHandler(edt_kh, &QLineEdit::returnPressed, this, [this] { edt_khKeyPress(); });
    return page;
}

void TMainFrm::FormCreate()
{
    // Copies that a backup or restore killed half-way left behind hold member data: gone at start.
    guarded([] { Backup::removeLeftovers(QDir::current().filePath(QStringLiteral("Database"))); });
    // When opening fails, an error is shown but construction goes on, and the window still
    // appears.
    if (!dm().open(QDir::current().filePath(QStringLiteral("Database/data.mdb"))))
        Prompt::error(QStringLiteral("数据连接发生异常，请与开发商连系！"));
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The login goes over the window once it is on screen, from the running event loop.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(
            this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TMainFrm::FormShow()
{
    // Contents from an earlier show go back to the empty desk; contents made later start there.
    if (contentsMade_) {
        ShowCategory(kDesk);
        lst_xfxx->clear();
    }
    // The login must follow whatever the database says, so a failure here is reported and passed.
    guarded([this] { DeskPasswordOn = ReadUsePsw(); });
    if (TxtdlFrm *login = screens().xtdlFrm) {
        // The operator waits for the login alone: the window fills in behind it once it is painted.
        if (!contentsMade_) {
            loginWatched_ = login;
            login->installEventFilter(this);
        }
        showModal(*login);
        // Watching stops once the login closes, even if it was never painted; in that case
        // setOperatorName or ApplyFeatureSwitch builds the contents on demand.
        stopWatchingLogin();
        // The operator's name goes into the status bar only after a successful login.
        if (login->LoggedIn)
            setOperatorName(dm().operatorName());
    }
    // ApplyFeatureSwitch also builds the contents if neither the login's paint nor setOperatorName
    // has done so.
    guarded([this] { ApplyFeatureSwitch(); });
}

void TMainFrm::stopWatchingLogin()
{
    if (loginWatched_)
        loginWatched_->removeEventFilter(this);
    // Clearing the pointer lets the eventFilter comparison no longer match the login.
    loginWatched_ = nullptr;
}

void TMainFrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The work area gets its size from the layout after the window's own resize.
    if (watched == pal_xcrk && event->type() == QEvent::Resize)
        ArrangeBanner();
    // Made when the login's loop next turns to wait for the operator, after its first picture is
    // out and whatever came with it is handled.
    if (watched == loginWatched_ && event->type() == QEvent::Paint) {
        stopWatchingLogin();
        // A single-shot connection disconnects after the first call. aboutToBlock fires when the
        // loop has run out of pending events, so the login's first paint is out before the build
        // starts.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { buildContents(); }, Qt::SingleShotConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrm::FormResize() { ArrangeBanner(); }

void TMainFrm::ArrangeBanner()
{
    // Resize events arrive before buildContents has made the pictures; until then there is nothing
    // to place.
    if (!pg_all)
        return;
    const int w = width();
    img_left->setGeometry(0, 0, 747, 96);
    // For the starting width of 1041, the middle picture spans 747 to 772 (width 25) and the right
    // picture starts at 772. Below 1016 the middle width is clamped to 0 and the right picture
    // overlaps the left one.
    img_mid->setGeometry(747, 0, qMax(0, w - 747 - 269), 96);
    img_right->setGeometry(w - 269, 0, 269, 96);
    // The link bar keeps its y and hugs the right edge; raise keeps it above the banner pictures.
    pal_bar->move(w - pal_bar->width(), pal_bar->y());
    pal_bar->raise();
    img_work_->setGeometry(0, 0, pal_xcrk->width(), 62);
    // The page stack sits 18 pixels in from the left and under the 62-pixel work-area picture. The
    // width and height are clamped at 0 for very small areas.
    pg_all->setGeometry(18, 62, qMax(0, pal_xcrk->width() - 18), qMax(0, pal_xcrk->height() - 62));
}

void TMainFrm::ShowCategory(const QString &caption)
{
    buildContents();
    // Every matching tab is set in turn, so the last match wins. A caption with no tab leaves the
    // current page as it was.
    for (int i = 0; i < pg_all->count(); ++i)
        if (pg_all->tabText(i) == caption)
            pg_all->setCurrentIndex(i);
    for (QAbstractButton *b : categories_->buttons())
        if (b->text() == caption)
            b->setChecked(true);
    // Returning to the desk always empties the card field and gives it focus, ready for the next
    // swipe.
    if (caption == kDesk) {
        edt_kh->clear();
        edt_kh->setFocus();
    }
}

void TMainFrm::btn_clrkClick(QAbstractButton *button) { ShowCategory(button->text()); }

bool TMainFrm::ReadUsePsw() { return FrontDesk::deskPasswordOn(dm().db()); }

void TMainFrm::setOperatorName(const QString &name)
{
    buildContents();
    panelOperator_->setText(name);
}

// Returns the caption and the operator's name joined, for example "操作员：" followed by the name.
QString TMainFrm::operatorPanelText()
{
    buildContents();
    return panelCaption_->text() + panelOperator_->text();
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the whole program through quitProgram.
    event->accept();
    quitProgram(0);
}

void TMainFrm::openGated(const QString &right, QDialog *screen)
{
    if (!requireRight(right))
        return;
    // When a screen pointer is null, nothing opens after the permission check passes.
    if (screen)
        showModal(*screen);
}

void TMainFrm::sSpeedButton1Click() { openGated(QStringLiteral("车型资料"), screens().carModelsDialog); }
void TMainFrm::btn_45Click()
{
    if (!requireRight(QStringLiteral("系统参数设置")))
        return;
    ParametersDialog *parameters = screens().parametersDialog;
    if (!parameters)
        return;
    showModal(*parameters);
    // The switch applies at once.
    if (parameters->saved())
        ApplyFeatureSwitch();
}

void TMainFrm::ApplyFeatureSwitch()
{
    buildContents();
    // The same setting drives the hidden entries here and the member browser's own extra features.
    const bool on = Settings::showAllFeatures();
    for (QToolButton *entry : std::as_const(hiddenEntries_))
        entry->setVisible(on);
    if (MemberBrowser *browser = screens().memberBrowser)
        browser->setAllFeaturesShown(on);
}
void TMainFrm::btn_44Click() { openGated(QStringLiteral("服务项目设置"), screens().serviceItemsDialog); }
void TMainFrm::btn_94Click() { openGated(QStringLiteral("营业信息查询"), screens().businessQuery); }
void TMainFrm::btn_106Click() { openGated(QStringLiteral("会员档案"), screens().memberBrowser); }
void TMainFrm::btn_107Click() { openGated(QStringLiteral("办理会员卡"), screens().issueCardDialog); }
void TMainFrm::btn_108Click() { openGated(QStringLiteral("充值"), screens().rechargeDialog); }
void TMainFrm::btn_109Click() { openGated(QStringLiteral("积分兑换"), screens().redeemPointsDialog); }
void TMainFrm::btn_43Click() { openGated(QStringLiteral("会员卡类型"), screens().cardTypesDialog); }
void TMainFrm::sSpeedButton5Click()
{
    openGated(QStringLiteral("清除资料"), screens().clearDataDialog);
    // Clearing the parameters turns the switch off.
    guarded([this] { ApplyFeatureSwitch(); });
}
void TMainFrm::btn_70Click() { openGated(QStringLiteral("营业录入"), screens().businessEntryDialog); }

void TMainFrm::sSpeedButton3Click()
{
    // No permission is named after this screen; each of its own actions asks for one.
    if (screens().operatorsDialog)
        showModal(*screens().operatorsDialog);
}

void TMainFrm::sSpeedButton2Click()
{
    if (screens().smsLogDialog)
        showModal(*screens().smsLogDialog);
}

void TMainFrm::btn_155Click() { close(); }

template <typename Screen> void TMainFrm::openOnFirstUse(const QString &right, Screen *&screen)
{
    if (!requireRight(right))
        return;
    // The screen is created at its first permitted use, parented to the window, and kept in the
    // member pointer for later opens.
    if (!screen)
        screen = new Screen(this);
    showModal(*screen);
}

void TMainFrm::btn_czrzClick() { openOnFirstUse(QStringLiteral("权限设置"), czrzFrm_); }
void TMainFrm::btn_yytjClick() { openOnFirstUse(QStringLiteral("营业信息查询"), yytjFrm_); }
void TMainFrm::btn_yfyeClick() { openOnFirstUse(QStringLiteral("营业信息查询"), yfyeFrm_); }
void TMainFrm::Label7Click() { close(); }
void TMainFrm::Label1Click() { QDesktopServices::openUrl(QUrl(kWebSite)); }

void TMainFrm::Label3Click()
{
    if (screens().aboutFrm)
        showModal(*screens().aboutFrm);
}

void TMainFrm::edt_khKeyPress()
{
    buildContents();
    // The card number is trimmed first, so a field holding only blanks does nothing.
    const QString cardNo = trimText(edt_kh->text());
    if (cardNo.isEmpty())
        return;
    // One lookup returns both the desk settings and, when no password is needed, the card.
    const FrontDesk::Lookup found = FrontDesk::lookUp(dm().db(), cardNo);
    const DeskSettings &settings = found.settings;
    // The desk password setting comes from this lookup and replaces the value read at login.
    DeskPasswordOn = settings.askPassword;
    std::optional<FrontDesk::Card> card;
    if (DeskPasswordOn) {
        // The card is read again once the password is typed, as it stands then.
        TinputFrm *prompt = screens().inputFrm;
        // A missing prompt or a cancelled one ends the swipe and leaves the card number in the
        // field.
        if (!prompt || showModal(*prompt) != QDialog::Accepted)
            return;
        card = FrontDesk::findCard(dm().db(), cardNo, prompt->password());
        if (!card) {
            Prompt::error(QStringLiteral("会员信息不存在！"));
            edt_kh->clear();
            edt_kh->setFocus();
            return;
        }
    } else {
        card = found.card;
        if (!card) {
            Prompt::error(QStringLiteral("会员不存在或密码不正确！"));
            edt_kh->clear();
            edt_kh->setFocus();
            return;
        }
    }
    showPreview(cardNo, *card);
    // The preview is shown before the status check, so an unusable card still displays its
    // details; only the status "正常" goes on to the deduction.
    if (card->zt != QStringLiteral("正常")) {
        Prompt::error(QStringLiteral("该会员卡无法使用！"));
        return;
    }
    if (Prompt::ask(QStringLiteral("确定要进行刷卡吗？")))
        DeductVisit(cardNo, settings.receipt);
}

void TMainFrm::showPreview(const QString &cardNo, const FrontDesk::Card &card)
{
    showLines({ QStringLiteral("会员卡号：") + cardNo, QStringLiteral("会员姓名：") + FrontDesk::maskName(card.xm),
        QStringLiteral("可用次数：") + QString::number(card.sycs), QStringLiteral("会卡状态：") + card.zt });
}

void TMainFrm::showLines(const QStringList &lines)
{
    buildContents();
    // Line by line when the memo holds as many: a swipe's preview and receipt share lines, and
    // setting the whole text anew lays out every line again. Through the document either way:
    // the edit's own setPlainText also resets its cursor and scroll bars.
    QTextDocument *memo = lst_xfxx->document();
    // A line holding a line or paragraph break would become more than one block, so the
    // block-by-block path would fall out of step with the list.
    const auto breaksLine = [](const QString &line) {
        return std::any_of(line.cbegin(), line.cend(),
            [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; });
    };
    // For example, a four-line preview followed by a four-line receipt is edited in place; an
    // empty memo has one block, so its first preview goes through setPlainText.
    if (memo->blockCount() != lines.size() || std::any_of(lines.cbegin(), lines.cend(), breaksLine)) {
        memo->setPlainText(lines.join(u'\n'));
        return;
    }
    QTextCursor cursor(memo);
    // The edit block groups the replacements into a single document change.
    cursor.beginEditBlock();
    QTextBlock block = memo->firstBlock();
    for (const QString &line : lines) {
        if (block.text() != line) {
            cursor.setPosition(block.position());
            // Block length counts the block separator, so length minus one selects only the text
            // and the block count stays the same.
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(line);
        }
        block = block.next();
    }
    cursor.endEditBlock();
}

bool TMainFrm::DeductVisit(const QString &cardNo, const ReceiptSettings &receipt)
{
    buildContents();
    // The visit time is read once, before the deduction, so a retried run uses the same time.
    const QDateTime visitTime = Clock::now();
    // The same card swiped again after a swipe whose outcome was lost is the same swipe.
    const FrontDesk::Deduction d = pending_.run(
        cardNo, [&](const QString &op) { return FrontDesk::deductVisit(dm().db(), cardNo, visitTime, op); });
    switch (d.outcome) {
    case FrontDesk::Outcome::NoCard:
        break;
    case FrontDesk::Outcome::NoVisits:
        Prompt::error(QStringLiteral("此卡可用次数为0，登记失败！"));
        edt_kh->clear();
        // Running out of visits clears the field, while an unusable card keeps its number shown.
        return false;
    case FrontDesk::Outcome::NotUsable:
        Prompt::error(QStringLiteral("该会员卡无法使用！"));
        return false;
    case FrontDesk::Outcome::Taken: {
        const QStringList lines { QStringLiteral("会员卡号：") + cardNo,
            QStringLiteral("会员称呼：") + FrontDesk::maskName(d.xm), QStringLiteral("登记时间：") + d.time,
            QStringLiteral("可用次数：") + QString::number(d.visitsLeft) };
        showLines(lines);
        edt_kh->clear();
        if (!d.notice.isEmpty())
            Prompt::warn(d.notice);
        // The visit is committed: the paper can only fail to come out, never undo it.
        printAfterSale({ QStringLiteral("会员消费小票"), lines }, QStringLiteral("消费已记录"), receipt);
        return true;
    }
    }
    edt_kh->clear();
    return true;
}
