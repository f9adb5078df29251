#pragma once

#include <QString>

class QLabel;
class QWidget;

// A picture from the program's resources, drawn at the given size.
QLabel *makeBanner(const QString &resource, int width, int height, QWidget *parent);
