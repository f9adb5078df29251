#pragma once

#include "queries/recordquery.h"

// The takings from issued and recharged cards over a date range, oldest first.
class TyyxxcxFrm : public RecordQueryFrm {
    Q_OBJECT
public:
    explicit TyyxxcxFrm(QWidget *parent = nullptr);
};
