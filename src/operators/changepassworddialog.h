#pragma once

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPushButton;

// Changes the password of the operator selected in operator management.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget *parent = nullptr);

    QLineEdit *userNameEdit = nullptr; // read-only: the operator whose password changes
    QLineEdit *oldPasswordEdit = nullptr;
    QLineEdit *newPasswordEdit = nullptr;
    QLineEdit *confirmPasswordEdit = nullptr;
    QPushButton *changeButton = nullptr; // 修改
    QPushButton *closeButton = nullptr; // 关闭

    // Binds the dialog to one operator (invalid id and empty name for none) and empties the
    // three password boxes; the caller does it before every show.
    void setOperator(const QVariant &id, const QString &username);
    void changePassword();
    void closeScreen();

    // Whether the last showing changed the password.
    bool saved() const { return saved_; }
    QVariant operatorId() const { return id_; }

private:
    QVariant id_;
    bool saved_ = false;
};
