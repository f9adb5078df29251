#pragma once

#include "queries/recordquery.h"

// The consumption records of a card (or of all cards) over a date range, newest first.
class ConsumptionQuery : public RecordQuery {
    Q_OBJECT
public:
    explicit ConsumptionQuery(QWidget *parent = nullptr);

    QToolButton *reverseButton = nullptr;
    // Reverses the current record after the operator gives a reason.
    void reverseCurrent();
};
