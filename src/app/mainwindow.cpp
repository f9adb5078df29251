/*
 * Opens the database as soon as the window is constructed, but builds the window's contents
 * lazily: either once the login dialog shown over the window has been painted and the event loop
 * is about to wait, or earlier by the first call that needs them, guarded by contentsMade_. The
 * category buttons in the side bar select pages of the PageStack by matching caption text. Entries
 * on those pages ask for a permission and then open a dialog. On the desk page, Enter in the
 * card-number edit runs swipe, which looks the card up, may ask for its password, previews it,
 * checks it and asks for confirmation. DeductVisit then takes the visit through pending_, shows
 * the receipt lines and prints them.
 */
#include "app/mainwindow.h"
#include "queries/trailquery.h"
#include "queries/prepaidbalancereport.h"
#include "queries/businessstatsreport.h"

#include "app/aboutdialog.h"
#include "app/cardpassworddialog.h"
#include "app/clicklabel.h"
#include "app/signindialog.h"
#include "catalogue/carmodelsdialog.h"
#include "catalogue/smslogdialog.h"
#include "catalogue/serviceitemsdialog.h"
#include "catalogue/parametersdialog.h"
#include "core/backup.h"
#include "core/cardrules.h"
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
// Caption shared by the desk's tab and its category button. ShowCategory finds both by this text,
// so the two must stay equal, and it is the one caption for which ShowCategory also clears and
// focuses the card edit.
const QString kDesk = QStringLiteral("营业录入");
// Opened by the first link of the banner's link panel.
const QString kWebSite = QStringLiteral("https://carwash.example.com/");

// Every banner and work-area picture is requested at a fixed 1600x400 size. Its on-screen geometry
// is set afterwards by ArrangeBanner.
QLabel *picture(const QString &resource, QWidget *parent)
{
    return makePicture(resource, QSize(1600, 400), parent);
}

// A category page styled when it is first shown: its background picture and the style of its
// buttons cost start-up more than the rest of the window, and the desk is shown first.
class BackdropPage : public QFrame {
public:
    // The sheet is held until the page is first shown rather than applied here.
    explicit BackdropPage(const QString &sheet)
        : sheet_(sheet)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // Cleared once applied, so later shows do not set the same sheet again. A page built with
        // an empty sheet never gets one.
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

// The database is opened here, before any show, so the login and ReadUsePsw reached from
// prepareForShow find it open. The contents are not built here.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("朔岚洗车会员计次系统"));
    resize(1041, 770);
    openDatabase();
}

void MainWindow::buildContents()
{
    // The flag is set before anything is built. Calls reached again while building, such as the
    // ShowCategory at the end, therefore return at once instead of building a second copy.
    if (contentsMade_)
        return;
    contentsMade_ = true;
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    banner_ = new QWidget(central);
    banner_->setObjectName(QStringLiteral("pal_banner"));
    // 96 pixels tall, the same height ArrangeBanner gives the three banner pictures.
    banner_->setFixedHeight(96);
    buildBanner(banner_);
    layout->addWidget(banner_);

    auto *body = new QWidget(central);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto *categoryBar = new QFrame(body);
    categoryBar->setObjectName(QStringLiteral("pal_zjb"));
    categoryBar->setFixedWidth(154);
    buildCategories(categoryBar);
    bodyLayout->addWidget(categoryBar);

    workArea_ = new QFrame(body);
    workArea_->setObjectName(QStringLiteral("pal_xcrk"));
    workArea_->setStyleSheet(QStringLiteral("#pal_xcrk{background:#e8f1fa;}"));
    // The work area's children are placed by hand, not by a layout. This filter lets eventFilter
    // re-run ArrangeBanner whenever the layout resizes the work area.
    workArea_->installEventFilter(this);
    workAreaTop_ = picture(QStringLiteral(":/img/main_work_top.svg"), workArea_);
    workAreaTop_->setObjectName(QStringLiteral("img_work"));
    // Made after the banner pictures and workAreaTop_, so a non-null categoryPages means all the
    // widgets ArrangeBanner touches exist.
    categoryPages = new PageStack(workArea_);
    categoryPages->setObjectName(QStringLiteral("pg_all"));
    // The tab order here (basic, desk, query, member, maintenance) differs from the button order
    // in the side bar. This is harmless because pages and buttons are matched by caption, not by
    // index.
    auto *basic = buildPage("TabSheet4", QStringLiteral("main_page_basic.svg"));
    addEntry(basic, "sSpeedButton1", QStringLiteral("车型资料"), 60, 60, &MainWindow::openCarModels);
    addEntry(basic, "btn_45", QStringLiteral("系统参数设置"), 200, 60, &MainWindow::openParameters);
    // Entries collected in hiddenEntries_ are hidden at the end of the build and later shown or
    // hidden together by ApplyFeatureSwitch.
    hiddenEntries_ << addEntry(
        basic, "btn_44", QStringLiteral("服务项目设置"), 340, 60, &MainWindow::openServiceItems);
    categoryPages->addTab(basic, QStringLiteral("基础资料"));
    categoryPages->addTab(buildDesk(), kDesk);
    auto *query = buildPage("ts4", QStringLiteral("main_page_query.svg"));
    addEntry(query, "btn_94", QStringLiteral("营业信息查询"), 60, 60, &MainWindow::openBusinessQuery);
    addIconEntry(query, "btn_yytj", QStringLiteral("营业统计"), QStringLiteral("tb_chart"), 200, 60,
        &MainWindow::openBusinessStats);
    addIconEntry(query, "btn_yfye", QStringLiteral("预付余额"), QStringLiteral("tb_balance"), 340, 60,
        &MainWindow::openPrepaidBalance);
    categoryPages->addTab(query, QStringLiteral("营业查询"));
    auto *member = buildPage("ts5", QStringLiteral("main_page_member.svg"));
    addEntry(member, "btn_106", QStringLiteral("会员档案"), 60, 60, &MainWindow::openMembers);
    addEntry(member, "btn_107", QStringLiteral("办理会员卡"), 200, 60, &MainWindow::openIssueCard);
    addEntry(member, "btn_108", QStringLiteral("充值"), 340, 60, &MainWindow::openRecharge);
    hiddenEntries_ << addEntry(member, "btn_109", QStringLiteral("积分兑换"), 60, 150, &MainWindow::openRedeemPoints);
    hiddenEntries_ << addEntry(
        member, "sSpeedButton2", QStringLiteral("会员卡类型"), 200, 150, &MainWindow::openCardTypes);
    categoryPages->addTab(member, QStringLiteral("会员管理"));
    auto *maint = buildPage("ts10", QStringLiteral("main_page_maint.svg"));
    addEntry(maint, "btn_9", QStringLiteral("备份数据"), 60, 60, &MainWindow::backUp);
    addEntry(maint, "btn_154", QStringLiteral("恢复数据"), 200, 60, &MainWindow::restore);
    addEntry(maint, "sSpeedButton5", QStringLiteral("清除资料"), 340, 60, &MainWindow::openClearData);
    addEntry(maint, "sSpeedButton3", QStringLiteral("操作员管理"), 60, 150, &MainWindow::openOperators);
    addEntry(maint, "btn_155", QStringLiteral("关闭系统"), 200, 150, &MainWindow::closeSystem);
    // Not in the shipped layout: shown with the switch 显示全部功能, like the hidden entries.
    hiddenEntries_ << addIconEntry(maint, "btn_dxfsjl", QStringLiteral("短信发送记录"), QStringLiteral("tb_list"), 340,
        150, &MainWindow::openSmsLog);
    addIconEntry(
        maint, "btn_czrz", QStringLiteral("操作日志"), QStringLiteral("tb_list"), 60, 240, &MainWindow::openTrail);
    categoryPages->addTab(maint, QStringLiteral("系统维护"));
    bodyLayout->addWidget(workArea_, 1);
    layout->addWidget(body, 1);
    setCentralWidget(central);

    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("sta"));
    // Two fixed-width panels: the caption and the operator's name. operatorPanelText returns them
    // joined.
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

    // Hidden before the window fills in. Whether they appear is decided afterwards by
    // ApplyFeatureSwitch from the settings.
    for (QToolButton *entry : std::as_const(hiddenEntries_))
        entry->hide();
    // Added to a window on screen, they would show only at the loop's next turn.
    central->show();
    bar->show();
    // Selects the desk page, checks its button, and clears and focuses the card edit. Its own
    // buildContents call returns at once because the flag is already set.
    ShowCategory(kDesk);
    // Run now because the window may already have its final size, in which case no resize event
    // would come to place the banner.
    ArrangeBanner();
}

void MainWindow::buildBanner(QWidget *parent)
{
    // Three pictures that ArrangeBanner places side by side: the left one 747 wide, the right one
    // 269 wide against the right edge, and the middle one filling the gap between them.
    bannerLeft_ = picture(QStringLiteral(":/img/main_banner_left.svg"), parent);
    bannerLeft_->setObjectName(QStringLiteral("img_left"));
    bannerMiddle_ = picture(QStringLiteral(":/img/main_banner_mid.svg"), parent);
    bannerMiddle_->setObjectName(QStringLiteral("img_mid"));
    bannerRight_ = picture(QStringLiteral(":/img/main_banner_right.svg"), parent);
    bannerRight_->setObjectName(QStringLiteral("img_right"));

    // A fixed 288x44 panel that ArrangeBanner pins to the banner's right edge and raises above the
    // pictures.
    linkPanel_ = new QFrame(parent);
    linkPanel_->setObjectName(QStringLiteral("pal_bar"));
    linkPanel_->setGeometry(0, 0, 288, 44);
    linkPanel_->setStyleSheet(QStringLiteral("#pal_bar{background:#ffffff;border-bottom-left-radius:6px;}"
                                             "QLabel{font-weight:bold;color:#1d4f80;}"));
    auto *col = new QVBoxLayout(linkPanel_);
    col->setContentsMargins(10, 3, 10, 3);
    col->setSpacing(1);
    auto *links = new QHBoxLayout();
    links->setSpacing(6);
    // Each label keeps the member-function pointer it was given and calls it on this window when
    // clicked. Its signal goes through connectHandler, like every other signal in this window.
    auto addLink = [&](const char *name, const QString &text, void (MainWindow::*handler)()) {
        auto *l = new ClickLabel(text, linkPanel_);
        l->setObjectName(QString::fromLatin1(name));
        connectHandler(l, &ClickLabel::clicked, this, [this, handler] { (this->*handler)(); });
        links->addWidget(l);
    };
    auto addBar = [&] { links->addWidget(new QLabel(QStringLiteral("|"), linkPanel_)); };
    addLink("Label1", QStringLiteral("官方网站"), &MainWindow::openWebSite);
    addBar();
    addLink("Label3", QStringLiteral("关于我们"), &MainWindow::openAbout);
    addBar();
    addLink("Label7", QStringLiteral("退出系统"), &MainWindow::exitSystem);
    links->addStretch(1);
    col->addLayout(links);
    auto *line = new QFrame(linkPanel_);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#c9d8e8;"));
    col->addWidget(line);
    auto *credit = new QLabel(QStringLiteral("朔岚软件工作室 · 用心服务每一家洗车店"), linkPanel_);
    credit->setStyleSheet(QStringLiteral("font-weight:normal;color:#6a7f95;font-size:11px;"));
    col->addWidget(credit);
}

void MainWindow::buildCategories(QWidget *parent)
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
    categories_->setExclusive(true);
    // These captions must equal the tab texts given to addTab for ShowCategory to match a button
    // to a page. The order here is only the order of the buttons in the bar.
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
    // A click switches to the page whose tab carries the clicked button's caption.
    connectHandler(categories_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *b) { switchCategory(b); });
    // Checking a button another way (a screen reader's action) switches the page as a click does.
    connectHandler(categories_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *b, bool checked) {
        // Unchecking the previous button (checked false) is ignored. When ShowCategory checks a
        // button itself, it has already set the page, so the texts are equal and it is not entered
        // again.
        if (checked && categoryPages->tabText(categoryPages->currentIndex()) != b->text())
            switchCategory(b);
    });
    col->addStretch(1);
    // A 139x139 logo under the stretch, so it sits at the bottom of the bar.
    auto *logo = makeBanner(QStringLiteral(":/img/main_side_logo.svg"), 139, 139, parent);
    col->addWidget(logo);
}

QFrame *MainWindow::buildPage(const char *name, const QString &picture)
{
    // For example, the name "ts4" with "main_page_query.svg" gives the sheet
    // "#ts4{border-image:url(:/img/main_page_query.svg) ...}". The selector matches only because
    // the page's object name is set to the same name just below.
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

// Placed at an absolute position with a fixed 108x52 size, since pages use no layout. The handler
// pointer is captured and called on this window at each click.
QToolButton *MainWindow::addEntry(
    QWidget *page, const char *name, const QString &caption, int x, int y, void (MainWindow::*handler)())
{
    auto *b = new QToolButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    b->setGeometry(x, y, 108, 52);
    b->setCursor(Qt::PointingHandCursor);
    connectHandler(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
}

// Builds on addEntry, then enlarges the button to 124x62 so the icon fits above the caption. For
// example, the icon "tb_chart" loads ":/img/tb_chart.svg".
QToolButton *MainWindow::addIconEntry(QWidget *page, const char *name, const QString &caption, const QString &icon,
    int x, int y, void (MainWindow::*handler)())
{
    QToolButton *b = addEntry(page, name, caption, x, y, handler);
    b->setIcon(QIcon(QStringLiteral(":/img/") + icon + QStringLiteral(".svg")));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setGeometry(x, y, 124, 62);
    return b;
}

QWidget *MainWindow::buildDesk()
{
    // Made without a parent; it gets one when addTab puts it into the page stack. The left column
    // holds the card strip and the receipt memo, and the right side is a fixed 240-wide panel.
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
    // The only input of the desk. ShowCategory clears and focuses it, swipe reads it, and
    // DeductVisit clears it after most outcomes.
    cardNumberEdit = new QLineEdit(strip);
    cardNumberEdit->setObjectName(QStringLiteral("edt_kh"));
    cardNumberEdit->setFrame(false);
    cardNumberEdit->setStyleSheet(QStringLiteral("font-size:28px;color:#10243a;background:#ffffff;"));
    label->setBuddy(cardNumberEdit);
    stripRow->addWidget(label);
    stripRow->addWidget(cardNumberEdit, 1);
    left->addWidget(strip);
    auto *underline = new QFrame(page);
    underline->setFixedHeight(2);
    underline->setStyleSheet(QStringLiteral("background:#9fb9d4;"));
    left->addWidget(underline);
    receiptMemo = new QPlainTextEdit(page);
    receiptMemo->setObjectName(QStringLiteral("lst_xfxx"));
    receiptMemo->setAccessibleName(QStringLiteral("消费信息："));
    receiptMemo->setReadOnly(true);
    // Lines are replaced in place at every swipe; an undo history would only grow.
    receiptMemo->setUndoRedoEnabled(false);
    // Taking no focus keeps the keyboard in the card edit while the memo is updated.
    receiptMemo->setFocusPolicy(Qt::NoFocus);
    receiptMemo->setFrameShape(QFrame::NoFrame);
    receiptMemo->setStyleSheet(
        QStringLiteral("QPlainTextEdit{color:#000080;font-size:16px;background:#ffffff;padding:12px;}"));
    left->addSpacing(12);
    left->addWidget(receiptMemo, 1);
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
    // The version is joined to the literal at compile time from the CARWASH_VERSION macro.
    for (const QString &text : { QStringLiteral("朔岚软件工作室 出品"), QStringLiteral("洗车会员计次系统 V" CARWASH_VERSION),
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
    connectHandler(orders, &QToolButton::clicked, this, [this] { openBusinessEntry(); });
    sideCol->addWidget(orders, 0, Qt::AlignHCenter);
    // Collected with the page entries, so the same switch shows or hides it.
    hiddenEntries_ << orders;
    sideCol->addStretch(1);
    row->addWidget(side);

    // Enter in the card edit runs the whole swipe.
    connectHandler(cardNumberEdit, &QLineEdit::returnPressed, this, [this] { swipe(); });
    return page;
}

void MainWindow::openDatabase()
{
    // Copies that a backup or restore killed half-way left behind hold member data: gone at start.
    guarded([] { Backup::removeLeftovers(QDir::current().filePath(QStringLiteral("Database"))); });
    // A failure is reported but construction carries on. Later database calls depend on what dm()
    // does with a closed connection.
    if (!dm().open(QDir::current().filePath(QStringLiteral("Database/data.mdb"))))
        Prompt::error(QStringLiteral("数据连接发生异常，请与开发商连系！"));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The login goes over the window once it is on screen, from the running event loop.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(
            this, [this] { prepareForShow(); }, Qt::QueuedConnection);
}

void MainWindow::prepareForShow()
{
    // Contents from an earlier show go back to the empty desk; contents made later start there.
    if (contentsMade_) {
        ShowCategory(kDesk);
        receiptMemo->clear();
    }
    // The login must follow whatever the database says, so a failure here is reported and passed.
    guarded([this] { DeskPasswordOn = ReadUsePsw(); });
    // With no sign-in dialog there is no login at all, and the window goes straight to the feature
    // switch.
    if (SignInDialog *login = screens().signInDialog) {
        // The operator waits for the login alone: the window fills in behind it once it is painted.
        if (!contentsMade_) {
            loginWatched_ = login;
            // The filter waits for the login's first paint, which triggers building the contents
            // in eventFilter.
            login->installEventFilter(this);
        }
        showModal(*login);
        // Called again here in case the login closed before it was ever painted. Otherwise the
        // filter would stay installed on it.
        stopWatchingLogin();
        // Left at the login: the program ends, and the window behind it need not be filled in.
        if (quitRequested())
            return;
        // The operator panel changes only on a successful login. A login that closed without one
        // leaves the name unchanged.
        if (login->LoggedIn)
            setOperatorName(dm().operatorName());
    }
    // ApplyFeatureSwitch builds the contents if nothing earlier did, so they exist from this point
    // on.
    guarded([this] { ApplyFeatureSwitch(); });
}

void MainWindow::stopWatchingLogin()
{
    // Calling it a second time does nothing more, since the pointer is already null.
    if (loginWatched_)
        loginWatched_->removeEventFilter(this);
    loginWatched_ = nullptr;
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ArrangeBanner();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The work area gets its size from the layout after the window's own resize.
    if (watched == workArea_ && event->type() == QEvent::Resize)
        ArrangeBanner();
    // Made when the login's loop next turns to wait for the operator, after its first picture is
    // out and whatever came with it is handled.
    if (watched == loginWatched_ && event->type() == QEvent::Paint) {
        stopWatchingLogin();
        // The single-shot connection fires once, the first time the dispatcher is about to wait,
        // and is then dropped.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                if (!quitRequested()) // a program that ends at its login leaves the window empty
                    buildContents();
            },
            Qt::SingleShotConnection);
    }
    // Nothing is consumed: each event still reaches its widget.
    return QMainWindow::eventFilter(watched, event);
}

// Example with the starting width of 1041: the left picture spans 0 to 747, the middle one gets
// 1041-747-269=25 pixels, the right one starts at 772, and the link panel moves to x 753. Below
// 1016 pixels the middle width stays 0 and the right picture overlaps the left one.
void MainWindow::ArrangeBanner()
{
    // Resizes arrive before the contents exist, while the widgets placed here are still null.
    if (!categoryPages)
        return;
    const int w = width();
    bannerLeft_->setGeometry(0, 0, 747, 96);
    bannerMiddle_->setGeometry(747, 0, qMax(0, w - 747 - 269), 96);
    bannerRight_->setGeometry(w - 269, 0, 269, 96);
    linkPanel_->move(w - linkPanel_->width(), linkPanel_->y());
    linkPanel_->raise();
    workAreaTop_->setGeometry(0, 0, workArea_->width(), 62);
    // The pages sit 18 pixels in from the left and 62 pixels down, below the work-area picture
    // strip. Sizes are clamped at 0 for a very small work area.
    categoryPages->setGeometry(18, 62, qMax(0, workArea_->width() - 18), qMax(0, workArea_->height() - 62));
}

void MainWindow::ShowCategory(const QString &caption)
{
    // Building first lets callers use ShowCategory before the contents exist.
    buildContents();
    // A caption that matches no tab changes neither the page nor the buttons.
    for (int i = 0; i < categoryPages->count(); ++i)
        if (categoryPages->tabText(i) == caption)
            categoryPages->setCurrentIndex(i);
    for (QAbstractButton *b : categories_->buttons())
        if (b->text() == caption)
            b->setChecked(true);
    if (caption == kDesk) {
        cardNumberEdit->clear();
        cardNumberEdit->setFocus();
    }
}

void MainWindow::switchCategory(QAbstractButton *button) { ShowCategory(button->text()); }

// Read at each call; swipe later overwrites DeskPasswordOn with what the lookup returns.
bool MainWindow::ReadUsePsw() { return FrontDesk::deskPasswordOn(dm().db()); }

void MainWindow::setOperatorName(const QString &name)
{
    buildContents();
    panelOperator_->setText(name);
}

QString MainWindow::operatorPanelText()
{
    buildContents();
    // For example, the caption "操作员：" followed by the operator's name.
    return panelCaption_->text() + panelOperator_->text();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Any close, including closeSystem and exitSystem, which both call close(), ends the whole
    // program with code 0.
    event->accept();
    quitProgram(0);
}

void MainWindow::openGated(const QString &right, QDialog *screen)
{
    // The permission is asked first. A granted permission with no such screen does nothing
    // further.
    if (!requireRight(right))
        return;
    if (screen)
        showModal(*screen);
}

void MainWindow::openCarModels() { openGated(QStringLiteral("车型资料"), screens().carModelsDialog); }
void MainWindow::openParameters()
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

void MainWindow::ApplyFeatureSwitch()
{
    buildContents();
    // Both the page entries and the member browser follow the same switch.
    const bool on = Settings::showAllFeatures();
    for (QToolButton *entry : std::as_const(hiddenEntries_))
        entry->setVisible(on);
    if (MemberBrowser *browser = screens().memberBrowser)
        browser->setAllFeaturesShown(on);
}
void MainWindow::openServiceItems() { openGated(QStringLiteral("服务项目设置"), screens().serviceItemsDialog); }
void MainWindow::openBusinessQuery() { openGated(QStringLiteral("营业信息查询"), screens().businessQuery); }
void MainWindow::openMembers() { openGated(QStringLiteral("会员档案"), screens().memberBrowser); }
void MainWindow::openIssueCard() { openGated(QStringLiteral("办理会员卡"), screens().issueCardDialog); }
void MainWindow::openRecharge() { openGated(QStringLiteral("充值"), screens().rechargeDialog); }
void MainWindow::openRedeemPoints() { openGated(QStringLiteral("积分兑换"), screens().redeemPointsDialog); }
void MainWindow::openCardTypes() { openGated(QStringLiteral("会员卡类型"), screens().cardTypesDialog); }
void MainWindow::openClearData()
{
    openGated(QStringLiteral("清除资料"), screens().clearDataDialog);
    // Clearing the parameters turns the switch off.
    guarded([this] { ApplyFeatureSwitch(); });
}
void MainWindow::openBusinessEntry() { openGated(QStringLiteral("营业录入"), screens().businessEntryDialog); }

void MainWindow::openOperators()
{
    // No permission is named after this screen; each of its own actions asks for one.
    if (screens().operatorsDialog)
        showModal(*screens().operatorsDialog);
}

void MainWindow::openSmsLog()
{
    if (screens().smsLogDialog)
        showModal(*screens().smsLogDialog);
}

void MainWindow::closeSystem() { close(); }

template <typename Screen> void MainWindow::openOnFirstUse(const QString &right, Screen *&screen)
{
    if (!requireRight(right))
        return;
    // Made with this window as parent at the first granted opening and kept for later openings. A
    // refused permission creates nothing.
    if (!screen)
        screen = new Screen(this);
    showModal(*screen);
}

// The trail asks for the "权限设置" permission, while both reports share "营业信息查询".
void MainWindow::openTrail() { openOnFirstUse(QStringLiteral("权限设置"), trailQuery_); }
void MainWindow::openBusinessStats() { openOnFirstUse(QStringLiteral("营业信息查询"), businessStatsReport_); }
void MainWindow::openPrepaidBalance() { openOnFirstUse(QStringLiteral("营业信息查询"), prepaidBalanceReport_); }
void MainWindow::exitSystem() { close(); }
void MainWindow::openWebSite() { QDesktopServices::openUrl(QUrl(kWebSite)); }

void MainWindow::openAbout()
{
    if (screens().aboutDialog)
        showModal(*screens().aboutDialog);
}

void MainWindow::swipe()
{
    buildContents();
    const QString cardNo = trimText(cardNumberEdit->text());
    // A blank or whitespace-only number is ignored and the edit keeps what was typed.
    if (cardNo.isEmpty())
        return;
    const FrontDesk::Lookup found = FrontDesk::lookUp(dm().db(), cardNo);
    const DeskSettings &settings = found.settings;
    // Refreshed from the settings returned by the lookup at each swipe, so changing the parameters
    // takes effect at the next card.
    DeskPasswordOn = settings.askPassword;
    std::optional<FrontDesk::Card> card;
    if (DeskPasswordOn) {
        // The card is read again once the password is typed, as it stands then.
        CardPasswordDialog *prompt = screens().cardPasswordDialog;
        // A missing or cancelled password dialog ends the swipe quietly and leaves the number in
        // the edit.
        if (!prompt || showModal(*prompt) != QDialog::Accepted)
            return;
        card = FrontDesk::findCard(dm().db(), cardNo, prompt->password());
        if (!card) {
            Prompt::error(QStringLiteral("会员信息不存在！"));
            cardNumberEdit->clear();
            cardNumberEdit->setFocus();
            return;
        }
    } else {
        card = found.card;
        if (!card) {
            Prompt::error(QStringLiteral("会员不存在或密码不正确！"));
            cardNumberEdit->clear();
            cardNumberEdit->setFocus();
            return;
        }
    }
    // The preview is shown before the status and expiry checks, so the operator sees the card's
    // state behind a refusal.
    showPreview(cardNo, *card);
    // Any status other than exactly "正常" refuses the card, and the preview stays in the memo.
    if (card->zt != QStringLiteral("正常")) {
        Prompt::error(QStringLiteral("该会员卡无法使用！"));
        return;
    }
    // Told before the question; the swipe itself checks again under the card's lock.
    if (const QString expired = CardRules::expiredRefusal(card->yxq, Clock::now().date()); !expired.isEmpty()) {
        Prompt::error(expired);
        return;
    }
    if (Prompt::ask(QStringLiteral("确定要进行刷卡吗？")))
        DeductVisit(cardNo, settings.receipt);
}

void MainWindow::showPreview(const QString &cardNo, const FrontDesk::Card &card)
{
    // Four lines, or five when the card has a validity date. A preview with and without a date
    // therefore differs in line count.
    QStringList lines { QStringLiteral("会员卡号：") + cardNo, QStringLiteral("会员姓名：") + FrontDesk::maskName(card.xm),
        QStringLiteral("可用次数：") + QString::number(card.sycs), QStringLiteral("会卡状态：") + card.zt };
    if (!card.yxq.isEmpty())
        lines << QStringLiteral("有效期至：") + card.yxq;
    showLines(lines);
}

// Rewrites the memo with these lines, replacing only the lines that changed when the line count
// matches, and resetting the whole text otherwise.
void MainWindow::showLines(const QStringList &lines)
{
    buildContents();
    // Line by line when the memo holds as many: a swipe's preview and receipt share lines, and
    // setting the whole text anew lays out every line again. Through the document either way:
    // the edit's own setPlainText also resets its cursor and scroll bars.
    QTextDocument *memo = receiptMemo->document();
    const auto breaksLine = [](const QString &line) {
        return std::any_of(line.cbegin(), line.cend(),
            [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; });
    };
    // Example: a five-line preview followed by a four-line receipt resets the whole text. A
    // four-line preview followed by a four-line receipt keeps the unchanged card-number line and
    // rewrites the rest. A line holding a line break would split into extra blocks, so it also
    // resets the text.
    if (memo->blockCount() != lines.size() || std::any_of(lines.cbegin(), lines.cend(), breaksLine)) {
        memo->setPlainText(lines.join(u'\n'));
        return;
    }
    QTextCursor cursor(memo);
    // The replacements are grouped into one edit block, so the document reports a single change.
    cursor.beginEditBlock();
    QTextBlock block = memo->firstBlock();
    for (const QString &line : lines) {
        if (block.text() != line) {
            cursor.setPosition(block.position());
            // A block's length counts its trailing separator, so stopping one short selects only
            // the text and leaves the line break in place.
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(line);
        }
        block = block.next();
    }
    cursor.endEditBlock();
}

bool MainWindow::DeductVisit(const QString &cardNo, const ReceiptSettings &receipt)
{
    buildContents();
    // The time is read once, before pending_ runs the deduction, and is passed into it.
    const QDateTime visitTime = Clock::now();
    // The same card swiped again after a swipe whose outcome was lost is the same swipe.
    const FrontDesk::Deduction d = pending_.run(
        cardNo, [&](const QString &op) { return FrontDesk::deductVisit(dm().db(), cardNo, visitTime, op); });
    switch (d.outcome) {
    case FrontDesk::Outcome::NoCard:
        break;
    // A card with no visits left clears the edit. A card that cannot be used keeps its number
    // there.
    case FrontDesk::Outcome::NoVisits:
        Prompt::error(QStringLiteral("此卡可用次数为0，登记失败！"));
        cardNumberEdit->clear();
        return false;
    case FrontDesk::Outcome::NotUsable:
        Prompt::error(QStringLiteral("该会员卡无法使用！"));
        return false;
    case FrontDesk::Outcome::Taken: {
        const QStringList lines { QStringLiteral("会员卡号：") + cardNo,
            QStringLiteral("会员称呼：") + FrontDesk::maskName(d.xm), QStringLiteral("登记时间：") + d.time,
            QStringLiteral("可用次数：") + QString::number(d.visitsLeft) };
        showLines(lines);
        cardNumberEdit->clear();
        if (!d.notice.isEmpty())
            Prompt::warn(d.notice);
        // The visit is committed: the paper can only fail to come out, never undo it.
        printAfterSale({ QStringLiteral("会员消费小票"), lines }, QStringLiteral("消费已记录"), receipt);
        return true;
    }
    }
    cardNumberEdit->clear();
    return true;
}
