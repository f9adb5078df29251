/*
 * Edits one operator's permissions as a two-column list of tick boxes, one per name from
 * Schema::permissionNames(). loadRights stores the user name and ticks the boxes whose names are
 * in Operators::rightsOf. save collects the ticked names and hands them to Operators::saveRights
 * for that stored name, accepting only when it returns true. loadRights must run before save,
 * since save writes to whatever name the last load stored.
 */
#include "operators/permissionsdialog.h"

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
        // Each grid cell is half the viewport wide, e.g. a 560-pixel viewport gives 280 by 20
        // cells, so with top-to-bottom flow and wrapping the boxes fill the left column, then the
        // right.
        setGridSize(QSize(viewport()->width() / 2, 20));
    }
};
} // namespace

PermissionsDialog::PermissionsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("qxszFrm"));
    setWindowTitle(QStringLiteral("权限设置"));
    setFixedSize(575, 329);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = makeToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    saveButton = addToolButton(toolBar, "ToolButton1", QStringLiteral("保存设置"), QStringLiteral("tb_save"));
    closeButton = addToolButton(toolBar, "ToolButton8", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(toolBar);

    permissionsList = new TwoColumnList(this);
    permissionsList->setObjectName(QStringLiteral("chklst_root"));
    permissionsList->setAccessibleName(QStringLiteral("权限："));
    QFont f = permissionsList->font();
    f.setPixelSize(16);
    permissionsList->setFont(f);
    permissionsList->setFlow(QListView::TopToBottom);
    permissionsList->setWrapping(true);
    permissionsList->setResizeMode(QListView::Adjust);
    permissionsList->setUniformItemSizes(true);
    permissionsList->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const QString &name : Schema::permissionNames()) {
        auto *item = new QListWidgetItem(name, permissionsList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The 20-pixel height matches the grid cell height set on resize.
        item->setSizeHint(QSize(-1, 20));
    }
    layout->addWidget(permissionsList, 1);

    connectHandler(saveButton, &QToolButton::clicked, this, [this] { save(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { closeScreen(); });
}

// A linear search by text; the first match wins and an unknown name gives nullptr.
QListWidgetItem *PermissionsDialog::box(const QString &name) const
{
    for (int i = 0; i < permissionsList->count(); ++i)
        if (permissionsList->item(i)->text() == name)
            return permissionsList->item(i);
    return nullptr;
}

void PermissionsDialog::loadRights(const QString &username)
{
    username_ = username;
    const QSet<QString> rights = Operators::rightsOf(username);
    for (const QString &name : Schema::permissionNames()) {
        const bool granted = rights.contains(name);
        // Each listed name sets its box ticked or unticked, so ticks from the previous load are
        // overwritten.
        if (QListWidgetItem *item = box(name))
            item->setCheckState(granted ? Qt::Checked : Qt::Unchecked);
    }
}

void PermissionsDialog::save()
{
    QSet<QString> granted;
    for (const QString &name : Schema::permissionNames())
        if (const QListWidgetItem *item = box(name); item && item->checkState() == Qt::Checked)
            granted.insert(name);
    // The first row of the name, the one the permission check reads.
    if (!Operators::saveRights(username_, granted))
        return;
    // Reached only when saveRights reported success; on false the dialog stays open and shows
    // nothing itself.
    Prompt::warn(QStringLiteral("权限设置完毕！"));
    accept();
}

void PermissionsDialog::closeScreen() { reject(); }
