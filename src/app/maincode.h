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

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);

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
    void showLines(const QStringList &lines); // the memo lst_xfxx, one text a line
    void showPreview(const QString &cardNo, const FrontDesk::Card &card);

    // Shows or hides the entries the shipped layout hides, as the switch 显示全部功能 says.
    void ApplyFeatureSwitch();

    // Entry buttons.
    void sSpeedButton1Click();
    void btn_45Click();
    void btn_44Click();
    void btn_94Click();
    void btn_106Click();
    void btn_107Click();
    void btn_108Click();
    void btn_109Click();
    void btn_43Click();
    void btn_9Click(); // backup (mainbackup.cpp)
    void btn_154Click(); // restore (mainbackup.cpp)
    void sSpeedButton3Click();
    void sSpeedButton5Click();
    void btn_155Click();
    void btn_czrzClick(); // the trail, opened on first use
    void btn_yytjClick(); // the reports, opened on first use
    void btn_yfyeClick();
    // Handlers no control of the delivered layout is bound to.
    void btn_70Click();
    void sSpeedButton2Click();

    void btn_clrkClick(QAbstractButton *button);
    void Label1Click();
    void Label3Click();
    void Label7Click();
    void edt_khKeyPress();

    // The window's contents, made once the login dialog shown over the window has been painted,
    // or at once by the first call that needs them; until then these are null.
    void buildContents();
    QLineEdit *edt_kh = nullptr;
    QPlainTextEdit *lst_xfxx = nullptr;
    PageStack *pg_all = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();
    void stopWatchingLogin();
    void buildBanner(QWidget *parent);
    void buildCategories(QWidget *parent);
    QWidget *buildDesk();
    QFrame *buildPage(const char *name, const QString &picture);
    QToolButton *addEntry(
        QWidget *page, const char *name, const QString &caption, int x, int y, void (TMainFrm::*handler)());
    // An entry with its picture (":/img/<icon>.svg") above its caption.
    QToolButton *addIconEntry(QWidget *page, const char *name, const QString &caption, const QString &icon, int x,
        int y, void (TMainFrm::*handler)());
    // Asks for the permission and opens the screen modally when it is granted.
    void openGated(const QString &right, QDialog *screen);
    // The same for a screen made when it is first opened, not at start-up.
    template <typename Screen> void openOnFirstUse(const QString &right, Screen *&screen);

    QWidget *pal_banner_ = nullptr;
    QLabel *img_left = nullptr;
    QLabel *img_mid = nullptr;
    QLabel *img_right = nullptr;
    QFrame *pal_bar = nullptr;
    QWidget *pal_xcrk = nullptr;
    QLabel *img_work_ = nullptr;
    QButtonGroup *categories_ = nullptr;
    QLabel *panelCaption_ = nullptr;
    QLabel *panelOperator_ = nullptr;
    QList<QToolButton *> hiddenEntries_;
    bool contentsMade_ = false;
    QWidget *loginWatched_ = nullptr;
    class TrailQuery *czrzFrm_ = nullptr;
    class BusinessStatsReport *yytjFrm_ = nullptr;
    class PrepaidBalanceReport *yfyeFrm_ = nullptr;
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
