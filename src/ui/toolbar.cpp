/*
 * Builds toolbars of text-under-icon buttons with fixed object names, captions and resource icons.
 * Each button is added to the bar as a widget, which puts it behind a QAction. For that reason,
 * showing and hiding goes through the action rather than the button. addEditButtons stacks six
 * such buttons in a fixed order for list screens.
 */
#include "ui/toolbar.h"

#include <QIcon>
#include <QToolBar>
#include <QToolButton>

QToolBar *makeToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    // Icons are 24×24 with the caption underneath, and the bar cannot be dragged away.
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    return bar;
}

QToolButton *addToolButton(
    QToolBar *bar, const char *objectName, const QString &caption, const QString &icon, QAction *before)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(caption);
    // For example, icon "tb_add" loads ":/img/tb_add.svg".
    button->setIcon(QIcon(QStringLiteral(":/img/") + icon + QStringLiteral(".svg")));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // 64 is the default minimum width. addEditButtons raises its six buttons to 80.
    button->setMinimumWidth(64);
    // The button goes in front of the given action, or at the end when none is given.
    if (before)
        bar->insertWidget(before, button);
    else
        bar->addWidget(button);
    return button;
}

void hideToolButton(QToolButton *button) { setToolButtonShown(button, false); }

void setToolButtonShown(QToolButton *button, bool shown)
{
    // A button outside a toolbar is shown or hidden directly. Inside one, the toolbar controls the
    // visibility of its action.
    auto *bar = qobject_cast<QToolBar *>(button->parentWidget());
    if (!bar) {
        button->setVisible(shown);
        return;
    }
    // This looks for the action that owns this button's widget. A button that is not in the bar's
    // actions is left unchanged.
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == button)
            a->setVisible(shown);
}

EditButtons addEditButtons(QToolBar *bar, const QString &add, const QString &change, const QString &remove)
{
    // The order of creation is the order on the bar: add, change, save, cancel, delete, close.
    const EditButtons b { addToolButton(bar, "ToolButton1", add, QStringLiteral("tb_add")),
        addToolButton(bar, "btn_2", change, QStringLiteral("tb_edit")),
        addToolButton(bar, "btn_1", QStringLiteral("保存"), QStringLiteral("tb_save")),
        addToolButton(bar, "btn_3", QStringLiteral("取消"), QStringLiteral("tb_cancel")),
        addToolButton(bar, "btn_4", remove, QStringLiteral("tb_delete")),
        addToolButton(bar, "btn_5", QStringLiteral("关闭"), QStringLiteral("tb_close")) };
    for (QToolButton *button : { b.add, b.change, b.save, b.cancel, b.remove, b.close })
        button->setMinimumWidth(80);
    return b;
}
