#pragma once

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QToolButton;

// The controls of the login layout.
struct LoginControls {
    QComboBox *userNameCombo = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QToolButton *signInButton = nullptr;
    QToolButton *exitButton = nullptr;
    QLabel *footer = nullptr;
};

// Fills a 385-wide dialog with the login layout: banner, user name and password with their
// captions, the 登陆 and 退出 buttons beside them, and the footer strip. Nothing is bound.
LoginControls buildLoginLayout(QDialog *dialog);
