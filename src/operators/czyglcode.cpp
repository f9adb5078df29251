/*
 * Operator management window: lists operators and runs the add, change-password, delete and
 * permission actions from its toolbar. The list opens on each show the application itself makes.
 * Each action first passes requireRight with its own right name. It then either edits in place or
 * fills a dialog from screens() and shows it modally. When the dialog reports a write,
 * showOperator rereads the list with the affected operator selected. The name 管理员 and the row with
 * id 1 are protected from deletion, and that name is also barred from permission editing.
 */
#include "operators/czyglcode.h"

#include "core/operators.h"
#include "operators/qxszcode.h"
#include "operators/xgczyzlcode.h"
#include "operators/zjyhcode.h"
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
const QString kAdmin = QStringLiteral("管理员");

// The list leaves the password column in the table.
const QString kListSql = QStringLiteral("select id,username,bz from userk");

} // namespace

Tczygl_frm::Tczygl_frm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("czygl_frm"));
    setWindowTitle(QStringLiteral("操作员管理"));
    setFixedSize(504, 330);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = makeToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton1 = addToolButton(ToolBar1, "ToolButton1", QStringLiteral("增加操作员"), QStringLiteral("tb_add"));
    ToolButton2 = addToolButton(ToolBar1, "ToolButton2", QStringLiteral("修改密码"), QStringLiteral("tb_key"));
    ToolButton3 = addToolButton(ToolBar1, "ToolButton3", QStringLiteral("删除操作员"), QStringLiteral("tb_delete"));
    ToolButton4 = addToolButton(ToolBar1, "ToolButton4", QStringLiteral("权限设置"), QStringLiteral("tb_rights"));
    ToolButton5 = addToolButton(ToolBar1, "ToolButton5", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(ToolBar1);

    DBGridEh2 = new FooterGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setColumns({ { QStringLiteral("username"), QStringLiteral("用户名称"), 160 },
        { QStringLiteral("bz"), QStringLiteral("备注"), 270 } });
    DBGridEh2->setFooters({});
    DBGridEh2->view()->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGridEh2, 1);

    connectHandler(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connectHandler(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connectHandler(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connectHandler(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    connectHandler(ToolButton5, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
}

// Spontaneous shows come from the window system, such as restoring a minimised window; only shows
// the application requests reread the list.
void Tczygl_frm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// The query also reads id, which the grid does not display but selection and deletion use.
void Tczygl_frm::openList() { DBGridEh2->open(kListSql); }

void Tczygl_frm::FormShow()
{
    guarded([this] { openList(); });
}

QVariant Tczygl_frm::selectedId() const { return DBGridEh2->value(QStringLiteral("id")); }

QString Tczygl_frm::selectedUserName() const { return DBGridEh2->value(QStringLiteral("username")).toString(); }

void Tczygl_frm::showOperator(const QVariant &id)
{
    // Reopened first so the row written by the dialog is present before it is selected.
    openList();
    DBGridEh2->selectWhere(QStringLiteral("id"), id);
}

void Tczygl_frm::ToolButton1Click()
{
    if (!requireRight(QStringLiteral("增加操作员")))
        return;
    Tzjyh_frm *dialog = screens().zjyh_frm;
    if (!dialog)
        return;
    // The dialog is prepared before every modal show; the list is reread only when savedId() comes
    // back valid.
    dialog->clearFields();
    showModal(*dialog);
    if (dialog->savedId().isValid())
        showOperator(dialog->savedId());
}

void Tczygl_frm::ToolButton2Click()
{
    if (!requireRight(QStringLiteral("修改密码")))
        return;
    Txgmm_frm *dialog = screens().xgmm_frm;
    if (!dialog)
        return;
    // With an empty list the id is invalid and the name empty, and the dialog is still shown.
    dialog->setOperator(selectedId(), selectedUserName());
    showModal(*dialog);
    if (dialog->saved())
        showOperator(dialog->operatorId());
}

void Tczygl_frm::ToolButton3Click()
{
    if (!requireRight(QStringLiteral("删除操作员")))
        return;
    // Every failure from here on leaves the list as it was, without a word.
    try {
        const QString name = selectedUserName();
        const QVariant id = selectedId();
        // Two independent guards: the name 管理员 is refused whatever its id, and id 1 is refused
        // whatever its name, e.g. a row with id 1 named alice.
        if (name == kAdmin)
            return;
        if (id.isValid() && !id.isNull() && id.toLongLong() == 1)
            return;
        if (!Prompt::ask(QStringLiteral("确定要删除该用户吗？")))
            return;
        // Checked after the confirmation question, so with no current row the user is asked and
        // then nothing happens.
        if (!DBGridEh2->hasCurrent())
            return;
        Operators::remove(id, name);
        DBGridEh2->reopen();
    } catch (const std::exception &) {
    }
}

void Tczygl_frm::ToolButton4Click()
{
    if (!requireRight(QStringLiteral("权限设置")))
        return;
    if (DBGridEh2->rowCount() == 0) {
        Prompt::warn(QStringLiteral("没有可编辑的用户！"));
        return;
    }
    const QString name = selectedUserName();
    if (name == kAdmin) {
        Prompt::warn(QStringLiteral("不能编辑超级用户的权限！"));
        return;
    }
    TqxszFrm *editor = screens().qxszFrm;
    if (!editor)
        return;
    // Loaded before the modal show so the boxes reflect the stored rights of that name.
    editor->LoadRights(name);
    showModal(*editor);
}

void Tczygl_frm::ToolButton5Click() { close(); }
