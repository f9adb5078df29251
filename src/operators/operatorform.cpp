/*
 * Builds the small widgets the operator dialogs share: bold captions tied to their controls,
 * password-masked edits and push buttons.
 */
#include "operators/operatorform.h"

#include "ui/formlayout.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel *boldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    // The buddy links the caption to its control, so focus given through the caption lands on the
    // control.
    label->setBuddy(buddy);
    return label;
}

QLineEdit *maskedEdit(const char *name, QChar mask, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    setPasswordMask(edit, mask);
    return edit;
}

QPushButton *dialogButton(const char *name, const QString &caption, const QString &icon, QWidget *parent)
{
    auto *button = new QPushButton(QIcon(icon), caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    // Buttons get the same minimum size whatever their caption.
    button->setMinimumSize(84, 30);
    return button;
}
