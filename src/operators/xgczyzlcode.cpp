/*
 * A fixed-size dialog that changes one operator's password. The caller binds it to an operator
 * with setOperator, which also resets saved_ and empties the password boxes. BitBtn1Click checks,
 * in order, that a new password was typed, that the old password matches that operator's id and
 * name, and that the confirmation matches. Only then does it write through Operators::setPassword
 * and accept. Afterwards saved() and operatorId() let the caller read the outcome of the modal
 * run.
 */
#include "operators/xgczyzlcode.h"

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

Txgmm_frm::Txgmm_frm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xgmm_frm"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(386, 235);

    edt_yhm = new QLineEdit(this);
    edt_yhm->setObjectName(QStringLiteral("edt_yhm"));
    // The old password is tested for the operator whose new password is written.
    edt_yhm->setReadOnly(true);
    edt_jmm = maskedEdit("edt_jmm", u'@', this);
    edt_xmm = maskedEdit("edt_xmm", u'@', this);
    edt_hdmm = maskedEdit("edt_hdmm", u'@', this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(36, 20, 36, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    grid->addWidget(boldLabel(QStringLiteral("用  户  名："), edt_yhm, this), 0, 0);
    grid->addWidget(edt_yhm, 0, 1);
    grid->addWidget(boldLabel(QStringLiteral("旧  密  码："), edt_jmm, this), 1, 0);
    grid->addWidget(edt_jmm, 1, 1);
    grid->addWidget(boldLabel(QStringLiteral("新  密  码："), edt_xmm, this), 2, 0);
    grid->addWidget(edt_xmm, 2, 1);
    grid->addWidget(boldLabel(QStringLiteral("核对密码："), edt_hdmm, this), 3, 0);
    grid->addWidget(edt_hdmm, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    BitBtn1 = dialogButton("BitBtn1", QStringLiteral("修改"), QStringLiteral(":/img/tb_ok.svg"), this);
    BitBtn2 = dialogButton("BitBtn2", QStringLiteral("关闭"), QStringLiteral(":/img/tb_close.svg"), this);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connectHandler(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectHandler(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void Txgmm_frm::setOperator(const QVariant &id, const QString &username)
{
    id_ = id;
    // Reset here so saved() speaks only of the showing that follows; closing with 关闭 leaves it
    // false.
    saved_ = false;
    edt_yhm->setText(username);
    edt_jmm->clear();
    edt_xmm->clear();
    edt_hdmm->clear();
    edt_jmm->setFocus();
}

void Txgmm_frm::BitBtn1Click()
{
    const QString newPassword = trimText(edt_xmm->text());
    // An empty new password is refused before the old one is looked up at all.
    if (newPassword.isEmpty())
        return refuseInput(edt_xmm, QStringLiteral("新密码项未填，请填好！"));
    // The row tested is the row written.
    if (!Operators::passwordMatches(id_, trimText(edt_yhm->text()), trimText(edt_jmm->text()))) {
        Prompt::warn(QStringLiteral("旧密码不正确！"));
        edt_jmm->clear();
        edt_jmm->setFocus();
        return;
    }
    // A mismatch empties all three boxes, the old password included, so the whole entry starts
    // again from 旧密码.
    if (newPassword != trimText(edt_hdmm->text())) {
        Prompt::warn(QStringLiteral("新密码与核对密码不符！"));
        edt_jmm->clear();
        edt_xmm->clear();
        edt_hdmm->clear();
        edt_jmm->setFocus();
        return;
    }
    // Written by id_, the same key passwordMatches was given, not by the name shown in the box.
    Operators::setPassword(id_, newPassword);
    saved_ = true;
    Prompt::warn(QStringLiteral("密码更改成功！"));
    accept();
}

// Rejecting leaves saved_ false, as setOperator set it.
void Txgmm_frm::BitBtn2Click() { reject(); }
