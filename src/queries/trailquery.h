#pragma once

#include "queries/recordquery.h"

// The trail of changes: by date range, operator and card number, newest first.
class TrailQuery : public RecordQuery {
    Q_OBJECT
public:
    explicit TrailQuery(QWidget *parent = nullptr);
};
