#include "ui/banner.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>

namespace {
class Picture : public QLabel {
public:
    Picture(const QString &resource, QSize renderSize, QWidget *parent)
        : QLabel(parent)
        , resource_(resource)
        , renderSize_(renderSize)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (pixmap_.isNull())
            pixmap_ = QIcon(resource_).pixmap(renderSize_);
        QPainter(this).drawPixmap(rect(), pixmap_);
    }

private:
    QString resource_;
    QSize renderSize_;
    QPixmap pixmap_;
};
} // namespace

QLabel *makePicture(const QString &resource, QSize renderSize, QWidget *parent)
{
    return new Picture(resource, renderSize, parent);
}

QLabel *makeBanner(const QString &resource, int width, int height, QWidget *parent)
{
    QLabel *label = makePicture(resource, QSize(width, height), parent);
    label->setFixedSize(width, height);
    return label;
}
