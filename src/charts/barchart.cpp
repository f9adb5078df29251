/*
 * Provides the bar-chart module's two entry functions behind one exported table: make() builds an
 * empty chart view with one bar series, a category axis for days and a value axis, and show()
 * fills it with a day's figures. The view keeps only what show() needs later, the hover tips and
 * the bar colour stored as a property, so the caller passes plain values each time. show()
 * replaces the bar set, relabels the days and rescales the value axis on every call, so it can be
 * called repeatedly on one view.
 */
#include "charts/barchart.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

namespace {

class DayBarChart : public QChartView {
public:
    DayBarChart(QChart *chart, QWidget *parent)
        : QChartView(chart, parent)
    {
    }
    QStringList tips;
};

// Relies on make() having added exactly one bar series, so the first series is always it.
QBarSeries *barsOf(QChartView *view) { return static_cast<QBarSeries *>(view->chart()->series().constFirst()); }

// About five steps of 1, 2 or 5 times a power of ten, from 0 or below it (a day of reversals);
// never finer than one visit or one yuan.
void scaleValues(QValueAxis *y, double low, double high)
{
    const double span = std::max(high - low, 1.0);
    // Example for heights 0 to 37: span 37, 37/5 = 7.4 gives step 1; the multipliers 1, 2 and 5
    // leave more than five steps, 10 gives 3.7, so ticks fall at 0, 10 … 40.
    double step = std::pow(10.0, std::floor(std::log10(span / 5)));
    for (const double m : { 1.0, 2.0, 5.0, 10.0 })
        if (span / (step * m) <= 5) {
            step *= m;
            break;
        }
    // With all bars zero the span is 1 and the loop gives 0.2; this lifts it to 1, and the top
    // becomes 1.
    step = std::max(step, 1.0);
    const double bottom = std::floor(low / step) * step;
    const double top = std::max(std::ceil(high / step) * step, bottom + step);
    // Ticks follow each change at once: no step between may leave a small interval on a wide range.
    y->setTickInterval(std::max(y->max() - y->min(), top - bottom));
    y->setRange(bottom, top);
    y->setTickInterval(step);
}

void labelDays(QCategoryAxis *x, const BarChartFigures &f)
{
    // Old labels are removed first, otherwise repeated show() calls would stack labels from
    // earlier figures.
    for (const QString &label : x->categoriesLabels())
        x->remove(label);
    x->setStartValue(-0.5);
    // Bar i is centred on i, so half a bar of margin on each side; with no heights the axis still
    // spans one bar.
    x->setRange(-0.5, std::max(int(f.heights.size()), 1) - 0.5);
    for (const BarChartDay &day : f.labels)
        x->append(day.text, day.index);
}

QWidget *make(const BarChartLook &look, QWidget *parent)
{
    auto *chart = new QChart();
    chart->setTitle(look.title);
    chart->setTitleFont(look.titleFont);
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    auto *series = new QBarSeries(chart);
    series->setBarWidth(0.8);
    chart->addSeries(series);
    // Days are bars at 0, 1, 2 …; the labels name only some days, so they stay readable.
    auto *x = new QCategoryAxis(chart);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setGridLineVisible(false);
    auto *y = new QValueAxis(chart);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setLabelFormat(QStringLiteral("%.0f"));
    x->setLabelsFont(look.axisFont);
    y->setLabelsFont(look.axisFont);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);

    auto *view = new DayBarChart(chart, parent);
    view->setObjectName(look.objectName);
    view->setAccessibleName(look.title);
    view->setMinimumHeight(200);
    // The colour is kept on the view because show() creates a fresh bar set each time and must
    // colour it again.
    view->setProperty("barColor", look.color);
    QObject::connect(series, &QBarSeries::hovered, view, [view](bool on, int index, QBarSet *) {
        // The tips list may be shorter than the bars; an index past it just hides the tooltip.
        if (on && index >= 0 && index < view->tips.size())
            QToolTip::showText(QCursor::pos(), view->tips[index]);
        else
            QToolTip::hideText();
    });
    return view;
}

void show(QWidget *widget, const BarChartFigures &f)
{
    auto *view = static_cast<DayBarChart *>(widget);
    view->tips = f.tips;
    // Starting both at zero keeps zero inside the value axis even when every bar is above or below
    // it.
    double low = 0;
    double high = 0;
    for (const qreal h : f.heights) {
        low = std::min(low, h);
        high = std::max(high, h);
    }
    const QColor color = view->property("barColor").value<QColor>();
    auto *set = new QBarSet(view->chart()->title());
    set->setColor(color);
    set->setBorderColor(color);
    set->append(f.heights);
    QBarSeries *series = barsOf(view);
    // Clearing drops the previous set, so each call shows only the given figures.
    series->clear();
    series->append(set);
    const auto axes = view->chart()->axes();
    for (QAbstractAxis *axis : axes) {
        if (auto *x = qobject_cast<QCategoryAxis *>(axis))
            labelDays(x, f);
        else if (auto *y = qobject_cast<QValueAxis *>(axis))
            scaleValues(y, low, high);
    }
}

const BarChartApi api { &make, &show };

} // namespace

// Unmangled and visible so the loader can look it up by name and call it as a BarChartEntry.
extern "C" __attribute__((visibility("default"))) const BarChartApi *carwash_bar_charts() { return &api; }
