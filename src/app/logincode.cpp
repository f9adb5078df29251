#include "app/logincode.h"

Tlogin_frm::Tlogin_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("login_frm"));
    setWindowTitle(QStringLiteral("用户登陆窗体"));
    resize(480, 320);
}
