/*
 * Builds the business statistics screen: two date filters, four bar charts drawn by a module
 * loaded on first need, and a row of total labels. seriesList pairs each chart and label with the
 * functions that pull its figure for a day or for the whole range out of the Reports data.
 * runQuery fills figures_ from Reports::businessByDay, and showFigures pushes figures_ into every
 * chart and label. When the module is missing, a notice takes the charts' place and only the
 * totals are filled.
 */
#include "queries/businessstatsreport.h"

#include "charts/barchart.h"
#include "data/clock.h"
#include "data/programmodule.h"
#include "ui/application.h"
#include "ui/maskeddateedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

#include <dlfcn.h>

namespace {

// One figure of a day: the bar's height and the text it is written as.
struct Figure {
    double height;
    QString text;
};

// A count keeps its exact integer in both the bar height and the text.
Figure count(qint64 n) { return { double(n), QString::number(n) }; }
// Bar heights are the one place an amount becomes a floating-point number.
Figure money(Money m) { return { double(m.raw()) / double(Money::Scale), m.format00() }; }

// One chart of the report: the object names of its chart and total label, its title, total caption
// and colour, and how to read its figure for one day or for the whole range.
struct Series {
    const char *chart;
    const char *label;
    QString title;
    QString total; // the caption of the range's total
    QColor color;
    Figure (*ofDay)(const Reports::DayFigures &);
    Figure (*ofRange)(const Reports::BusinessFigures &);
};

// Built on first call. Entry i belongs to the i-th element of the views and labels arrays in the
// constructor and in showFigures, so the orders must stay the same.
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

// Null when the module is missing: the report then says so in place of its charts.
const BarChartApi *barCharts()
{
    // The static lookup runs once per process. A missing module or symbol leaves the pointer null
    // for the rest of the run; it is not tried again.
    static const BarChartApi *api = [] {
        const auto entry = reinterpret_cast<BarChartEntry>(
            programModuleSymbol(QStringLiteral("carwash_charts.so"), "carwash_bar_charts", RTLD_NOW | RTLD_LOCAL));
        return entry ? entry() : nullptr;
    }();
    return api;
}

// Labels a few days: every day of a short range, some days of a month, the months of a year.
QList<BarChartDay> labelDays(const QList<Reports::DayFigures> &days)
{
    QList<BarChartDay> labels;
    const int n = int(days.size());
    // At most 62 days labels about ten of them, one every step days. Step is n/10 rounded up: 31
    // days gives step (31+9)/10 = 4, so the labels fall on indices 0, 4, …, 28, which is eight
    // labels.
    if (n <= 62) {
        const int step = std::max(1, (n + 9) / 10);
        for (int i = 0; i < n; i += step)
            labels.append({ days[i].day.toString(QStringLiteral("MM-dd")), i });
        return labels;
    }
    // A year names its months; a longer range every few months, with the year.
    const int months = n / 30 + 1;
    const int every = months <= 13 ? 1 : (months + 7) / 8;
    for (int i = 0; i < n; ++i) {
        const QDate d = days[i].day;
        // Day 0 is tried as well as each first of a month, so a range starting mid-month still
        // names its opening month when that month passes the modulo test.
        if ((i == 0 || d.day() == 1) && (d.year() * 12 + d.month() - 1) % every == 0)
            labels.append({ d.toString(every == 1 ? QStringLiteral("M月") : QStringLiteral("yyyy-MM")), i });
    }
    return labels;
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
    // These point at the member pointers so the loop can set each member. Their order must match
    // seriesList.
    QWidget **views[] = { &visitsChart, &rechargedChart, &chargedChart, &newCardsChart };
    QLabel **labels[] = { &visitsLabel, &rechargedLabel, &chargedLabel, &newCardsLabel };
    const BarChartApi *api = barCharts();
    // The notice takes the first grid cell. The chart members stay null, and showFigures then
    // skips them.
    if (!api) {
        auto *missing = new QLabel(QStringLiteral("无法显示图表：缺少程序模块 carwash_charts.so"), page);
        missing->setObjectName(QStringLiteral("lab_nochart"));
        missing->setAlignment(Qt::AlignCenter);
        charts->addWidget(missing, 0, 0);
    }
    QFont titleFont = page->font();
    titleFont.setPixelSize(14);
    QFont axisFont = page->font();
    axisFont.setPixelSize(11);
    axisFont.setBold(false);
    for (int i = 0; i < 4; ++i) {
        const Series &s = seriesList()[i];
        if (api) {
            QWidget *view = *views[i] = api->make(
                { QString::fromLatin1(s.chart), s.title, s.color, titleFont, axisFont }, page);
            charts->addWidget(view, i / 2, i % 2);
        }
        // Each total label takes its series' colour, so it reads against its chart.
        QLabel *label = *labels[i] = new QLabel(page);
        label->setObjectName(QString::fromLatin1(s.label));
        label->setStyleSheet(QStringLiteral("color:%1;").arg(s.color.name()));
        totals->addWidget(label, 1);
    }
    col->addLayout(charts, 1);
    col->addLayout(totals);
    body()->addWidget(page, 1);
    // Fills the labels with the totals of the still-empty figures_ before any query has run.
    showFigures();
}

void BusinessStatsReport::prepareForShow()
{
    // Each non-spontaneous show resets the range to the first of the current month through today,
    // then reads.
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
    QWidget *views[] = { visitsChart, rechargedChart, chargedChart, newCardsChart };
    QLabel *labels[] = { visitsLabel, rechargedLabel, chargedLabel, newCardsLabel };
    // The labels are worked out once and shared by all four charts, since each chart has one bar
    // per day.
    const QList<BarChartDay> days = labelDays(figures_.days);
    for (int i = 0; i < 4; ++i) {
        const Series &s = seriesList()[i];
        // A chart is fed only when the module loaded and its view exists; the total label is set
        // either way.
        if (const BarChartApi *api = barCharts(); api && views[i]) {
            BarChartFigures bars { {}, {}, days };
            bars.heights.reserve(figures_.days.size());
            for (const Reports::DayFigures &d : std::as_const(figures_.days)) {
                const Figure f = s.ofDay(d);
                bars.heights.append(f.height);
                // Each bar's tip pairs the full date with the figure's own text, such as a money
                // amount as format00 writes it.
                bars.tips.append(d.day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("：") + f.text);
            }
            api->show(views[i], bars);
        }
        labels[i]->setText(s.total + s.ofRange(figures_).text);
    }
}
