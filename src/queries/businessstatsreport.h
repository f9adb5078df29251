#pragma once

#include "core/reports.h"
#include "queries/queryscreen.h"

#include <array>

class MaskedDateEdit;
class QChartView;
class QLabel;

// The takings day by day over a date range, as four bar charts (visits, money recharged, money
// charged at checkout, new cards) with the range's totals under them.
class BusinessStatsReport : public QueryScreen {
    Q_OBJECT
public:
    explicit BusinessStatsReport(QWidget *parent = nullptr);

    MaskedDateEdit *fromDateEdit = nullptr;
    MaskedDateEdit *toDateEdit = nullptr;
    QChartView *visitsChart = nullptr; // visits
    QChartView *rechargedChart = nullptr; // recharged
    QChartView *chargedChart = nullptr; // charged at checkout
    QChartView *newCardsChart = nullptr; // new cards
    QLabel *visitsLabel = nullptr;
    QLabel *rechargedLabel = nullptr;
    QLabel *chargedLabel = nullptr;
    QLabel *newCardsLabel = nullptr;

    // The current month up to today, then the figures.
    void prepareForShow() override;
    void runQuery() override;

    const Reports::BusinessFigures &figures() const { return figures_; }

private:
    void showFigures();

    Reports::BusinessFigures figures_;
    std::array<QStringList, 4> tips_; // per chart, per day: what hovering a bar says
};
