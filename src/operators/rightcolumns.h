#pragma once

#include <QString>

// A permission column of rootk, quoted for a statement. Column names cannot be bound, so only
// the fixed permission names pass; anything else throws AppError.
QString rightColumn(const QString &name);
