#include "app/signindialog.h"

#include "app/loginlayout.h"
#include "core/operators.h"
#include "data/dmcode.h"
#include "data/shopfolder.h"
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

namespace {
// The companion SMS sender; whether it starts is not our concern.
void startSender()
{
    const QString shop = QDir::currentPath();
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // A shop started from the source folder has none beside its database, so the one built with the
    // program stands in.
    QString sender = QDir(shop).filePath(QStringLiteral("SendMSG"));
    if (!QFileInfo(sender).isFile())
        sender = programFolder.filePath(QStringLiteral("SendMSG"));
    // Installed, the user's systemd runs it, once per shop folder, and keeps its log; without a user
    // session (or the unit) it is started as before.
    if (!QFileInfo(programFolder.filePath(QStringLiteral("../lib/systemd/user/carwash-sendmsg@.service"))).isFile()) {
        QProcess::startDetached(sender, {}, shop);
        return;
    }
    auto *systemctl = new QProcess(qApp);
    QObject::connect(systemctl, &QProcess::finished, systemctl, [=](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            QProcess::startDetached(sender, {}, shop);
        systemctl->deleteLater();
    });
    QObject::connect(systemctl, &QProcess::errorOccurred, systemctl, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        QProcess::startDetached(sender, {}, shop);
        systemctl->deleteLater();
    });
    systemctl->start(QStringLiteral("systemctl"),
        { QStringLiteral("--user"), QStringLiteral("--no-block"), QStringLiteral("start"),
            ShopFolder::senderUnit(shop) });
}
} // namespace

SignInDialog::SignInDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xtdlFrm"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setFixedSize(385, 233);

    const LoginControls c = buildLoginLayout(this);
    userNameCombo = c.userNameCombo;
    passwordEdit = c.passwordEdit;
    signInButton = c.signInButton;
    exitButton = c.exitButton;

    connectHandler(userNameCombo, &QComboBox::activated, this, [this] { moveToPassword(); });
    connectHandler(passwordEdit, &QLineEdit::returnPressed, this, [this] { signIn(); }); // Enter acts as 登陆
    connectHandler(signInButton, &QToolButton::clicked, this, [this] { signIn(); });
    connectHandler(exitButton, &QToolButton::clicked, this, [this] { exitProgram(); });
}

void SignInDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareForShow();
}

void SignInDialog::prepareForShow()
{
    LoggedIn = false;
    userNameCombo->clear();
    guarded([this] { userNameCombo->addItems(Operators::names()); });
    userNameCombo->setCurrentIndex(-1);
    userNameCombo->setFocus();
}

void SignInDialog::moveToPassword() { passwordEdit->setFocus(); }

void SignInDialog::signIn()
{
    const QString name = trimText(userNameCombo->currentText());
    if (name.isEmpty())
        return;
    // The password is taken exactly as typed; any row of that name whose hash it matches logs in.
    const QString typed = passwordEdit->text();
    if (!Operators::checkLogin(name, typed)) {
        Prompt::error(QStringLiteral("密码错误！"));
        quitProgram(0);
        return;
    }
    LoggedIn = true;
    dm().setOperatorName(name);
    startSender();
    accept();
}

void SignInDialog::exitProgram() { quitProgram(0); }

void SignInDialog::reject()
{
    if (LoggedIn)
        QDialog::reject();
}

void SignInDialog::closeEvent(QCloseEvent *event)
{
    if (LoggedIn)
        event->accept();
    else
        event->ignore();
}
