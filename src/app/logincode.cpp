#include "app/logincode.h"

#include "ui/banner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

Tlogin_frm::Tlogin_frm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("login_frm"));
    setWindowTitle(QStringLiteral("用户登陆窗体"));
    setFixedSize(385, 233);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeBanner(QStringLiteral(":/img/login_banner.svg"), 385, 112, this));

    auto *form = new QGridLayout();
    form->setContentsMargins(24, 12, 16, 8);
    form->setHorizontalSpacing(8);
    auto *labName = new QLabel(QStringLiteral("用户名称："), this);
    cob_yhm = new QComboBox(this);
    cob_yhm->setObjectName(QStringLiteral("cob_yhm"));
    cob_yhm->setEditable(false);
    labName->setBuddy(cob_yhm);
    auto *labPwd = new QLabel(QStringLiteral("用户密码："), this);
    edt_mm = new QLineEdit(this);
    edt_mm->setObjectName(QStringLiteral("edt_mm"));
    edt_mm->setEchoMode(QLineEdit::Password);
    labPwd->setBuddy(edt_mm);
    auto makeButton = [this](const char *name, const QString &caption, const QString &icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(58, 58);
        return b;
    };
    // Neither button is bound: the dialog is never shown.
    btn_dl = makeButton("btn_dl", QStringLiteral("登陆"), QStringLiteral(":/img/key.svg"));
    btn_tc = makeButton("btn_tc", QStringLiteral("退出"), QStringLiteral(":/img/exit.svg"));
    form->addWidget(labName, 0, 0);
    form->addWidget(cob_yhm, 0, 1);
    form->addWidget(labPwd, 1, 0);
    form->addWidget(edt_mm, 1, 1);
    form->addWidget(btn_dl, 0, 2, 2, 1);
    form->addWidget(btn_tc, 0, 3, 2, 1);
    form->setColumnStretch(1, 1);
    outer->addLayout(form, 1);

    auto *footer = new QLabel(QStringLiteral("朔岚软件工作室 · 洗车会员计次系统"), this);
    footer->setObjectName(QStringLiteral("pal_footer"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(QStringLiteral("background:#dfe8f3;color:#35506e;padding:3px;"));
    outer->addWidget(footer);
}
