#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;

// The older login dialog: the login dialog's controls and a footer strip. It is created at
// start-up and never shown; nothing uses it, and its 登陆 button does nothing.
class Tlogin_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tlogin_frm(QWidget *parent = nullptr);

    QComboBox *cob_yhm = nullptr;
    QLineEdit *edt_mm = nullptr;
    QToolButton *btn_dl = nullptr;
    QToolButton *btn_tc = nullptr;
};
