/*
 * Builds the shared login layout on a fixed 385×233 dialog, keeps pointers to its four controls,
 * and names the footer.
 */
#include "app/logincode.h"

#include "app/loginlayout.h"

#include <QLabel>

Tlogin_frm::Tlogin_frm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("login_frm"));
    setWindowTitle(QStringLiteral("用户登陆窗体"));
    setFixedSize(385, 233);

    const LoginControls c = buildLoginLayout(this);
    cob_yhm = c.cob_yhm;
    edt_mm = c.edt_mm;
    // Neither button is bound: the dialog is never shown.
    btn_dl = c.btn_dl;
    btn_tc = c.btn_tc;
    c.footer->setObjectName(QStringLiteral("pal_footer"));
}
