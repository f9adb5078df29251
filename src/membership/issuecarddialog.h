#pragma once

#include "core/operation.h"
#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

// Issues a new member card: checks the entries, adds an unlisted car model and puts the
// first visits and money on the card.
class IssueCardDialog : public QDialog {
    Q_OBJECT
public:
    explicit IssueCardDialog(QWidget *parent = nullptr);

    QLineEdit *edt_hykh = nullptr;
    QLineEdit *edt_xm = nullptr;
    QLineEdit *edt_sj = nullptr;
    QComboBox *cob_cx = nullptr;
    QLineEdit *edt_cphm = nullptr;
    QLineEdit *edt_mm = nullptr;
    QLineEdit *edt_hdmm = nullptr;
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
    // Enter moves on to the next control in tab order.
    bool FormKeyPress(QWidget *control);

    QList<QWidget *> tabOrder_;
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
