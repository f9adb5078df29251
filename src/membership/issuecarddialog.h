#pragma once

#include "core/operation.h"
#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

// Issues a new member card: checks the entries, adds an unlisted car model and puts the
// first visits and money on the card.
class IssueCardDialog : public QDialog {
    Q_OBJECT
public:
    explicit IssueCardDialog(QWidget *parent = nullptr);

    QLineEdit *cardNumberEdit = nullptr;
    QComboBox *cardTypeCombo = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *mobileEdit = nullptr;
    QComboBox *carModelCombo = nullptr;
    QLineEdit *plateEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmPasswordEdit = nullptr;
    QLineEdit *amountEdit = nullptr;
    QLineEdit *visitsEdit = nullptr;
    QComboBox *paymentMethodCombo = nullptr; // 收款方式
    QPushButton *issueButton = nullptr;
    QPushButton *cancelButton = nullptr;

    void issueCard();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareForShow();
    // Enter moves on to the next control in tab order.
    bool focusNextOnEnter(QWidget *control);

    QList<QWidget *> tabOrder_;
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
