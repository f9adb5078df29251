#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// A chart of one bar a day, drawn by the module carwash_charts (Qt Charts is loaded with it, at the
// first report). The program hands it plain values and nothing of its own state.
struct BarChartLook {
    QString objectName;
    QString title;
    QColor color;
    QFont titleFont;
    QFont axisFont;
};

struct BarChartDay {
    QString text;
    int index; // the bar it names
};

struct BarChartFigures {
    QList<qreal> heights; // a bar a day
    QStringList tips; // what hovering each bar says
    QList<BarChartDay> labels; // the days named under the bars
};

struct BarChartApi {
    QWidget *(*make)(const BarChartLook &look, QWidget *parent);
    void (*show)(QWidget *chart, const BarChartFigures &figures);
};

// The module's one entry point.
using BarChartEntry = const BarChartApi *(*)();
