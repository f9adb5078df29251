#include "app/xtdlcode.h"

#include "app/loginlayout.h"
#include "core/operators.h"
#include "data/dmcode.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/seams.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

TxtdlFrm::TxtdlFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xtdlFrm"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setFixedSize(385, 233);

    const LoginControls c = buildLoginLayout(this);
    cob_yhm = c.cob_yhm;
    edt_mm = c.edt_mm;
    btn_dl = c.btn_dl;
    btn_tc = c.btn_tc;

    connectHandler(cob_yhm, &QComboBox::activated, this, [this] { cob_yhmChange(); });
    connectHandler(edt_mm, &QLineEdit::returnPressed, this, [this] { btn_dlClick(); }); // Enter acts as 登陆
    connectHandler(btn_dl, &QToolButton::clicked, this, [this] { btn_dlClick(); });
    connectHandler(btn_tc, &QToolButton::clicked, this, [this] { btn_tcClick(); });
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
    guarded([this] { cob_yhm->addItems(Operators::names()); });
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
    if (!Operators::checkLogin(name, typed)) {
        Prompt::error(QStringLiteral("密码错误！"));
        quitProgram(0);
        return;
    }
    LoggedIn = true;
    dm().setOperatorName(name);
    // The companion SMS sender; whether it starts is not our concern. A shop started from the
    // source folder has none beside its database, so the one built with the program stands in.
    QString sender = QDir::current().filePath(QStringLiteral("SendMSG"));
    if (!QFileInfo(sender).isFile())
        sender = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SendMSG"));
    QProcess::startDetached(sender, {}, QDir::currentPath());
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
