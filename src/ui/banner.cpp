/*
 * Builds labels that render a resource picture lazily: makeBanner fixes the label's size on top of
 * makePicture, whose label asks pictureIcon for the picture in paintEvent and keeps the pixmap
 * until the wanted size changes.
 */
#include "ui/banner.h"

#include <QFile>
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
        // No finer than the label shows it, so the first paint renders no more than it needs.
        const QSize wanted = renderSize_.boundedTo(size() * devicePixelRatio());
        // Rendered again only on the first paint or when the wanted size changes: a 400x100
        // renderSize on a 200x50 label at ratio 2 wants 400x100, and after a resize to 100x25 it
        // wants 200x50.
        if (pixmap_.isNull() || renderedFor_ != wanted) {
            pixmap_ = pictureIcon(resource_).pixmap(wanted);
            renderedFor_ = wanted;
        }
        QPainter(this).drawPixmap(rect(), pixmap_);
    }

private:
    QString resource_;
    QSize renderSize_;
    QPixmap pixmap_;
    QSize renderedFor_;
};
} // namespace

QIcon pictureIcon(const QString &resource)
{
    QIcon icon(resource);
    if (resource.endsWith(QLatin1String(".png"))) {
        const QString twice = resource.chopped(4) + QStringLiteral("@2x.png");
        if (QFile::exists(twice))
            icon.addFile(twice);
    }
    return icon;
}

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
