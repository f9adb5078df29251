#pragma once

#include "data/sql.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>

// A member card as a test needs it. Fields left unset stay NULL in the row, as a hand-made
// row of another program's would; xfmm is stored as given (a hash, or text in clear).
struct SeedCard {
    QVariant hykh;
    QVariant klx;
    QVariant xm;
    QVariant sj;
    QVariant cx;
    QVariant cphm;
    QVariant zt;
    QVariant xfmm;
    QVariant sycs;
    QVariant ye; // ten-thousandths
    QVariant jf;
    QVariant bkrq;
};

// Inserts the card; its id.
qint64 seedCard(const SeedCard &card);

// The first row of a statement by field name; empty when there is none.
QVariantMap rowOf(const QString &sql, const Params &params = {});
// Every row of a statement by field name.
QList<QVariantMap> rowsOf(const QString &sql, const Params &params = {});
