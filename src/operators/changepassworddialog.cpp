/*
 * Changes one operator's password after checking the old one. setOperator binds the dialog to an
 * id and name, shows the name read-only, clears the three password boxes and resets saved_.
 * changePassword first checks that the new password is non-empty. It then asks
 * Operators::passwordMatches with the bound id, the shown name and the old password, and then
 * compares the confirmation. Only after all three checks does it write with Operators::setPassword
 * on the same id, set saved_ and accept.
 */
#include "operators/changepassworddialog.h"

#include "core/operators.h"
#include "data/text.h"
#include "operators/operatorform.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ChangePasswordDialog::ChangePasswordDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xgmm_frm"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(386, 235);

    userNameEdit = new QLineEdit(this);
    userNameEdit->setObjectName(QStringLiteral("edt_yhm"));
    // The old password is tested for the operator whose new password is written.
    userNameEdit->setReadOnly(true);
    // These boxes echo '@' for each character typed.
    oldPasswordEdit = maskedEdit("edt_jmm", u'@', this);
    newPasswordEdit = maskedEdit("edt_xmm", u'@', this);
    confirmPasswordEdit = maskedEdit("edt_hdmm", u'@', this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(36, 20, 36, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    grid->addWidget(boldLabel(QStringLiteral("用  户  名："), userNameEdit, this), 0, 0);
    grid->addWidget(userNameEdit, 0, 1);
    grid->addWidget(boldLabel(QStringLiteral("旧  密  码："), oldPasswordEdit, this), 1, 0);
    grid->addWidget(oldPasswordEdit, 1, 1);
    grid->addWidget(boldLabel(QStringLiteral("新  密  码："), newPasswordEdit, this), 2, 0);
    grid->addWidget(newPasswordEdit, 2, 1);
    grid->addWidget(boldLabel(QStringLiteral("核对密码："), confirmPasswordEdit, this), 3, 0);
    grid->addWidget(confirmPasswordEdit, 3, 1);
    grid->setColumnStretch(1, 1);
    // Empty row 4 takes the spare height, pushing the button row to the bottom.
    grid->setRowStretch(4, 1);

    changeButton = dialogButton("BitBtn1", QStringLiteral("修改"), QStringLiteral(":/img/tb_ok.svg"), this);
    closeButton = dialogButton("BitBtn2", QStringLiteral("关闭"), QStringLiteral(":/img/tb_close.svg"), this);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch(1);
    buttons->addWidget(changeButton);
    buttons->addWidget(closeButton);
    buttons->addStretch(1);
    // The stretches on both sides keep the two buttons centred across both columns.
    grid->addLayout(buttons, 5, 0, 1, 2);

    connectHandler(changeButton, &QPushButton::clicked, this, [this] { changePassword(); });
    connectHandler(closeButton, &QPushButton::clicked, this, [this] { closeScreen(); });
}

void ChangePasswordDialog::setOperator(const QVariant &id, const QString &username)
{
    id_ = id;
    // Reset so saved() reports only this showing.
    saved_ = false;
    userNameEdit->setText(username);
    oldPasswordEdit->clear();
    newPasswordEdit->clear();
    confirmPasswordEdit->clear();
    oldPasswordEdit->setFocus();
}

void ChangePasswordDialog::changePassword()
{
    const QString newPassword = trimText(newPasswordEdit->text());
    if (newPassword.isEmpty())
        return refuseInput(newPasswordEdit, QStringLiteral("新密码项未填，请填好！"));
    // The row tested is the row written.
    if (!Operators::passwordMatches(id_, trimText(userNameEdit->text()), trimText(oldPasswordEdit->text()))) {
        Prompt::warn(QStringLiteral("旧密码不正确！"));
        // A wrong old password clears only that box; the new and confirmation entries stay.
        oldPasswordEdit->clear();
        oldPasswordEdit->setFocus();
        return;
    }
    // The old password is checked first, so a confirmation mismatch is reported only after it
    // passed, and then all three boxes are cleared.
    if (newPassword != trimText(confirmPasswordEdit->text())) {
        Prompt::warn(QStringLiteral("新密码与核对密码不符！"));
        oldPasswordEdit->clear();
        newPasswordEdit->clear();
        confirmPasswordEdit->clear();
        oldPasswordEdit->setFocus();
        return;
    }
    Operators::setPassword(id_, newPassword);
    // Set only after setPassword returns, so an exception leaves saved() false.
    saved_ = true;
    Prompt::warn(QStringLiteral("密码更改成功！"));
    accept();
}

void ChangePasswordDialog::closeScreen() { reject(); }
