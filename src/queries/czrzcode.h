#pragma once

#include "queries/recordquery.h"

// The trail of changes: by date range, operator and card number, newest first.
class TczrzFrm : public RecordQueryFrm {
    Q_OBJECT
public:
    explicit TczrzFrm(QWidget *parent = nullptr);
};
