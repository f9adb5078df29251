#pragma once

#include "core/operation.h"
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// Points redemption: a member's points exchanged for a gift.
class RedeemPointsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RedeemPointsDialog(QWidget *parent = nullptr);

    QLineEdit *cardNumberEdit = nullptr;
    QComboBox *cardTypeCombo = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *mobileEdit = nullptr;
    QLineEdit *pointsEdit = nullptr;
    QLineEdit *redeemedPointsEdit = nullptr;
    QLineEdit *giftEdit = nullptr;
    QPushButton *redeemButton = nullptr; // 兑换
    QPushButton *cancelButton = nullptr; // 取消

    void prepareForShow();
    void redeem();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lookUpByCard();
    void clearCard();
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
