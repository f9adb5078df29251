/*
 * A fixed-size dialog that lists six data groups as check boxes in two columns. 清除所选 asks for
 * confirmation, then clears each checked group through ClearData::clearGroup, passing the item's
 * caption. 反选 flips every check, and 关闭 closes the dialog. An item's row in the list is also its
 * index into Schema::kGroups, so the captions and that array must stay in the same order.
 */
#include "maintenance/cleardatadialog.h"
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

ClearDataDialog::ClearDataDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("qczlFrm"));
    setWindowTitle(QStringLiteral("清除资料"));
    setFixedSize(485, 276);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolBar *bar = makeToolBar(this);
    clearButton = addToolButton(bar, "ToolButton1", QStringLiteral("清除所选"), QStringLiteral("tb_clear"));
    bar->addSeparator();
    invertButton = addToolButton(bar, "btn_2", QStringLiteral("反选"), QStringLiteral("tb_invert"));
    closeButton = addToolButton(bar, "btn_1", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(bar);

    auto *frame = new QGroupBox(QStringLiteral("请选择要清除的资料"), this);
    auto *inner = new QVBoxLayout(frame);
    groupsList = new QListWidget(frame);
    groupsList->setObjectName(QStringLiteral("chklst_item"));
    groupsList->setAccessibleName(QStringLiteral("请选择要清除的资料"));
    // Two columns, filled row by row.
    groupsList->setFlow(QListView::LeftToRight);
    groupsList->setWrapping(true);
    // Cells are 205 pixels wide and one text line plus 16 high; in the 485-wide window two cells
    // fit across and a third wraps to the next row.
    groupsList->setGridSize(QSize(205, groupsList->fontMetrics().height() + 16));
    // Nothing is highlighted; only the check states are read.
    groupsList->setSelectionMode(QAbstractItemView::NoSelection);
    // The order is the order of Schema::kGroups.
    for (const char *name : { "车型档案", "会员档案", "会员消费记录", "会员充值记录", "操作员库", "系统参数" }) {
        auto *item = new QListWidgetItem(QString::fromUtf8(name), groupsList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    inner->addWidget(groupsList);
    auto *frameRow = new QVBoxLayout();
    frameRow->setContentsMargins(8, 8, 8, 8);
    frameRow->addWidget(frame);
    layout->addLayout(frameRow, 1);

    connectHandler(clearButton, &QToolButton::clicked, this, [this] { clearChecked(); });
    connectHandler(invertButton, &QToolButton::clicked, this, [this] { invertChecks(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { closeScreen(); });
}

void ClearDataDialog::clearChecked()
{
    // Nothing is cleared unless the operator confirms.
    if (!Prompt::ask(QStringLiteral("确定要清除所选项目资料吗？")))
        return;
    // In the fixed order, whatever order they were checked in. Each group runs in one
    // transaction; a failure is reported by the application and stops here.
    for (int i = 0; i < groupsList->count(); ++i)
        if (groupsList->item(i)->checkState() == Qt::Checked)
            ClearData::clearGroup(Schema::kGroups[i], groupsList->item(i)->text());
    // Shown after the loop even when no item was checked.
    Prompt::warn(QStringLiteral("被选项目相关数据已被清除！"));
}

void ClearDataDialog::invertChecks()
{
    for (int i = 0; i < groupsList->count(); ++i) {
        QListWidgetItem *item = groupsList->item(i);
        // Every item flips, so with none checked 反选 checks all six.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void ClearDataDialog::closeScreen() { close(); }
