#include "app/xtdlcode.h"

#include "app/maincode.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/banner.h"
#include "ui/prompt.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QVBoxLayout>

TxtdlFrm::TxtdlFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("xtdlFrm"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setFixedSize(385, 233);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeBanner(QStringLiteral(":/img/login_banner.svg"), 385, 112, this));

    auto *form = new QGridLayout();
    form->setContentsMargins(24, 12, 16, 8);
    form->setHorizontalSpacing(8);
    auto *labName = new QLabel(QStringLiteral("用户名称："), this);
    cob_yhm = new QComboBox(this);
    cob_yhm->setObjectName(QStringLiteral("cob_yhm"));
    cob_yhm->setEditable(false);
    labName->setBuddy(cob_yhm);
    auto *labPwd = new QLabel(QStringLiteral("用户密码："), this);
    edt_mm = new QLineEdit(this);
    edt_mm->setObjectName(QStringLiteral("edt_mm"));
    edt_mm->setEchoMode(QLineEdit::Password);
    labPwd->setBuddy(edt_mm);
    auto makeButton = [this](const char *name, const QString &caption, const QString &icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(58, 58);
        return b;
    };
    btn_dl = makeButton("btn_dl", QStringLiteral("登陆"), QStringLiteral(":/img/key.svg"));
    btn_tc = makeButton("btn_tc", QStringLiteral("退出"), QStringLiteral(":/img/exit.svg"));
    form->addWidget(labName, 0, 0);
    form->addWidget(cob_yhm, 0, 1);
    form->addWidget(labPwd, 1, 0);
    form->addWidget(edt_mm, 1, 1);
    form->addWidget(btn_dl, 0, 2, 2, 1);
    form->addWidget(btn_tc, 0, 3, 2, 1);
    form->setColumnStretch(1, 1);
    outer->addLayout(form, 1);

    auto *credit = new QLabel(QStringLiteral("朔岚软件工作室 · 洗车会员计次系统"), this);
    credit->setAlignment(Qt::AlignCenter);
    credit->setStyleSheet(QStringLiteral("background:#dfe8f3;color:#35506e;padding:3px;"));
    outer->addWidget(credit);

    connect(cob_yhm, &QComboBox::activated, this, [this] { cob_yhmChange(); });
    connect(edt_mm, &QLineEdit::returnPressed, this, [this] { btn_dlClick(); }); // Enter acts as 登陆
    connect(btn_dl, &QToolButton::clicked, this, [this] { btn_dlClick(); });
    connect(btn_tc, &QToolButton::clicked, this, [this] { btn_tcClick(); });
}

void TxtdlFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TxtdlFrm::FormShow()
{
    LoggedIn = false;
    cob_yhm->clear();
    guarded([this] {
        QSqlQuery q = dm().exec(QStringLiteral("select * from userk"));
        while (q.next())
            cob_yhm->addItem(q.value(QStringLiteral("username")).toString());
    });
    cob_yhm->setCurrentIndex(-1);
    cob_yhm->setFocus();
}

void TxtdlFrm::cob_yhmChange() { edt_mm->setFocus(); }

void TxtdlFrm::btn_dlClick()
{
    const QString name = trimText(cob_yhm->currentText());
    if (name.isEmpty())
        return;
    // The password is taken exactly as typed; any row of that name whose hash it matches logs in.
    const QString typed = edt_mm->text();
    bool ok = false;
    QSqlQuery q = dm().exec(QStringLiteral("select pwd from userk where username=:username"), {{"username", name}});
    while (!ok && q.next())
        ok = Password::verify(q.value(0).toString(), typed);
    if (!ok) {
        Prompt::error(QStringLiteral("密码错误！"));
        quitProgram(0);
        return;
    }
    LoggedIn = true;
    dm().setOperatorName(name);
    if (TMainFrm *main = screens().MainFrm)
        main->setOperatorName(name);
    // The companion SMS sender; whether it starts is not our concern.
    QProcess::startDetached(QDir::current().filePath(QStringLiteral("SendMSG")), {});
    accept();
}

void TxtdlFrm::btn_tcClick() { quitProgram(0); }

void TxtdlFrm::reject()
{
    if (LoggedIn)
        QDialog::reject();
}

void TxtdlFrm::closeEvent(QCloseEvent *event)
{
    if (LoggedIn)
        event->accept();
    else
        event->ignore();
}
