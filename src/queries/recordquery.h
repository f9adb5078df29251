#pragma once

#include "queries/queryscreen.h"
#include "ui/footergrid.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The record queries share one screen: a date range, optionally a card number with 查询全部,
// and a grid with a footer over one of the record tables.
class RecordQuery : public QueryScreen {
    Q_OBJECT
public:
    QToolButton *exportButton = nullptr; // 导出
    MaskedDateEdit *fromDateEdit = nullptr;
    MaskedDateEdit *toDateEdit = nullptr;
    QCheckBox *showAllCheck = nullptr; // null on a screen without the card filter
    QLineEdit *cardNumberEdit = nullptr; // null on a screen without the card filter
    QComboBox *operatorCombo = nullptr; // null on a screen without the operator filter
    FooterGrid *recordsGrid = nullptr;

    void prepareForShow() override;
    void runQuery() override;
    void done(int result) override;

    // What one record query lists and how.
    struct Setup {
        QString objectName;
        QString caption;
        QSize size;
        bool cardFilter = false;
        bool operatorFilter = false; // an operator's rows only, unless 全部
        bool allOnShow = true; // 查询全部 ticked at every show
        QString exportRight; // asked before 导出; empty for none
        QString select; // the list's statement without conditions: "select … from table"
        SortOrder order; // by rq (or id), newest or oldest first
        QList<GridColumn> columns;
        QList<GridFooter> footers;
    };

protected:
    RecordQuery(const Setup &setup, QWidget *parent);

private:
    Setup setup_;
};
