#pragma once

#include "core/operation.h"
#include "ui/cardpicker.h"

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QToolButton;

// Settles the business entry screen's current order against a member card, or for a walk-in by a
// payment method without one. Also takes the card picked in the member browser.
class CheckoutDialog : public QDialog, public CardPicker {
    Q_OBJECT
public:
    explicit CheckoutDialog(QWidget *parent = nullptr);

    // The order settled here; the business entry screen sets it with the total before showing.
    QString orderNumber;

    QLineEdit *cardNumberEdit = nullptr;
    QLineEdit *mobileEdit = nullptr;
    QLineEdit *cardTypeEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *balanceEdit = nullptr;
    QLineEdit *expiryEdit = nullptr; // 有效期至, empty for a card without expiry
    QLineEdit *discountEdit = nullptr;
    QLineEdit *totalEdit = nullptr;
    QLineEdit *discountedTotalEdit = nullptr;
    QComboBox *paymentMethodCombo = nullptr; // 收款方式, for a walk-in
    QToolButton *findMemberButton = nullptr; // 查找会员
    QPushButton *settleButton = nullptr; // 结帐
    QPushButton *walkInButton = nullptr; // 散客结帐
    QPushButton *cancelButton = nullptr; // 取消

    void prepareForShow();
    void findMember();
    void settle();
    void settleWalkIn();
    void cancel();

    void cardRefused() override;
    void cardPicked(const QVariantMap &card) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Found { ByCard, ByMobile, Picked };
    void fill(const QVariantMap &card, Found how);
    void clearMember();
    void lookUpByCard();
    void lookUpByMobile();
    void forgetLookedUpMember();
    void pickMember();
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
