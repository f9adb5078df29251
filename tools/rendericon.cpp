// carwash-render-icon SVG SIZE OUT.png: the menu's icon at one of its sizes, drawn at build time.
// carwash-render-icon SVG WIDTH HEIGHT OUT.png: a picture of the program's at that size, drawn at
// build time, its text in the fonts installed there.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <memory>

int main(int argc, char **argv)
{
    const bool square = argc == 4;
    const int width = argc == 4 || argc == 5 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const int height = square ? width : argc == 5 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    if (width <= 0 || height <= 0) {
        QTextStream(stderr) << "usage: carwash-render-icon SVG SIZE OUT.png | SVG WIDTH HEIGHT OUT.png\n";
        return 1;
    }
    // The icon has no text, so no application object (and no display) is needed to draw it; a
    // picture with text needs the fonts, without a display all the same.
    std::unique_ptr<QGuiApplication> app;
    if (!square) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[argc - 1]), "PNG") ? 0 : 1;
}
