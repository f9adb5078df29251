/*
 * Builds the fixed-size card-password prompt: a bold label whose buddy is a masked line edit.
 * Enter in the edit accepts the dialog, after which password() returns the typed text. Each show
 * the program itself triggers clears the edit and focuses it.
 */
#include "app/cardpassworddialog.h"

#include "ui/formlayout.h"
#include "ui/handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

CardPasswordDialog::CardPasswordDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("inputFrm"));
    setWindowTitle(QStringLiteral("请输入密码"));
    setFixedSize(329, 131);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 20, 28, 24);
    col->setSpacing(10);
    auto *label = new QLabel(QStringLiteral("请输入密码："), this);
    label->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("edt_mm"));
    setPasswordMask(passwordEdit, u'*');
    passwordEdit->setMinimumHeight(30);
    label->setBuddy(passwordEdit);
    col->addWidget(label);
    col->addWidget(passwordEdit);
    col->addStretch(1);

    connectHandler(passwordEdit, &QLineEdit::returnPressed, this, [this] { acceptPassword(); });
}

void CardPasswordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system rather than a call to show, so only a
    // fresh opening wipes what was typed.
    if (!event->spontaneous())
        prepareForShow();
}

void CardPasswordDialog::prepareForShow()
{
    passwordEdit->clear();
    passwordEdit->setFocus();
}

void CardPasswordDialog::acceptPassword() { accept(); }

QString CardPasswordDialog::password() const { return passwordEdit->text(); }
