#pragma once

#include "core/operation.h"
#include "ui/correctionform.h"

#include <QVariant>

class QLineEdit;

// Moves a lost card to a new card number.
class ReissueCardDialog : public CorrectionForm {
    Q_OBJECT
public:
    explicit ReissueCardDialog(QWidget *parent = nullptr);

    QLineEdit *oldCardNumberEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *balanceEdit = nullptr;
    QLineEdit *newCardNumberEdit = nullptr;

    // The card as the member list shows it; the new number starts empty.
    void setCard(const QVariantMap &row);
    // The new number, once the card was moved.
    QString newCardNo() const { return newCardNo_; }

protected:
    bool apply() override;

private:
    QVariant id_;
    QString newCardNo_;
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
