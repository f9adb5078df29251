#pragma once

#include "queries/queryscreen.h"

class FooterGrid;
class QLabel;

// What the cards in use (正常 and 挂失) still hold: visits and money owed to members, by card
// type and by car model, each grid with its totals.
class PrepaidBalanceReport : public QueryScreen {
    Q_OBJECT
public:
    explicit PrepaidBalanceReport(QWidget *parent = nullptr);

    QLabel *readAtLabel = nullptr; // when the figures were read
    FooterGrid *cardTypesGrid = nullptr; // by card type
    FooterGrid *carModelsGrid = nullptr; // by car model
    QToolButton *exportCardTypesButton = nullptr; // 导出 by card type
    QToolButton *exportCarModelsButton = nullptr; // 导出 by car model

    void prepareForShow() override;
    void runQuery() override;
};
