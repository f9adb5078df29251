/*
 * Runs the login dialog that stands between start-up and work. The constructor takes the controls
 * made by buildLoginLayout and wires them: picking a name moves focus to the password, Enter or
 * the sign-in button calls signIn, the exit button calls exitProgram. Each show the program makes
 * clears LoggedIn and refills the name list from Operators::names(). A matching password sets
 * LoggedIn, records the operator in the data module, starts the SMS sender and accepts; until then
 * reject and closeEvent refuse, so Escape and the title-bar close do nothing.
 */
#include "app/signindialog.h"

#include "app/loginlayout.h"
#include "app/senderstart.h"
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
#include <QLineEdit>
#include <QToolButton>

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
    // Only a show made by the program resets the form; a spontaneous one from the window system
    // keeps what was already picked and typed.
    if (!event->spontaneous())
        prepareForShow();
}

void SignInDialog::prepareForShow()
{
    LoggedIn = false;
    userNameCombo->clear();
    guarded([this] { userNameCombo->addItems(Operators::names()); });
    // No name is preselected, so signIn returns at once until the operator picks or types one.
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
    // A wrong password gives no second try: the error box is shown and then quitProgram(0) is
    // called.
    if (!Operators::checkLogin(name, typed)) {
        Prompt::error(QStringLiteral("密码错误！"));
        quitProgram(0);
        return;
    }
    // From here on reject and closeEvent let the dialog go.
    LoggedIn = true;
    dm().setOperatorName(name);
    // The companion SMS sender; whether it starts is not our concern.
    startSender(QDir::currentPath(), QCoreApplication::applicationDirPath());
    accept();
}

void SignInDialog::exitProgram() { quitProgram(0); }

// Escape reaches the dialog through reject, so before login it is swallowed.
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
