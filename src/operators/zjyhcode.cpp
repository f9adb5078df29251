#include "operators/zjyhcode.h"

#include "data/dmcode.h"
#include "data/password.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/text.h"
#include "operators/czyglcode.h"
#include "operators/operatorform.h"
#include "operators/rightcolumns.h"
#include "ui/prompt.h"
#include "ui/screens.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tzjyh_frm::Tzjyh_frm(QWidget *parent) : QDialog(parent)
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
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->setColumnMinimumWidth(2, 96);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void Tzjyh_frm::clearFields()
{
    edt_yhm->clear();
    edt_mm->clear();
    edt_hdmm->clear();
    edt_bz->clear();
}

void Tzjyh_frm::BitBtn1Click()
{
    const QString name = trimText(edt_yhm->text());
    if (name.isEmpty()) {
        Prompt::warn(QStringLiteral("用户名项未填，请填好！"));
        edt_yhm->setFocus();
        return;
    }
    const QString password = trimText(edt_mm->text());
    if (password.isEmpty()) {
        Prompt::warn(QStringLiteral("密码项未填，请填好！"));
        edt_mm->setFocus();
        return;
    }
    if (password != trimText(edt_hdmm->text())) {
        Prompt::warn(QStringLiteral("密码与核对密码不符！"));
        edt_mm->clear();
        edt_hdmm->clear();
        edt_mm->setFocus();
        return;
    }
    if (dm().exists(QStringLiteral("select * from userk where username=:yhm"), {{"yhm", name}})) {
        Prompt::warn(QStringLiteral("对不起该用户已经存在！"));
        edt_yhm->clear();
        edt_mm->clear();
        edt_hdmm->clear();
        edt_yhm->setFocus();
        return;
    }

    // Hashing is slow on purpose; it happens before the write lock is taken.
    const QString stored = Password::hash(password);
    QStringList columns;
    QStringList falses;
    for (const QString &right : Schema::permissionNames()) {
        columns << rightColumn(right);
        falses << QStringLiteral("0");
    }
    QVariant id;
    {
        Transaction tx(dm().db());
        dm().exec(QStringLiteral("insert into userk(username,pwd,bz) values(:username,:pwd,:bz)"),
            {{"username", name}, {"pwd", stored}, {"bz", edt_bz->toPlainText()}});
        id = dm().scalar(QStringLiteral("select last_insert_rowid()"));
        // A new operator holds no permission until one is granted.
        dm().exec(QStringLiteral("insert into rootk(username,") + columns.join(u',')
                + QStringLiteral(") values(:username,") + falses.join(u',') + u')',
            {{"username", name}});
        tx.commit();
    }
    if (Tczygl_frm *list = screens().czygl_frm)
        list->showOperator(id);
    Prompt::warn(QStringLiteral("用户名") + edt_yhm->text() + QStringLiteral("已经成功加入数据库！"));
    accept();
}

void Tzjyh_frm::BitBtn2Click() { reject(); }
