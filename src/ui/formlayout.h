#pragma once

#include <initializer_list>

class QChar;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

// One row of an entry form: its caption (UTF-8) and the control the caption names.
struct FormRow {
    const char *caption;
    QWidget *control;
};

// A line edit named `name`.
QLineEdit *makeNamedEdit(QWidget *parent, const char *name, bool enabled = true);
// Hides what is typed, showing `mask` for every character (the echo mode alone shows the
// style's own dot).
void setPasswordMask(QLineEdit *edit, QChar mask);
// A line edit named `name` that shows a '*' for every character typed.
QLineEdit *makeStarredEdit(QWidget *parent, const char *name);

// The column a card screen is laid out in, with the screen's bold 16-pixel font set and the
// banner picture (width x 76) already at its top.
QVBoxLayout *makeBannerColumn(QDialog *dialog, const QString &banner, int width);

// The entry forms of the card screens: one row per entry, the caption right-aligned and
// bound to its control (Alt+key reaches it), the controls at least 30 high and taking the
// spare width. The captions are created in row order, after the controls.
QGridLayout *makeFormGrid(QWidget *parent, std::initializer_list<FormRow> rows);

// The two buttons below such a form, kept to the right.
QHBoxLayout *makeFormButtonRow(QPushButton *first, QPushButton *second);
