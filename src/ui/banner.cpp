#include "ui/banner.h"

#include <QIcon>
#include <QLabel>

QLabel *makeBanner(const QString &resource, int width, int height, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(width, height);
    label->setPixmap(QIcon(resource).pixmap(QSize(width, height)));
    label->setScaledContents(true);
    return label;
}
