#pragma once

#include "core/operation.h"
#include <QMainWindow>

class ClickLabel;
class PageStack;
class QAbstractButton;
class QButtonGroup;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;
struct ReceiptSettings;

namespace FrontDesk {
struct Card;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // The logged-in operator, shown in status panel 1.
    void setOperatorName(const QString &name);
    QString operatorPanelText();

    // Whether the desk asks for the card password: the first xtcs row's usepsw, true without a row.
    bool ReadUsePsw();
    bool DeskPasswordOn = true;

    // Shows the page of that caption alone; the front desk comes back empty and focused.
    void ShowCategory(const QString &caption);
    // Keeps the banner pictures, the link panel and the page control fitted to the window.
    void ArrangeBanner();

    // Takes one visit off the card and writes the receipt, printed as the settings read at the
    // swipe say; false when no visit was left.
    bool DeductVisit(const QString &cardNo, const ReceiptSettings &receipt);
    // The four preview lines of a card found at the desk.
    void showLines(const QStringList &lines); // the receipt memo, one text a line
    void showPreview(const QString &cardNo, const FrontDesk::Card &card);

    // Shows or hides the entries the shipped layout hides, as the switch 显示全部功能 says.
    void ApplyFeatureSwitch();

    // Entry buttons, by the caption of the entry.
    void openCarModels(); // 车型资料
    void openParameters(); // 系统参数设置
    void openServiceItems(); // 服务项目设置
    void openBusinessQuery(); // 营业信息查询
    void openMembers(); // 会员档案
    void openIssueCard(); // 办理会员卡
    void openRecharge(); // 充值
    void openRedeemPoints(); // 积分兑换
    void openCardTypes(); // 会员卡类型
    void backUp(); // 备份数据 (mainbackup.cpp)
    void restore(); // 恢复数据 (mainbackup.cpp)
    void openOperators(); // 操作员管理
    void openClearData(); // 清除资料
    void closeSystem(); // 关闭系统
    void openTrail(); // 操作日志, made on first use
    void openBusinessStats(); // 营业统计, made on first use
    void openPrepaidBalance(); // 预付余额, made on first use
    // Entries the shipped layout lacks, shown with 显示全部功能.
    void openBusinessEntry(); // 营业录入 beside the desk
    void openSmsLog(); // 短信发送记录

    void switchCategory(QAbstractButton *button); // a category button on the left
    void openWebSite(); // 官方网站
    void openAbout(); // 关于我们
    void exitSystem(); // 退出系统
    void swipe(); // Enter in the card number

    // The window's contents, made once the login dialog shown over the window has been painted,
    // or at once by the first call that needs them; until then these are null.
    void buildContents();
    QLineEdit *cardNumberEdit = nullptr;
    QPlainTextEdit *receiptMemo = nullptr;
    PageStack *categoryPages = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openDatabase();
    void prepareForShow();
    void stopWatchingLogin();
    void buildBanner(QWidget *parent);
    void buildCategories(QWidget *parent);
    QWidget *buildDesk();
    QFrame *buildPage(const char *name, const QString &picture);
    QToolButton *addEntry(
        QWidget *page, const char *name, const QString &caption, int x, int y, void (MainWindow::*handler)());
    // An entry with its picture (":/img/<icon>.svg") above its caption.
    QToolButton *addIconEntry(QWidget *page, const char *name, const QString &caption, const QString &icon, int x,
        int y, void (MainWindow::*handler)());
    // Asks for the permission and opens the screen modally when it is granted.
    void openGated(const QString &right, QDialog *screen);
    // The same for a screen made when it is first opened, not at start-up.
    template <typename Screen> void openOnFirstUse(const QString &right, Screen *&screen);

    QWidget *banner_ = nullptr;
    QLabel *bannerLeft_ = nullptr;
    QLabel *bannerMiddle_ = nullptr;
    QLabel *bannerRight_ = nullptr;
    QFrame *linkPanel_ = nullptr;
    QWidget *workArea_ = nullptr;
    QLabel *workAreaTop_ = nullptr;
    QButtonGroup *categories_ = nullptr;
    QLabel *panelCaption_ = nullptr;
    QLabel *panelOperator_ = nullptr;
    QList<QToolButton *> hiddenEntries_;
    bool contentsMade_ = false;
    QWidget *loginWatched_ = nullptr;
    class TrailQuery *trailQuery_ = nullptr;
    class BusinessStatsReport *businessStatsReport_ = nullptr;
    class PrepaidBalanceReport *prepaidBalanceReport_ = nullptr;
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
