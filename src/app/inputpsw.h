#pragma once

#include <QDialog>

class QLineEdit;

// The card-password prompt of the front desk. Enter closes it accepted; the desk checks the
// typed password.
class TinputFrm : public QDialog {
    Q_OBJECT
public:
    explicit TinputFrm(QWidget *parent = nullptr);

    // The password as typed, once the prompt was accepted.
    QString password() const;

    QLineEdit *edt_mm = nullptr;
    void edt_mmKeyPress();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
};
