#pragma once

#include "queries/recordquery.h"

// The recharge records of a card (or of all cards) over a date range, newest first.
class ThyczcxFrm : public RecordQueryFrm {
    Q_OBJECT
public:
    explicit ThyczcxFrm(QWidget *parent = nullptr);
};
