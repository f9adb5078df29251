#include "queries/recordquery.h"
#include "ui/handler.h"

#include "data/clock.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/maskeddateedit.h"
#include "ui/toolbar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

RecordQueryFrm::RecordQueryFrm(const Setup &setup, QWidget *parent)
    : QDialog(parent)
    , setup_(setup)
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
    resize(setup.size);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    btn_cx = addToolButton(bar, "btn_cx", QStringLiteral("查询"), QStringLiteral("tb_query"));
    bar->addSeparator();
    btn_5 = addToolButton(bar, "btn_5", QStringLiteral("关闭窗口"), QStringLiteral("tb_close"));
    connectHandler(btn_cx, &QToolButton::clicked, this, [this] { btn_cxClick(); });
    connectHandler(btn_5, &QToolButton::clicked, this, [this] { btn_5Click(); });
    layout->addWidget(bar);

    auto *panel = new QWidget(this);
    auto *filter = new QHBoxLayout(panel);
    filter->setContentsMargins(8, 6, 8, 6);
    const auto addDate = [&](const QString &caption, const char *name) {
        auto *label = new QLabel(caption, panel);
        auto *edit = new MaskedDateEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFixedWidth(150);
        label->setBuddy(edit);
        filter->addWidget(label);
        filter->addWidget(edit);
        filter->addSpacing(16);
        return edit;
    };
    edt_ksrq = addDate(QStringLiteral("开始日期："), "edt_ksrq");
    edt_jzrq = addDate(QStringLiteral("截止日期："), "edt_jzrq");
    if (setup.cardFilter) {
        chk_cxqb = new QCheckBox(QStringLiteral("查询全部"), panel);
        chk_cxqb->setObjectName(QStringLiteral("chk_cxqb"));
        filter->addWidget(chk_cxqb);
        filter->addSpacing(16);
        auto *label = new QLabel(QStringLiteral("会员卡号："), panel);
        edt_hykh = new QLineEdit(panel);
        edt_hykh->setObjectName(QStringLiteral("edt_hykh"));
        edt_hykh->setFixedWidth(180);
        label->setBuddy(edt_hykh);
        filter->addWidget(label);
        filter->addWidget(edt_hykh);
    }
    filter->addStretch(1);
    layout->addWidget(panel);

    DBGridEh1 = new FooterGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->view()->horizontalHeader()->setSectionsMovable(true);
    DBGridEh1->setColumns(setup.columns);
    DBGridEh1->setFooters(setup.footers);
    DBGridEh1->setFindEnabled(true);
    layout->addWidget(DBGridEh1, 1);

}

void RecordQueryFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void RecordQueryFrm::FormShow()
{
    const QDate today = Clock::now().date();
    edt_ksrq->setDate(today);
    edt_jzrq->setDate(today);
    if (chk_cxqb)
        chk_cxqb->setChecked(true);
    btn_cxClick();
}

void RecordQueryFrm::btn_cxClick()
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
            where << QStringLiteral("hykh like :hykh");
            params.insert(QStringLiteral("hykh"), QStringLiteral("%") + card + QStringLiteral("%"));
        }
    }
    DBGridEh1->search(QStringLiteral("select * from ") + setup_.table
            + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and "))),
        params, setup_.order);
}

void RecordQueryFrm::btn_5Click() { close(); }

void RecordQueryFrm::done(int result)
{
    // The caller fills the card number before every showing.
    if (edt_hykh)
        edt_hykh->clear();
    QDialog::done(result);
}
