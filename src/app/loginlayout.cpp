/*
 * Lays out a dialog from top to bottom as a banner picture, a grid form and a footer label, and
 * returns pointers to the controls it made so callers can name or bind them. All the widgets are
 * parented to the dialog, which owns them. The grid puts the captions in column 0 and the combo
 * and password edit in column 1, the only column that stretches. The two tool buttons sit in
 * columns 2 and 3, and each spans both rows.
 */
#include "app/loginlayout.h"

#include "ui/formlayout.h"

#include "ui/banner.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

LoginControls buildLoginLayout(QDialog *dialog)
{
    LoginControls c;
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeBanner(QStringLiteral(":/img/login_banner.png"), 385, 112, dialog));

    auto *form = new QGridLayout();
    form->setContentsMargins(24, 12, 16, 8);
    form->setHorizontalSpacing(8);
    auto *labName = new QLabel(QStringLiteral("用户名称："), dialog);
    c.userNameCombo = new QComboBox(dialog);
    c.userNameCombo->setObjectName(QStringLiteral("cob_yhm"));
    // The combo is not editable, so only a listed user name can be picked.
    c.userNameCombo->setEditable(false);
    labName->setBuddy(c.userNameCombo);
    auto *labPwd = new QLabel(QStringLiteral("用户密码："), dialog);
    c.passwordEdit = new QLineEdit(dialog);
    c.passwordEdit->setObjectName(QStringLiteral("edt_mm"));
    setPasswordMask(c.passwordEdit, u'*');
    labPwd->setBuddy(c.passwordEdit);
    // Both buttons share one shape: 58×58, a 24-pixel icon, and the caption under the icon.
    auto makeButton = [dialog](const char *name, const QString &caption, const QString &icon) {
        auto *b = new QToolButton(dialog);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(pictureIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(58, 58);
        return b;
    };
    c.signInButton = makeButton("btn_dl", QStringLiteral("登陆"), QStringLiteral(":/img/key.png"));
    c.exitButton = makeButton("btn_tc", QStringLiteral("退出"), QStringLiteral(":/img/exit.png"));
    form->addWidget(labName, 0, 0);
    form->addWidget(c.userNameCombo, 0, 1);
    form->addWidget(labPwd, 1, 0);
    form->addWidget(c.passwordEdit, 1, 1);
    // The row span of 2 makes each button as tall as the name and password rows together.
    form->addWidget(c.signInButton, 0, 2, 2, 1);
    form->addWidget(c.exitButton, 0, 3, 2, 1);
    form->setColumnStretch(1, 1);
    outer->addLayout(form, 1);

    c.footer = new QLabel(QStringLiteral("朔岚软件工作室 · 洗车会员计次系统"), dialog);
    c.footer->setAlignment(Qt::AlignCenter);
    c.footer->setStyleSheet(QStringLiteral("background:#dfe8f3;color:#35506e;padding:3px;"));
    outer->addWidget(c.footer);
    return c;
}
