#pragma once

#include <QDialog>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

// The system parameters: the single xtcs row, edited on a copy that only "保存参数" writes.
class ParametersDialog : public QDialog {
    Q_OBJECT
public:
    explicit ParametersDialog(QWidget *parent = nullptr);

    QToolButton *saveButton = nullptr; // 保存参数
    QToolButton *closeButton = nullptr; // 关闭
    QLineEdit *pointsRateEdit = nullptr;
    QCheckBox *cardPasswordCheck = nullptr;
    QCheckBox *showAllCheck = nullptr; // 显示全部功能: the entries the shipped layout hides
    QLineEdit *smsAccountEdit = nullptr;
    QLineEdit *smsPasswordEdit = nullptr;

    // 小票打印: receipts on paper after each swipe and checkout.
    QGroupBox *receiptGroup = nullptr;
    QCheckBox *printReceiptCheck = nullptr; // 打印小票
    QComboBox *printerCombo = nullptr; // 打印机: the system's default first, then the printers there are
    QComboBox *paperWidthCombo = nullptr; // 纸宽: 58 or 80 millimetres

    // 收款方式: the shop's list, each change written at once; 金额取整 is saved with the rest.
    QGroupBox *tillGroup = nullptr;
    QListWidget *methodList = nullptr; // lst_skfs
    QLineEdit *methodNameEdit = nullptr; // 名称
    QPushButton *addMethodButton = nullptr; // 增加
    QPushButton *renameMethodButton = nullptr; // 改名
    QPushButton *removeMethodButton = nullptr; // 删除
    QComboBox *roundingCombo = nullptr; // 金额取整

    // Present but hidden outside the window: the sending switches and the message templates.
    QCheckBox *rechargeSmsCheck = nullptr;
    QCheckBox *consumeSmsCheck = nullptr;
    QCheckBox *redeemSmsCheck = nullptr;
    QGroupBox *rechargeTemplateGroup = nullptr;
    QGroupBox *consumeTemplateGroup = nullptr;
    QGroupBox *redeemTemplateGroup = nullptr;
    QPlainTextEdit *rechargeTemplateEdit = nullptr;
    QPlainTextEdit *consumeTemplateEdit = nullptr;
    QPlainTextEdit *redeemTemplateEdit = nullptr;

    // 会员提醒: the expiry reminder some days before (0: none) and the birthday greeting.
    QSpinBox *expiryDaysSpin = nullptr;
    QCheckBox *birthdaySmsCheck = nullptr;
    QGroupBox *expiryTemplateGroup = nullptr;
    QGroupBox *birthdayTemplateGroup = nullptr;
    QPlainTextEdit *expiryTemplateEdit = nullptr;
    QPlainTextEdit *birthdayTemplateEdit = nullptr;

    // Whether the last showing saved the parameters (the main window then applies the switch).
    bool saved() const { return saved_; }

    void prepareForShow();
    void finishOnClose();
    void save();
    void addMethod();
    void renameMethod();
    void removeMethod();

    // Placeholder buttons: each appends its placeholder at the end of its template.
    void insertRechargeCardNumber();
    void insertRechargeDate();
    void insertRechargeAmount();
    void insertRechargeBalance();
    void insertConsumeCardNumber();
    void insertConsumeDate();
    void insertConsumeAmount();
    void insertConsumeBalance();
    void insertConsumePoints();
    void insertConsumePointsBalance();
    void insertRedeemCardNumber();
    void insertRedeemDate();
    void insertRedeemGift();
    void insertRedeemPoints();
    void insertRedeemPointsBalance();
    void insertExpiryCardNumber();
    void insertExpiryName();
    void insertExpiryDate();
    void insertBirthdayCardNumber();
    void insertBirthdayName();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load();
    QGroupBox *makeReceiptGroup();
    QGroupBox *makeTillGroup();
    void loadMethods(const QVariant &current);
    // The method picked in the list; nothing, after telling so, when none is.
    QListWidgetItem *chosenMethod();
    QWidget *makeRemindersPanel();
    void fillPrinters(const QString &chosen);
    QGroupBox *makeTemplateGroup(const char *name, const QString &title, QPlainTextEdit *&memo,
        const QList<std::pair<const char *, QString>> &buttons);

    bool saved_ = false;
    QVariant rowId_; // the row being edited; invalid while the table has none
    QString storedPassword_; // dxmm as stored (sealed)
    QString shownPassword_; // its clear text as put into the box
};
