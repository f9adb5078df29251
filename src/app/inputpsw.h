#pragma once

#include <QDialog>

class QLineEdit;

// The card-password prompt of the front desk.
class TinputFrm : public QDialog {
    Q_OBJECT
public:
    explicit TinputFrm(QWidget *parent = nullptr);

    // The card being swiped while the prompt is up.
    QString PendingCardNo;

    QLineEdit *edt_mm = nullptr;
    void edt_mmKeyPress();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
};
