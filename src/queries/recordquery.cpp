/*
 * Builds a record query screen from a Setup and runs its search. The constructor adds the date
 * range, then the 查询全部 box and card number only with cardFilter, and the operator list only with
 * operatorFilter; a widget left out stays null, and later code checks for that. prepareForShow
 * resets the filters and then calls runQuery. runQuery turns the filters into a where clause with
 * named parameters and hands the statement to the grid's search. done clears the card number.
 */
#include "queries/recordquery.h"
#include "ui/gridexport.h"
#include "ui/handler.h"

#include "core/operators.h"
#include "data/clock.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/maskeddateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

// The Setup is copied into setup_, which prepareForShow and runQuery read later.
RecordQuery::RecordQuery(const Setup &setup, QWidget *parent)
    : QueryScreen(setup.objectName, setup.caption, setup.size, QStringLiteral("查询"), QStringLiteral("tb_query"), parent)
    , setup_(setup)
{
    fromDateEdit = addDateFilter(QStringLiteral("开始日期："), "edt_ksrq");
    toDateEdit = addDateFilter(QStringLiteral("截止日期："), "edt_jzrq");
    QHBoxLayout *filter = filterRow();
    // The filter row's owner widget becomes the parent of every widget added to the row.
    QWidget *panel = filter->parentWidget();
    // With the operator filter too, the row still fits a 1024-pixel screen.
    const int gap = setup.operatorFilter ? 8 : 16;
    if (setup.cardFilter) {
        showAllCheck = new QCheckBox(QStringLiteral("查询全部"), panel);
        showAllCheck->setObjectName(QStringLiteral("chk_cxqb"));
        filter->addWidget(showAllCheck);
        filter->addSpacing(gap);
        auto *label = new QLabel(QStringLiteral("会员卡号："), panel);
        cardNumberEdit = new QLineEdit(panel);
        cardNumberEdit->setObjectName(QStringLiteral("edt_hykh"));
        // Narrower with the operator list, to keep room in the row.
        cardNumberEdit->setFixedWidth(setup.operatorFilter ? 130 : 180);
        label->setBuddy(cardNumberEdit);
        filter->addWidget(label);
        filter->addWidget(cardNumberEdit);
    }
    if (setup.operatorFilter) {
        filter->addSpacing(gap);
        auto *label = new QLabel(QStringLiteral("操作员："), panel);
        operatorCombo = new QComboBox(panel);
        operatorCombo->setObjectName(QStringLiteral("cob_czy"));
        // Editable: the trail keeps the names of operators since removed.
        operatorCombo->setEditable(true);
        // Text the operator types is never added as an item, but runQuery reads currentText, so a
        // typed name still filters.
        operatorCombo->setInsertPolicy(QComboBox::NoInsert);
        operatorCombo->setMinimumWidth(110);
        label->setBuddy(operatorCombo);
        filter->addWidget(label);
        filter->addWidget(operatorCombo);
    }
    // The stretch keeps the filters packed to the left.
    filter->addStretch(1);

    recordsGrid = new FooterGrid(this);
    recordsGrid->setObjectName(QStringLiteral("DBGridEh1"));
    recordsGrid->view()->horizontalHeader()->setSectionsMovable(true);
    recordsGrid->setColumns(setup.columns);
    recordsGrid->setFooters(setup.footers);
    recordsGrid->setFindEnabled(true);
    body()->addWidget(recordsGrid, 1);
    exportButton = addBarButton("btn_dc", QStringLiteral("导出"), QStringLiteral("tb_export"));
    connectExport(exportButton, recordsGrid, setup.exportRight);
}

// Each showing starts both dates at today and sets 查询全部 to allOnShow. It refills the operator list
// with 全部 first and selects it, then queries at once.
void RecordQuery::prepareForShow()
{
    const QDate today = Clock::now().date();
    fromDateEdit->setDate(today);
    toDateEdit->setDate(today);
    if (showAllCheck)
        showAllCheck->setChecked(setup_.allOnShow);
    if (operatorCombo) {
        // Clearing first keeps the list from growing by one copy of the names at each showing.
        operatorCombo->clear();
        operatorCombo->addItem(QStringLiteral("全部"));
        operatorCombo->addItems(Operators::names());
        operatorCombo->setCurrentIndex(0);
    }
    runQuery();
}

void RecordQuery::runQuery()
{
    // Only a ticked 查询全部 lifts the date range; a screen without the card filter always filters by
    // date.
    const bool all = showAllCheck && showAllCheck->isChecked();
    Params params;
    if (!all) {
        // A date that cannot be read leaves the grid empty until the next good query.
        try {
            // The start date takes 00:00:00 and the end date 23:59:59. With both set to the same
            // day, the range covers that whole day.
            params.insert(QStringLiteral("rq1"), fromDateEdit->dateTimeText(QStringLiteral("00:00:00")));
            params.insert(QStringLiteral("rq2"), toDateEdit->dateTimeText(QStringLiteral("23:59:59")));
        } catch (...) {
            recordsGrid->clear();
            // The grid is cleared, and the error still reaches the caller.
            throw;
        }
    }
    QStringList where;
    if (!all)
        where << QStringLiteral("rq>=:rq1 and rq<=:rq2");
    if (cardNumberEdit) {
        // Rows without a card are never listed; an empty card text asks for nothing more, and a
        // pattern of '%%' would only cost a comparison a row.
        const QString card = trimText(cardNumberEdit->text());
        if (card.isEmpty()) {
            where << QStringLiteral("hykh is not null");
        } else {
            // A card's history includes the numbers it was reissued from.
            where << QStringLiteral("(hykh like :hykh or hykh in (select jkh from hybk where xkh like :xkh))");
            // Card "123" gives "%123%", matching any number containing 123. The same pattern on
            // the new numbers in hybk also lists the rows of the old numbers they replaced.
            const QString pattern = QStringLiteral("%") + card + QStringLiteral("%");
            params.insert(QStringLiteral("hykh"), pattern);
            params.insert(QStringLiteral("xkh"), pattern);
        }
    }
    if (operatorCombo) {
        const QString name = trimText(operatorCombo->currentText());
        // An empty text or 全部 adds no operator condition.
        if (!name.isEmpty() && name != QStringLiteral("全部")) {
            where << QStringLiteral("czy=:czy");
            params.insert(QStringLiteral("czy"), name);
        }
    }
    // The conditions are joined with " and ". For example, 查询全部 ticked with an empty card gives
    // "select * from hyczjl where hykh is not null".
    recordsGrid->search(
        setup_.select + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and "))),
        params, setup_.order);
}

void RecordQuery::done(int result)
{
    // The caller fills the card number before every showing.
    if (cardNumberEdit)
        cardNumberEdit->clear();
    // The card number is cleared first; then the dialog closes with the given result.
    QDialog::done(result);
}
