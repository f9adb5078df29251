/*
 * Builds the frame shared by query screens: a zero-margin column holding the toolbar, an optional
 * filter row inserted at index 1, and whatever body the subclass adds below. The toolbar's read
 * and close buttons call runQuery and closeScreen. Subclass buttons are inserted before the close
 * separator. A non-spontaneous show calls prepareForShow, so each screen sets itself up and reads
 * whenever the program shows it.
 */
#include "queries/queryscreen.h"

#include "ui/handler.h"
#include "ui/maskeddateedit.h"
#include "ui/toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QueryScreen::QueryScreen(const QString &objectName, const QString &caption, const QSize &size, const QString &readCaption,
    const QString &readIcon, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Gives the dialog full window decorations, including minimise, maximise and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
    resize(size);

    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);

    bar_ = makeToolBar(this);
    queryButton = addToolButton(bar_, "btn_cx", readCaption, readIcon);
    closeSeparator_ = bar_->addSeparator();
    closeButton = addToolButton(bar_, "btn_5", QStringLiteral("关闭窗口"), QStringLiteral("tb_close"));
    connectHandler(queryButton, &QToolButton::clicked, this, [this] { runQuery(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { closeScreen(); });
    body_->addWidget(bar_);
}

QHBoxLayout *QueryScreen::filterRow()
{
    // Index 1 puts the row just under the toolbar, whether it is made before or after the subclass
    // adds its body.
    if (!filter_) {
        auto *panel = new QWidget(this);
        filter_ = new QHBoxLayout(panel);
        filter_->setContentsMargins(8, 6, 8, 6);
        body_->insertWidget(1, panel);
    }
    return filter_;
}

MaskedDateEdit *QueryScreen::addDateFilter(const QString &caption, const char *name)
{
    QHBoxLayout *row = filterRow();
    auto *label = new QLabel(caption, this);
    auto *edit = new MaskedDateEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(132);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    row->addSpacing(16);
    return edit;
}

QToolButton *QueryScreen::addBarButton(const char *name, const QString &caption, const QString &icon)
{
    // Each button gets a new separator before the close separator and is then inserted after that
    // separator. Buttons therefore keep the order they were added, left of 关闭窗口.
    bar_->insertSeparator(closeSeparator_);
    return addToolButton(bar_, name, caption, icon, closeSeparator_);
}

void QueryScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window.
    // Only shows the program asks for call prepareForShow, so restoring does not reset the filters
    // or read again.
    if (!event->spontaneous())
        prepareForShow();
}

void QueryScreen::closeScreen() { close(); }
