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

    QLabel *lab_tjsj = nullptr; // when the figures were read
    FooterGrid *DBGridEh1 = nullptr; // by card type
    FooterGrid *DBGridEh2 = nullptr; // by car model
    QToolButton *btn_dc = nullptr; // 导出 by card type
    QToolButton *btn_dc2 = nullptr; // 导出 by car model

    void FormShow() override;
    void btn_cxClick() override;
};
