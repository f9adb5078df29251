#pragma once

#include "core/reports.h"
#include "queries/queryscreen.h"

class MaskedDateEdit;
class QLabel;

// The takings day by day over a date range, as four bar charts (visits, money recharged, money
// charged at checkout, new cards) with the range's totals under them.
class BusinessStatsReport : public QueryScreen {
    Q_OBJECT
public:
    explicit BusinessStatsReport(QWidget *parent = nullptr);

    MaskedDateEdit *fromDateEdit = nullptr;
    MaskedDateEdit *toDateEdit = nullptr;
    // Drawn by the charts' module; null when it is missing.
    QWidget *visitsChart = nullptr; // visits
    QWidget *rechargedChart = nullptr; // recharged
    QWidget *chargedChart = nullptr; // charged at checkout
    QWidget *newCardsChart = nullptr; // new cards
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
};
