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

    QLineEdit *edt_hykh = nullptr;
    QComboBox *cob_klx = nullptr;
    QLineEdit *edt_xm = nullptr;
    QLineEdit *edt_sj = nullptr;
    QLineEdit *edt_jf = nullptr;
    QLineEdit *edt_dhjf = nullptr;
    QLineEdit *edt_lp = nullptr;
    QPushButton *btn_1 = nullptr; // 兑换
    QPushButton *btn_2 = nullptr; // 取消

    void FormShow();
    void btn_1Click();
    void btn_2Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edt_hykhKeyPress();
    void edt_hykhChange();
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
