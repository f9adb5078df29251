#pragma once

#include <QChar>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Pieces shared by the operator dialogs (add operator, change password).

// A bold caption bound to the control it names.
QLabel *boldLabel(const QString &text, QWidget *buddy, QWidget *parent);
// A line edit named `name` that shows `mask` for every character typed.
QLineEdit *maskedEdit(const char *name, QChar mask, QWidget *parent);
// One of the dialog's two buttons: Enter in the edits does not press it.
QPushButton *dialogButton(const char *name, const QString &caption, const QString &icon, QWidget *parent);
