#include "queries/businessstatsreport.h"

#include "data/clock.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/maskeddateedit.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {

// One figure of a day: the bar's height and the text it is written as.
struct Figure {
    double height;
    QString text;
};

Figure count(qint64 n) { return { double(n), QString::number(n) }; }
// Bar heights are the one place an amount becomes a floating-point number.
Figure money(Money m) { return { double(m.raw()) / double(Money::Scale), m.format00() }; }

struct Series {
    const char *chart;
    const char *label;
    QString title;
    QString total; // the caption of the range's total
    QColor color;
    Figure (*ofDay)(const Reports::DayFigures &);
    Figure (*ofRange)(const Reports::BusinessFigures &);
};

const std::array<Series, 4> &seriesList()
{
    static const std::array<Series, 4> list { {
        { "cht_skcs", "lab_skcs", QStringLiteral("每日刷卡次数"), QStringLiteral("刷卡次数合计："), QColor(0x2a6fb0),
            [](const Reports::DayFigures &d) { return count(d.visits); },
            [](const Reports::BusinessFigures &f) { return count(f.visits); } },
        { "cht_czje", "lab_czje", QStringLiteral("每日充值金额（元）"), QStringLiteral("充值金额合计："),
            QColor(0x2e8b57), [](const Reports::DayFigures &d) { return money(d.recharged); },
            [](const Reports::BusinessFigures &f) { return money(f.recharged); } },
        { "cht_jzje", "lab_jzje", QStringLiteral("每日结帐金额（元）"), QStringLiteral("结帐金额合计："),
            QColor(0xc8641e), [](const Reports::DayFigures &d) { return money(d.charged); },
            [](const Reports::BusinessFigures &f) { return money(f.charged); } },
        { "cht_xbk", "lab_xbk", QStringLiteral("每日新办卡数"), QStringLiteral("新办卡合计："), QColor(0x8e44ad),
            [](const Reports::DayFigures &d) { return count(d.newCards); },
            [](const Reports::BusinessFigures &f) { return count(f.newCards); } },
    } };
    return list;
}

QChartView *makeChart(QWidget *parent, const Series &s)
{
    auto *chart = new QChart();
    chart->setTitle(s.title);
    QFont titleFont = parent->font();
    titleFont.setPixelSize(14);
    chart->setTitleFont(titleFont);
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
    QFont axisFont = parent->font();
    axisFont.setPixelSize(11);
    axisFont.setBold(false);
    x->setLabelsFont(axisFont);
    y->setLabelsFont(axisFont);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);

    auto *view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(s.chart));
    view->setAccessibleName(s.title);
    view->setMinimumHeight(200);
    return view;
}

QBarSeries *barsOf(QChartView *view) { return static_cast<QBarSeries *>(view->chart()->series().constFirst()); }

// About five steps of 1, 2 or 5 times a power of ten, from 0 or below it (a day of reversals);
// never finer than one visit or one yuan.
void scaleValues(QValueAxis *y, double low, double high)
{
    const double span = std::max(high - low, 1.0);
    double step = std::pow(10.0, std::floor(std::log10(span / 5)));
    for (const double m : { 1.0, 2.0, 5.0, 10.0 })
        if (span / (step * m) <= 5) {
            step *= m;
            break;
        }
    step = std::max(step, 1.0);
    const double bottom = std::floor(low / step) * step;
    const double top = std::max(std::ceil(high / step) * step, bottom + step);
    // Ticks follow each change at once: no step between may leave a small interval on a wide range.
    y->setTickInterval(std::max(y->max() - y->min(), top - bottom));
    y->setRange(bottom, top);
    y->setTickInterval(step);
}

// Labels a few days: every day of a short range, some days of a month, the months of a year.
void labelDays(QCategoryAxis *x, const QList<Reports::DayFigures> &days)
{
    for (const QString &label : x->categoriesLabels())
        x->remove(label);
    const int n = int(days.size());
    x->setStartValue(-0.5);
    x->setRange(-0.5, std::max(n, 1) - 0.5);
    if (n <= 62) {
        const int step = std::max(1, (n + 9) / 10);
        for (int i = 0; i < n; i += step)
            x->append(days[i].day.toString(QStringLiteral("MM-dd")), i);
        return;
    }
    // A year names its months; a longer range every few months, with the year.
    const int months = n / 30 + 1;
    const int every = months <= 13 ? 1 : (months + 7) / 8;
    for (int i = 0; i < n; ++i) {
        const QDate d = days[i].day;
        if ((i == 0 || d.day() == 1) && (d.year() * 12 + d.month() - 1) % every == 0)
            x->append(d.toString(every == 1 ? QStringLiteral("M月") : QStringLiteral("yyyy-MM")), i);
    }
}

} // namespace

BusinessStatsReport::BusinessStatsReport(QWidget *parent)
    : QueryScreen(QStringLiteral("yytjFrm"), QStringLiteral("营业统计"), QSize(1024, 738), QStringLiteral("查询"),
        QStringLiteral("tb_query"), parent)
{
    fromDateEdit = addDateFilter(QStringLiteral("开始日期："), "edt_ksrq");
    toDateEdit = addDateFilter(QStringLiteral("截止日期："), "edt_jzrq");
    filterRow()->addStretch(1);

    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pal_tb"));
    page->setStyleSheet(QStringLiteral("#pal_tb{background:#ffffff;}"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(6, 4, 6, 6);
    auto *charts = new QGridLayout();
    charts->setSpacing(4);
    auto *totals = new QHBoxLayout();
    totals->setContentsMargins(8, 6, 8, 2);
    QChartView **views[] = { &visitsChart, &rechargedChart, &chargedChart, &newCardsChart };
    QLabel **labels[] = { &visitsLabel, &rechargedLabel, &chargedLabel, &newCardsLabel };
    for (int i = 0; i < 4; ++i) {
        const Series &s = seriesList()[i];
        QChartView *view = *views[i] = makeChart(page, s);
        charts->addWidget(view, i / 2, i % 2);
        connectHandler(barsOf(view), &QBarSeries::hovered, this, [this, i](bool on, int index, QBarSet *) {
            if (on && index >= 0 && index < tips_[i].size())
                QToolTip::showText(QCursor::pos(), tips_[i][index]);
            else
                QToolTip::hideText();
        });
        QLabel *label = *labels[i] = new QLabel(page);
        label->setObjectName(QString::fromLatin1(s.label));
        label->setStyleSheet(QStringLiteral("color:%1;").arg(s.color.name()));
        totals->addWidget(label, 1);
    }
    col->addLayout(charts, 1);
    col->addLayout(totals);
    body()->addWidget(page, 1);
    showFigures();
}

void BusinessStatsReport::prepareForShow()
{
    const QDate today = Clock::now().date();
    fromDateEdit->setDate(QDate(today.year(), today.month(), 1));
    toDateEdit->setDate(today);
    runQuery();
}

void BusinessStatsReport::runQuery()
{
    // Whatever stops the query leaves the charts empty until the next good one.
    figures_ = {};
    showFigures();
    fromDateEdit->dateTimeText(QStringLiteral("00:00:00"));
    toDateEdit->dateTimeText(QStringLiteral("23:59:59"));
    const QDate from = fromDateEdit->date();
    const QDate to = toDateEdit->date();
    // A bar a day: longer ranges are bars too thin to read.
    if (from.addYears(3) <= to)
        return refuseInput(toDateEdit, QStringLiteral("统计的日期范围不能超过三年！"), true);
    figures_ = Reports::businessByDay(from, to);
    showFigures();
}

void BusinessStatsReport::showFigures()
{
    QChartView *views[] = { visitsChart, rechargedChart, chargedChart, newCardsChart };
    QLabel *labels[] = { visitsLabel, rechargedLabel, chargedLabel, newCardsLabel };
    const qsizetype n = figures_.days.size();
    for (int i = 0; i < 4; ++i) {
        const Series &s = seriesList()[i];
        QList<qreal> heights;
        heights.reserve(n);
        tips_[i].clear();
        double low = 0;
        double high = 0;
        for (const Reports::DayFigures &d : std::as_const(figures_.days)) {
            const Figure f = s.ofDay(d);
            heights.append(f.height);
            tips_[i].append(d.day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("：") + f.text);
            low = std::min(low, f.height);
            high = std::max(high, f.height);
        }
        QChart *chart = views[i]->chart();
        QBarSeries *series = barsOf(views[i]);
        auto *set = new QBarSet(s.title);
        set->setColor(s.color);
        set->setBorderColor(s.color);
        set->append(heights);
        series->clear();
        series->append(set);
        const auto axes = chart->axes();
        for (QAbstractAxis *axis : axes) {
            if (auto *x = qobject_cast<QCategoryAxis *>(axis))
                labelDays(x, figures_.days);
            else if (auto *y = qobject_cast<QValueAxis *>(axis))
                scaleValues(y, low, high);
        }
        labels[i]->setText(s.total + s.ofRange(figures_).text);
    }
}
