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

    MaskedDateEdit *edt_ksrq = nullptr;
    MaskedDateEdit *edt_jzrq = nullptr;
    QChartView *cht_skcs = nullptr; // visits
    QChartView *cht_czje = nullptr; // recharged
    QChartView *cht_jzje = nullptr; // charged at checkout
    QChartView *cht_xbk = nullptr; // new cards
    QLabel *lab_skcs = nullptr;
    QLabel *lab_czje = nullptr;
    QLabel *lab_jzje = nullptr;
    QLabel *lab_xbk = nullptr;

    // The current month up to today, then the figures.
    void FormShow() override;
    void btn_cxClick() override;

    const Reports::BusinessFigures &figures() const { return figures_; }

private:
    void showFigures();

    Reports::BusinessFigures figures_;
    std::array<QStringList, 4> tips_; // per chart, per day: what hovering a bar says
};
