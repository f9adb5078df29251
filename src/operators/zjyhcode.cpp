/*
 * A fixed-size dialog that adds one operator. The caller empties it with clearFields before each
 * show. BitBtn1Click checks the name, the password and its confirmation, then whether the name is
 * already taken. Only when all of these pass does it call Operators::add, keeping the returned id
 * in savedId_ before accepting. The name and password are stored trimmed; the remark is stored as
 * typed.
 */
#include "operators/zjyhcode.h"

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

Tzjyh_frm::Tzjyh_frm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("zjyh_frm"));
    setWindowTitle(QStringLiteral("增加用户"));
    setFixedSize(435, 235);

    edt_yhm = new QLineEdit(this);
    edt_yhm->setObjectName(QStringLiteral("edt_yhm"));
    edt_mm = maskedEdit("edt_mm", u'*', this);
    edt_hdmm = maskedEdit("edt_hdmm", u'*', this);
    edt_bz = new QPlainTextEdit(this);
    edt_bz->setObjectName(QStringLiteral("edt_bz"));
    // Tab moves on to the next widget instead of typing a tab character into the remark.
    edt_bz->setTabChangesFocus(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(18, 16, 18, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(boldLabel(QStringLiteral("用  户  名："), edt_yhm, this), 0, 0);
    grid->addWidget(edt_yhm, 0, 1);
    grid->addWidget(boldLabel(QStringLiteral("密       码："), edt_mm, this), 1, 0);
    grid->addWidget(edt_mm, 1, 1);
    grid->addWidget(boldLabel(QStringLiteral("核对密码："), edt_hdmm, this), 2, 0);
    grid->addWidget(edt_hdmm, 2, 1);
    // The remark's label sits at the top of its row, which grows with the dialog's only stretching
    // row.
    grid->addWidget(boldLabel(QStringLiteral("备       注："), edt_bz, this), 3, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(edt_bz, 3, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    BitBtn1 = dialogButton("BitBtn1", QStringLiteral("增加"), QStringLiteral(":/img/tb_add.svg"), this);
    BitBtn2 = dialogButton("BitBtn2", QStringLiteral("关闭"), QStringLiteral(":/img/tb_close.svg"), this);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    // The two buttons stack in a third column spanning all four field rows, with the stretch
    // pushing them to the top.
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->setColumnMinimumWidth(2, 96);

    connectHandler(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectHandler(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void Tzjyh_frm::clearFields()
{
    // Cleared so an add from an earlier showing is not reported for a showing that adds nothing.
    savedId_ = QVariant();
    edt_yhm->clear();
    edt_mm->clear();
    edt_hdmm->clear();
    edt_bz->clear();
}

void Tzjyh_frm::BitBtn1Click()
{
    const QString name = trimText(edt_yhm->text());
    if (name.isEmpty())
        return refuseInput(edt_yhm, QStringLiteral("用户名项未填，请填好！"));
    const QString password = trimText(edt_mm->text());
    if (password.isEmpty())
        return refuseInput(edt_mm, QStringLiteral("密码项未填，请填好！"));
    // Both sides are trimmed before comparing, so "abc " and "abc" count as the same password.
    if (password != trimText(edt_hdmm->text())) {
        Prompt::warn(QStringLiteral("密码与核对密码不符！"));
        edt_mm->clear();
        edt_hdmm->clear();
        edt_mm->setFocus();
        return;
    }
    // Checked last, so the database is consulted only for otherwise valid input; a taken name
    // empties the name and both password boxes and puts the cursor back on the name.
    if (Operators::nameTaken(name)) {
        Prompt::warn(QStringLiteral("对不起该用户已经存在！"));
        edt_yhm->clear();
        edt_mm->clear();
        edt_hdmm->clear();
        edt_yhm->setFocus();
        return;
    }

    savedId_ = Operators::add(name, password, edt_bz->toPlainText());
    Prompt::warn(QStringLiteral("用户名") + edt_yhm->text() + QStringLiteral("已经成功加入数据库！"));
    accept();
}

void Tzjyh_frm::BitBtn2Click() { reject(); }
