#pragma once

#include <QString>

class QToolBar;
class QToolButton;
class QWidget;

// A toolbar of captioned picture buttons, as every list screen has.
QToolBar *makeToolBar(QWidget *parent);
// A button with its control name, caption and picture (":/img/<icon>.svg").
QToolButton *addToolButton(QToolBar *bar, const char *objectName, const QString &caption, const QString &icon);
// Hides a toolbar button; it stays there with its handler (a toolbar shows or hides its actions,
// so hiding the widget alone would not stick).
void hideToolButton(QToolButton *button);
