#pragma once

#include "core/operation.h"
#include "ui/correctionform.h"

#include <QVariant>

class QLineEdit;

// Reverses one consumption record with the reason the operator types.
class ReverseConsumptionDialog : public CorrectionForm {
    Q_OBJECT
public:
    explicit ReverseConsumptionDialog(QWidget *parent = nullptr);

    QLineEdit *cardNumberEdit = nullptr;
    QLineEdit *timeEdit = nullptr;
    QLineEdit *consumptionEdit = nullptr;
    QLineEdit *reasonEdit = nullptr;

    // The record as the consumption list shows it; the reason starts empty.
    void setRecord(const QVariant &id, const QString &cardNo, const QString &time, const QString &what);

protected:
    bool apply() override;

private:
    QVariant id_;
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
