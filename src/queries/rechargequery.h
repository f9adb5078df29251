#pragma once

#include "queries/recordquery.h"

// The recharge records of a card (or of all cards) over a date range, newest first.
class RechargeQuery : public RecordQuery {
    Q_OBJECT
public:
    explicit RechargeQuery(QWidget *parent = nullptr);
};
