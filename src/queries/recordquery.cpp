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

RecordQuery::RecordQuery(const Setup &setup, QWidget *parent)
    : QueryScreen(setup.objectName, setup.caption, setup.size, QStringLiteral("查询"), QStringLiteral("tb_query"), parent)
    , setup_(setup)
{
    edt_ksrq = addDateFilter(QStringLiteral("开始日期："), "edt_ksrq");
    edt_jzrq = addDateFilter(QStringLiteral("截止日期："), "edt_jzrq");
    QHBoxLayout *filter = filterRow();
    QWidget *panel = filter->parentWidget();
    // With the operator filter too, the row still fits a 1024-pixel screen.
    const int gap = setup.operatorFilter ? 8 : 16;
    if (setup.cardFilter) {
        chk_cxqb = new QCheckBox(QStringLiteral("查询全部"), panel);
        chk_cxqb->setObjectName(QStringLiteral("chk_cxqb"));
        filter->addWidget(chk_cxqb);
        filter->addSpacing(gap);
        auto *label = new QLabel(QStringLiteral("会员卡号："), panel);
        edt_hykh = new QLineEdit(panel);
        edt_hykh->setObjectName(QStringLiteral("edt_hykh"));
        edt_hykh->setFixedWidth(setup.operatorFilter ? 130 : 180);
        label->setBuddy(edt_hykh);
        filter->addWidget(label);
        filter->addWidget(edt_hykh);
    }
    if (setup.operatorFilter) {
        filter->addSpacing(gap);
        auto *label = new QLabel(QStringLiteral("操作员："), panel);
        cob_czy = new QComboBox(panel);
        cob_czy->setObjectName(QStringLiteral("cob_czy"));
        // Editable: the trail keeps the names of operators since removed.
        cob_czy->setEditable(true);
        cob_czy->setInsertPolicy(QComboBox::NoInsert);
        cob_czy->setMinimumWidth(110);
        label->setBuddy(cob_czy);
        filter->addWidget(label);
        filter->addWidget(cob_czy);
    }
    filter->addStretch(1);

    DBGridEh1 = new FooterGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->view()->horizontalHeader()->setSectionsMovable(true);
    DBGridEh1->setColumns(setup.columns);
    DBGridEh1->setFooters(setup.footers);
    DBGridEh1->setFindEnabled(true);
    body()->addWidget(DBGridEh1, 1);
    btn_dc = addBarButton("btn_dc", QStringLiteral("导出"), QStringLiteral("tb_export"));
    connectExport(btn_dc, DBGridEh1, setup.exportRight);

}

void RecordQuery::FormShow()
{
    const QDate today = Clock::now().date();
    edt_ksrq->setDate(today);
    edt_jzrq->setDate(today);
    if (chk_cxqb)
        chk_cxqb->setChecked(setup_.allOnShow);
    if (cob_czy) {
        cob_czy->clear();
        cob_czy->addItem(QStringLiteral("全部"));
        cob_czy->addItems(Operators::names());
        cob_czy->setCurrentIndex(0);
    }
    btn_cxClick();
}

void RecordQuery::btn_cxClick()
{
    const bool all = chk_cxqb && chk_cxqb->isChecked();
    Params params;
    if (!all) {
        // A date that cannot be read leaves the grid empty until the next good query.
        try {
            params.insert(QStringLiteral("rq1"), edt_ksrq->dateTimeText(QStringLiteral("00:00:00")));
            params.insert(QStringLiteral("rq2"), edt_jzrq->dateTimeText(QStringLiteral("23:59:59")));
        } catch (...) {
            DBGridEh1->clear();
            throw;
        }
    }
    QStringList where;
    if (!all)
        where << QStringLiteral("rq>=:rq1 and rq<=:rq2");
    if (edt_hykh) {
        // Rows without a card are never listed; an empty card text asks for nothing more, and a
        // pattern of '%%' would only cost a comparison a row.
        const QString card = trimText(edt_hykh->text());
        if (card.isEmpty()) {
            where << QStringLiteral("hykh is not null");
        } else {
            // A card's history includes the numbers it was reissued from.
            where << QStringLiteral("(hykh like :hykh or hykh in (select jkh from hybk where xkh like :xkh))");
            const QString pattern = QStringLiteral("%") + card + QStringLiteral("%");
            params.insert(QStringLiteral("hykh"), pattern);
            params.insert(QStringLiteral("xkh"), pattern);
        }
    }
    if (cob_czy) {
        const QString name = trimText(cob_czy->currentText());
        if (!name.isEmpty() && name != QStringLiteral("全部")) {
            where << QStringLiteral("czy=:czy");
            params.insert(QStringLiteral("czy"), name);
        }
    }
    DBGridEh1->search(setup_.select
            + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and "))),
        params, setup_.order);
}

void RecordQuery::done(int result)
{
    // The caller fills the card number before every showing.
    if (edt_hykh)
        edt_hykh->clear();
    QDialog::done(result);
}
