/*
 * Collects a new operator's name, password typed twice and remark, and writes the operator only
 * when every check passes. addOperator checks in order that the name is non-empty, the password is
 * non-empty, the two passwords are equal and the name is not already taken. Only then does
 * Operators::add run; its id goes to savedId_ and the dialog accepts. savedId_ is reset only by
 * clearFields, so the caller must clear before each show for savedId() to reflect that showing
 * alone. Close rejects without writing.
 */
#include "operators/addoperatordialog.h"

#include "core/operators.h"
#include "data/text.h"
#include "operators/operatorform.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddOperatorDialog::AddOperatorDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("zjyh_frm"));
    setWindowTitle(QStringLiteral("增加用户"));
    setFixedSize(435, 235);

    userNameEdit = new QLineEdit(this);
    userNameEdit->setObjectName(QStringLiteral("edt_yhm"));
    passwordEdit = maskedEdit("edt_mm", u'*', this);
    confirmPasswordEdit = maskedEdit("edt_hdmm", u'*', this);
    remarkEdit = new QPlainTextEdit(this);
    remarkEdit->setObjectName(QStringLiteral("edt_bz"));
    // Tab leaves the remark box instead of typing a tab character, so keyboard users can reach the
    // buttons.
    remarkEdit->setTabChangesFocus(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(18, 16, 18, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(boldLabel(QStringLiteral("用  户  名："), userNameEdit, this), 0, 0);
    grid->addWidget(userNameEdit, 0, 1);
    grid->addWidget(boldLabel(QStringLiteral("密       码："), passwordEdit, this), 1, 0);
    grid->addWidget(passwordEdit, 1, 1);
    grid->addWidget(boldLabel(QStringLiteral("核对密码："), confirmPasswordEdit, this), 2, 0);
    grid->addWidget(confirmPasswordEdit, 2, 1);
    grid->addWidget(boldLabel(QStringLiteral("备       注："), remarkEdit, this), 3, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(remarkEdit, 3, 1);
    // Row 3 takes the spare height, so the remark box grows while the single-line rows keep their
    // size.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    addButton = dialogButton("BitBtn1", QStringLiteral("增加"), QStringLiteral(":/img/tb_add.svg"), this);
    closeButton = dialogButton("BitBtn2", QStringLiteral("关闭"), QStringLiteral(":/img/tb_close.svg"), this);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(addButton);
    buttons->addWidget(closeButton);
    buttons->addStretch(1);
    // The button column spans rows 0 to 3 beside the fields.
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->setColumnMinimumWidth(2, 96);

    connectHandler(addButton, &QPushButton::clicked, this, [this] { addOperator(); });
    connectHandler(closeButton, &QPushButton::clicked, this, [this] { closeScreen(); });
}

void AddOperatorDialog::clearFields()
{
    savedId_ = QVariant();
    userNameEdit->clear();
    passwordEdit->clear();
    confirmPasswordEdit->clear();
    remarkEdit->clear();
}

void AddOperatorDialog::addOperator()
{
    const QString name = trimText(userNameEdit->text());
    if (name.isEmpty())
        return refuseInput(userNameEdit, QStringLiteral("用户名项未填，请填好！"));
    const QString password = trimText(passwordEdit->text());
    if (password.isEmpty())
        return refuseInput(passwordEdit, QStringLiteral("密码项未填，请填好！"));
    // Both sides are trimmed, so "abc " and "abc" count as equal.
    if (password != trimText(confirmPasswordEdit->text())) {
        Prompt::warn(QStringLiteral("密码与核对密码不符！"));
        // A mismatch clears both password boxes but keeps the name.
        passwordEdit->clear();
        confirmPasswordEdit->clear();
        passwordEdit->setFocus();
        return;
    }
    if (Operators::nameTaken(name)) {
        Prompt::warn(QStringLiteral("对不起该用户已经存在！"));
        userNameEdit->clear();
        passwordEdit->clear();
        confirmPasswordEdit->clear();
        userNameEdit->setFocus();
        return;
    }

    // The stored password is the trimmed one; the remark is passed as typed.
    savedId_ = Operators::add(name, password, remarkEdit->toPlainText());
    Prompt::warn(QStringLiteral("用户名") + userNameEdit->text() + QStringLiteral("已经成功加入数据库！"));
    accept();
}

void AddOperatorDialog::closeScreen() { reject(); }
