/*
 * Builds a fixed-size about box: a banner across the top, three bold red credit lines with the
 * version in the middle, then a row holding the data folder and a close button. The folder text is
 * not set here but on each show, fitted to the width left beside the button, with the whole path
 * in the tool tip. The close button only closes the dialog.
 */
#include "app/aboutdialog.h"
#include "ui/handler.h"

#include "ui/banner.h"

#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutFrm"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(388, 227);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(2);
    // The banner's width matches the dialog's fixed width of 388, so it spans the box edge to
    // edge.
    outer->addWidget(makeBanner(QStringLiteral(":/img/about_banner.svg"), 388, 112, this));
    outer->addSpacing(4);
    const auto line = [&](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("color:#d01818;font-weight:bold;"));
        l->setContentsMargins(24, 0, 0, 0);
        outer->addWidget(l);
        return l;
    };
    line(QStringLiteral("设计开发：朔岚软件工作室"));
    // CARWASH_VERSION is joined to the literal at compile time, so it must expand to a string
    // literal.
    versionLabel = line(QStringLiteral("版本：洗车会员计次系统 V" CARWASH_VERSION));
    versionLabel->setObjectName(QStringLiteral("lbl_version"));
    line(QStringLiteral("感谢每一位洗车店老板的信任与支持"));
    outer->addStretch(1);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(24, 0, 12, 0);
    // The IT person reads the folder off here to back it up: beside the button, shortened in the
    // middle when long, whole in its tool tip.
    folderLabel = new QLabel(this);
    folderLabel->setObjectName(QStringLiteral("lbl_folder"));
    folderLabel->setStyleSheet(QStringLiteral("color:#35506e;"));
    folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stretch factor 1 gives the label all the spare width of the row, keeping the button at its
    // natural size.
    row->addWidget(folderLabel, 1);
    closeButton = new QPushButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("btn_1"));
    row->addWidget(closeButton);
    outer->addLayout(row);

    connectHandler(closeButton, &QPushButton::clicked, this, [this] { closeBox(); });
}

void AboutDialog::closeBox() { close(); }

void AboutDialog::showEvent(QShowEvent *event)
{
    // The program works in the shop's folder from start-up on.
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    const QString caption = QStringLiteral("数据目录：");
    const QFontMetrics metrics(folderLabel->font());
    // The room is the dialog width less the row's margins (24 and 12), 8 more, the button's width
    // and the caption's width; at width 388 with an 80-pixel button and a 70-pixel caption that
    // leaves 194 pixels for the path.
    const int room = width() - 24 - 12 - 8 - closeButton->sizeHint().width() - metrics.horizontalAdvance(caption);
    // Eliding in the middle keeps both the drive or root and the last folder names visible.
    folderLabel->setText(caption + metrics.elidedText(folder, Qt::ElideMiddle, room));
    folderLabel->setToolTip(folder);
    QDialog::showEvent(event);
}
