/*
 * Declares the login dialog. LoggedIn is false from each program-made show until a password
 * matches, and only while it is true can the dialog be rejected or closed.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;

// The login dialog: stands between start-up and work.
class SignInDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignInDialog(QWidget *parent = nullptr);

    bool LoggedIn = false;

    QComboBox *userNameCombo = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QToolButton *signInButton = nullptr;
    QToolButton *exitButton = nullptr;

    void signIn();
    void exitProgram();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void prepareForShow();
    void moveToPassword();
};
