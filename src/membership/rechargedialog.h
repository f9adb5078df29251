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

    QLineEdit *edt_hykh = nullptr;
    QLineEdit *edt_xm = nullptr;
    QLineEdit *edt_sj = nullptr;
    QComboBox *cob_cx = nullptr;
    QLineEdit *edt_cphm = nullptr;
    QLineEdit *edt_czje = nullptr;
    QLineEdit *edt_kycs = nullptr;
    QPushButton *btn_1 = nullptr;
    QPushButton *btn_2 = nullptr;

    void btn_1Click();
    void btn_2Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // Enter looks the card up.
    bool edt_hykhKeyPress(QKeyEvent *event);
    void edt_hykhChange();
    // Only digits, Backspace and Enter reach the amount and visits edits; true discards the key.
    bool edt_czjeKeyPress(QKeyEvent *event);
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
