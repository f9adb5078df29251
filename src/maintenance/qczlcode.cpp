/*
 * Builds the same clear-data dialog as ClearDataDialog under the member names ToolButton1, btn_2,
 * btn_1 and chklst_item. ToolButton1Click confirms, then passes each checked group to
 * ClearData::clearGroup. btn_2Click flips every check, and btn_1Click closes the dialog. The row
 * of an item in chklst_item is its index into Schema::kGroups, so the two orders must match.
 */
#include "maintenance/qczlcode.h"
#include "core/cleardata.h"

#include "data/dmcode.h"
#include "data/schema.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QGroupBox>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TqczlFrm::TqczlFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("qczlFrm"));
    setWindowTitle(QStringLiteral("清除资料"));
    setFixedSize(485, 276);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolBar *bar = makeToolBar(this);
    ToolButton1 = addToolButton(bar, "ToolButton1", QStringLiteral("清除所选"), QStringLiteral("tb_clear"));
    bar->addSeparator();
    btn_2 = addToolButton(bar, "btn_2", QStringLiteral("反选"), QStringLiteral("tb_invert"));
    btn_1 = addToolButton(bar, "btn_1", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(bar);

    auto *frame = new QGroupBox(QStringLiteral("请选择要清除的资料"), this);
    auto *inner = new QVBoxLayout(frame);
    chklst_item = new QListWidget(frame);
    chklst_item->setObjectName(QStringLiteral("chklst_item"));
    chklst_item->setAccessibleName(QStringLiteral("请选择要清除的资料"));
    // Two columns, filled row by row.
    chklst_item->setFlow(QListView::LeftToRight);
    chklst_item->setWrapping(true);
    // Cells are 205 pixels wide and one text line plus 16 high, so two fit across the 485-wide
    // window before wrapping.
    chklst_item->setGridSize(QSize(205, chklst_item->fontMetrics().height() + 16));
    // No highlighting; only the check states matter.
    chklst_item->setSelectionMode(QAbstractItemView::NoSelection);
    // The order is the order of Schema::kGroups.
    for (const char *name : { "车型档案", "会员档案", "会员消费记录", "会员充值记录", "操作员库", "系统参数" }) {
        auto *item = new QListWidgetItem(QString::fromUtf8(name), chklst_item);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    inner->addWidget(chklst_item);
    auto *frameRow = new QVBoxLayout();
    frameRow->setContentsMargins(8, 8, 8, 8);
    frameRow->addWidget(frame);
    layout->addLayout(frameRow, 1);

    connectHandler(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectHandler(btn_2, &QToolButton::clicked, this, [this] { btn_2Click(); });
    connectHandler(btn_1, &QToolButton::clicked, this, [this] { btn_1Click(); });
}

void TqczlFrm::ToolButton1Click()
{
    // A refusal leaves every group as it was.
    if (!Prompt::ask(QStringLiteral("确定要清除所选项目资料吗？")))
        return;
    // In the fixed order, whatever order they were checked in. Each group runs in one
    // transaction; a failure is reported by the application and stops here.
    for (int i = 0; i < chklst_item->count(); ++i)
        if (chklst_item->item(i)->checkState() == Qt::Checked)
            ClearData::clearGroup(Schema::kGroups[i], chklst_item->item(i)->text());
    // Shown even when nothing was checked.
    Prompt::warn(QStringLiteral("被选项目相关数据已被清除！"));
}

void TqczlFrm::btn_2Click()
{
    for (int i = 0; i < chklst_item->count(); ++i) {
        QListWidgetItem *item = chklst_item->item(i);
        // Flips each item, so with none checked all become checked.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TqczlFrm::btn_1Click() { close(); }
