#include "ui/toolbar.h"

#include <QIcon>
#include <QToolBar>
#include <QToolButton>

QToolBar *makeToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    return bar;
}

QToolButton *addToolButton(QToolBar *bar, const char *objectName, const QString &caption, const QString &icon)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(caption);
    button->setIcon(QIcon(QStringLiteral(":/img/") + icon + QStringLiteral(".svg")));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(64);
    bar->addWidget(button);
    return button;
}

void hideToolButton(QToolButton *button)
{
    auto *bar = qobject_cast<QToolBar *>(button->parentWidget());
    if (!bar) {
        button->hide();
        return;
    }
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == button)
            a->setVisible(false);
}
