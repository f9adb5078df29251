#include "app/aboutdialog.h"
#include "ui/handler.h"

#include "ui/banner.h"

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
    outer->addWidget(makeBanner(QStringLiteral(":/img/about_banner.svg"), 388, 112, this));
    outer->addSpacing(4);
    for (const QString &text : { QStringLiteral("设计开发：朔岚软件工作室"),
             QStringLiteral("版本：洗车会员计次系统 V1.0"), QStringLiteral("感谢每一位洗车店老板的信任与支持") }) {
        auto *l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("color:#d01818;font-weight:bold;"));
        l->setContentsMargins(24, 0, 0, 0);
        outer->addWidget(l);
    }
    outer->addStretch(1);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 12, 0);
    row->addStretch(1);
    closeButton = new QPushButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("btn_1"));
    row->addWidget(closeButton);
    outer->addLayout(row);

    connectHandler(closeButton, &QPushButton::clicked, this, [this] { closeBox(); });
}

void AboutDialog::closeBox() { close(); }
