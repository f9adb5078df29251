#pragma once

#include "queries/recordquery.h"

// The takings from issued and recharged cards over a date range, oldest first.
class BusinessQuery : public RecordQuery {
    Q_OBJECT
public:
    explicit BusinessQuery(QWidget *parent = nullptr);
};
