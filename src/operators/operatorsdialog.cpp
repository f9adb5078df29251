/*
 * Operator management window: a list of operators under a toolbar with add, change-password,
 * delete, permissions and close actions. prepareForShow opens the list whenever the application
 * shows the window. Each action first passes requireRight with its own right name. The add and
 * change-password actions fill a dialog taken from screens() and show it modally; when that dialog
 * reports a write, showOperator rereads the list and selects the affected id. Deletion refuses the
 * name 管理员 and the id 1, and permission editing refuses that name and an empty list.
 */
#include "operators/operatorsdialog.h"

#include "core/operators.h"
#include "operators/addoperatordialog.h"
#include "operators/changepassworddialog.h"
#include "operators/permissionsdialog.h"
#include "ui/application.h"
#include "ui/footergrid.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/screens.h"
#include "ui/seams.h"
#include "ui/toolbar.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The name treated as the super user: it can be neither deleted nor have its permissions edited.
const QString kAdmin = QStringLiteral("管理员");

// The list leaves the password column in the table.
const QString kListSql = QStringLiteral("select id,username,bz from userk");

} // namespace

OperatorsDialog::OperatorsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("czygl_frm"));
    setWindowTitle(QStringLiteral("操作员管理"));
    setFixedSize(504, 330);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = makeToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    addOperatorButton = addToolButton(toolBar, "ToolButton1", QStringLiteral("增加操作员"), QStringLiteral("tb_add"));
    changePasswordButton = addToolButton(toolBar, "ToolButton2", QStringLiteral("修改密码"), QStringLiteral("tb_key"));
    deleteOperatorButton
        = addToolButton(toolBar, "ToolButton3", QStringLiteral("删除操作员"), QStringLiteral("tb_delete"));
    permissionsButton = addToolButton(toolBar, "ToolButton4", QStringLiteral("权限设置"), QStringLiteral("tb_rights"));
    closeButton = addToolButton(toolBar, "ToolButton5", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(toolBar);

    operatorsGrid = new FooterGrid(this);
    operatorsGrid->setObjectName(QStringLiteral("DBGridEh2"));
    operatorsGrid->setColumns({ { QStringLiteral("username"), QStringLiteral("用户名称"), 160 },
        { QStringLiteral("bz"), QStringLiteral("备注"), 270 } });
    operatorsGrid->setFooters({});
    operatorsGrid->view()->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(operatorsGrid, 1);

    connectHandler(addOperatorButton, &QToolButton::clicked, this, [this] { addOperator(); });
    connectHandler(changePasswordButton, &QToolButton::clicked, this, [this] { changePassword(); });
    connectHandler(deleteOperatorButton, &QToolButton::clicked, this, [this] { deleteOperator(); });
    connectHandler(permissionsButton, &QToolButton::clicked, this, [this] { editPermissions(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { closeScreen(); });
}

// A spontaneous show comes from the window system, such as un-minimising; rereading the list is
// left to shows the application asks for.
void OperatorsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareForShow();
}

// The grid shows username and bz; id is read only for selection and deletion.
void OperatorsDialog::openList() { operatorsGrid->open(kListSql); }

void OperatorsDialog::prepareForShow()
{
    guarded([this] { openList(); });
}

QVariant OperatorsDialog::selectedId() const { return operatorsGrid->value(QStringLiteral("id")); }

QString OperatorsDialog::selectedUserName() const
{
    return operatorsGrid->value(QStringLiteral("username")).toString();
}

// Opening first makes the newly written row present before selectWhere looks for it.
void OperatorsDialog::showOperator(const QVariant &id)
{
    openList();
    operatorsGrid->selectWhere(QStringLiteral("id"), id);
}

void OperatorsDialog::addOperator()
{
    if (!requireRight(QStringLiteral("增加操作员")))
        return;
    AddOperatorDialog *dialog = screens().addOperatorDialog;
    // With no dialog registered in screens() the action does nothing.
    if (!dialog)
        return;
    dialog->clearFields();
    showModal(*dialog);
    // AddOperatorDialog resets savedId only in clearFields and sets it only after a successful
    // add, so a valid id means this showing added that operator.
    if (dialog->savedId().isValid())
        showOperator(dialog->savedId());
}

void OperatorsDialog::changePassword()
{
    if (!requireRight(QStringLiteral("修改密码")))
        return;
    ChangePasswordDialog *dialog = screens().changePasswordDialog;
    if (!dialog)
        return;
    dialog->setOperator(selectedId(), selectedUserName());
    showModal(*dialog);
    // saved() is reset by setOperator and set only after the write, so the list is reread only
    // when the password actually changed.
    if (dialog->saved())
        showOperator(dialog->operatorId());
}

void OperatorsDialog::deleteOperator()
{
    if (!requireRight(QStringLiteral("删除操作员")))
        return;
    // Every failure from here on leaves the list as it was, without a word.
    try {
        const QString name = selectedUserName();
        const QVariant id = selectedId();
        if (name == kAdmin)
            return;
        // The id guard is independent of the name: a row with id 1 named alice is still kept.
        if (id.isValid() && !id.isNull() && id.toLongLong() == 1)
            return;
        if (!Prompt::ask(QStringLiteral("确定要删除该用户吗？")))
            return;
        // Checked after the question, so with no current row the user confirms and nothing is
        // removed.
        if (!operatorsGrid->hasCurrent())
            return;
        Operators::remove(id, name);
        operatorsGrid->reopen();
    } catch (const std::exception &) {
    }
}

void OperatorsDialog::editPermissions()
{
    if (!requireRight(QStringLiteral("权限设置")))
        return;
    if (operatorsGrid->rowCount() == 0) {
        Prompt::warn(QStringLiteral("没有可编辑的用户！"));
        return;
    }
    const QString name = selectedUserName();
    if (name == kAdmin) {
        Prompt::warn(QStringLiteral("不能编辑超级用户的权限！"));
        return;
    }
    PermissionsDialog *editor = screens().permissionsDialog;
    if (!editor)
        return;
    // loadRights records the name that save later writes to, so it must run before the modal show.
    editor->loadRights(name);
    showModal(*editor);
}

void OperatorsDialog::closeScreen() { close(); }
