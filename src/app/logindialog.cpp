/*
 * Builds the shared login layout on a fixed 385×233 dialog, keeps pointers to its four controls,
 * and gives the footer its object name.
 */
#include "app/logindialog.h"

#include "app/loginlayout.h"

#include <QLabel>

LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("login_frm"));
    setWindowTitle(QStringLiteral("用户登陆窗体"));
    setFixedSize(385, 233);

    const LoginControls c = buildLoginLayout(this);
    userNameCombo = c.userNameCombo;
    passwordEdit = c.passwordEdit;
    // Neither button is bound: the dialog is never shown.
    signInButton = c.signInButton;
    exitButton = c.exitButton;
    c.footer->setObjectName(QStringLiteral("pal_footer"));
}
