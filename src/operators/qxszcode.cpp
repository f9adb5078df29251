/*
 * TqxszFrm edits one operator's permissions as tick boxes, one per name from
 * Schema::permissionNames(), laid out in two columns. LoadRights records the user name and ticks
 * exactly the names Operators::rightsOf returns. ToolButton1Click gathers the ticked names and
 * passes them to Operators::saveRights for the recorded name, accepting on success, while
 * ToolButton8Click rejects. Since the save targets username_, LoadRights has to run first.
 */
#include "operators/qxszcode.h"

#include "core/operators.h"
#include "data/schema.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The list lays its boxes out in two columns, filled top to bottom.
class TwoColumnList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListWidget::resizeEvent(event);
        // Half the viewport width per cell, e.g. 560 pixels wide gives 280 by 20 cells; with
        // wrapping and top-to-bottom flow the items fill the left column before the right.
        setGridSize(QSize(viewport()->width() / 2, 20));
    }
};
} // namespace

TqxszFrm::TqxszFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("qxszFrm"));
    setWindowTitle(QStringLiteral("权限设置"));
    setFixedSize(575, 329);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = makeToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton1 = addToolButton(ToolBar1, "ToolButton1", QStringLiteral("保存设置"), QStringLiteral("tb_save"));
    ToolButton8 = addToolButton(ToolBar1, "ToolButton8", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(ToolBar1);

    chklst_root = new TwoColumnList(this);
    chklst_root->setObjectName(QStringLiteral("chklst_root"));
    chklst_root->setAccessibleName(QStringLiteral("权限："));
    QFont f = chklst_root->font();
    f.setPixelSize(16);
    chklst_root->setFont(f);
    chklst_root->setFlow(QListView::TopToBottom);
    chklst_root->setWrapping(true);
    chklst_root->setResizeMode(QListView::Adjust);
    chklst_root->setUniformItemSizes(true);
    // Single selection only highlights an item; ticking is separate, through the user-checkable
    // flag.
    chklst_root->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const QString &name : Schema::permissionNames()) {
        auto *item = new QListWidgetItem(name, chklst_root);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(-1, 20));
    }
    layout->addWidget(chklst_root, 1);

    connectHandler(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectHandler(ToolButton8, &QToolButton::clicked, this, [this] { ToolButton8Click(); });
}

// Searches by text in order; returns the first match, or nullptr for an unknown name.
QListWidgetItem *TqxszFrm::box(const QString &name) const
{
    for (int i = 0; i < chklst_root->count(); ++i)
        if (chklst_root->item(i)->text() == name)
            return chklst_root->item(i);
    return nullptr;
}

void TqxszFrm::LoadRights(const QString &username)
{
    username_ = username;
    const QSet<QString> rights = Operators::rightsOf(username);
    for (const QString &name : Schema::permissionNames()) {
        const bool granted = rights.contains(name);
        // Every box found is set ticked or unticked, so nothing left from the previously loaded
        // operator survives.
        if (QListWidgetItem *item = box(name))
            item->setCheckState(granted ? Qt::Checked : Qt::Unchecked);
    }
}

void TqxszFrm::ToolButton1Click()
{
    QSet<QString> granted;
    for (const QString &name : Schema::permissionNames())
        if (const QListWidgetItem *item = box(name); item && item->checkState() == Qt::Checked)
            granted.insert(name);
    // The first row of the name, the one the permission check reads.
    if (!Operators::saveRights(username_, granted))
        return;
    // Only a true result from saveRights gets here; otherwise the editor stays open silently.
    Prompt::warn(QStringLiteral("权限设置完毕！"));
    accept();
}

void TqxszFrm::ToolButton8Click() { reject(); }
