#pragma once

#include "core/operation.h"
#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

// Tops up an existing member card with visits and money.
class RechargeDialog : public QDialog {
    Q_OBJECT
public:
    explicit RechargeDialog(QWidget *parent = nullptr);

    QLineEdit *cardNumberEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *mobileEdit = nullptr;
    QComboBox *carModelCombo = nullptr;
    QLineEdit *plateEdit = nullptr;
    QLineEdit *amountEdit = nullptr;
    QLineEdit *visitsEdit = nullptr;
    QComboBox *paymentMethodCombo = nullptr; // 收款方式
    QPushButton *rechargeButton = nullptr;
    QPushButton *cancelButton = nullptr;

    void recharge();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareForShow();
    // Enter looks the card up.
    bool lookUpOnEnter(QKeyEvent *event);
    void clearHolder();
    // Only digits, Backspace and Enter reach the amount and visits edits; true discards the key.
    bool refuseNonDigitKey(QKeyEvent *event);
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
