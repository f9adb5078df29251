#pragma once

#include "data/schema.h"

#include <QString>

namespace ClearData {
// One group back to its starting shape with its trail row, in one transaction. The trail itself is
// never cleared.
void clearGroup(Schema::Group group, const QString &caption);
} // namespace ClearData
