#pragma once

#include <QString>

class QAction;
class QToolBar;
class QToolButton;
class QWidget;

// A toolbar of captioned picture buttons, as every list screen has.
QToolBar *makeToolBar(QWidget *parent);
// A button with its control name, caption and picture (":/img/<icon>.svg"), at the end or before `before`.
QToolButton *addToolButton(
    QToolBar *bar, const char *objectName, const QString &caption, const QString &icon, QAction *before = nullptr);
// The six buttons of a list screen that edits its rows in place, named ToolButton1 (add), btn_2
// (change), btn_1 (save), btn_3 (cancel), btn_4 (delete) and btn_5 (close).
struct EditButtons {
    QToolButton *add;
    QToolButton *change;
    QToolButton *save;
    QToolButton *cancel;
    QToolButton *remove;
    QToolButton *close;
};
EditButtons addEditButtons(QToolBar *bar, const QString &add, const QString &change, const QString &remove);
// Hides a toolbar button; it stays there with its handler (a toolbar shows or hides its actions,
// so hiding the widget alone would not stick).
void hideToolButton(QToolButton *button);
void setToolButtonShown(QToolButton *button, bool shown);
