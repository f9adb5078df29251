#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;

// The older login dialog: the login dialog's controls and a footer strip. It is created at
// start-up and never shown; nothing uses it, and its 登陆 button does nothing.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);

    QComboBox *userNameCombo = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QToolButton *signInButton = nullptr;
    QToolButton *exitButton = nullptr;
};
