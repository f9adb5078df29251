/*
 * Builds a fixed-size modal password prompt from a caption and a masked line edit. Pressing Enter
 * in the edit accepts the dialog, and password() then returns the typed text. Each show made by
 * the program clears the edit and gives it focus, so an earlier password does not carry over.
 */
#include "app/inputpsw.h"

#include "ui/formlayout.h"
#include "ui/handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

TinputFrm::TinputFrm(QWidget *parent)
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
    edt_mm = new QLineEdit(this);
    edt_mm->setObjectName(QStringLiteral("edt_mm"));
    setPasswordMask(edt_mm, u'*');
    edt_mm->setMinimumHeight(30);
    label->setBuddy(edt_mm);
    col->addWidget(label);
    col->addWidget(edt_mm);
    col->addStretch(1);

    connectHandler(edt_mm, &QLineEdit::returnPressed, this, [this] { edt_mmKeyPress(); });
}

void TinputFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only shows made by the program reset the edit.
    if (!event->spontaneous())
        FormShow();
}

void TinputFrm::FormShow()
{
    edt_mm->clear();
    edt_mm->setFocus();
}

void TinputFrm::edt_mmKeyPress() { accept(); }

QString TinputFrm::password() const { return edt_mm->text(); }
