#pragma once

#include <QSize>
#include <QString>

class QIcon;
class QLabel;
class QWidget;

// A picture from the program's resources as an icon: an SVG at any size, a PNG drawn at build
// time with its "@2x" twin for screens of two pixels a point.
QIcon pictureIcon(const QString &resource);

// A picture from the program's resources, rendered at `renderSize` and stretched over the label.
// It is rendered when the label is first painted, not while the screen is built: pictures cost
// a screen's construction more than all its controls.
QLabel *makePicture(const QString &resource, QSize renderSize, QWidget *parent);

// A picture from the program's resources, drawn at the given size.
QLabel *makeBanner(const QString &resource, int width, int height, QWidget *parent);
