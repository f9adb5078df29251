#pragma once

#include <QDialog>

class QLineEdit;

// The card-password prompt of the front desk. Enter closes it accepted; the desk checks the
// typed password.
class CardPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardPasswordDialog(QWidget *parent = nullptr);

    // The password as typed, once the prompt was accepted.
    QString password() const;

    QLineEdit *passwordEdit = nullptr;
    void acceptPassword();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepareForShow();
};
