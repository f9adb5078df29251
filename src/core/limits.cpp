/*
 * Rejects text longer than a column's limit by throwing AppError.
 */
#include "core/limits.h"

#include "data/dberror.h"

void checkLength(const QString &text, int max, const QString &what)
{
    if (text.size() > max)
        throw AppError(what + QStringLiteral("不能超过%1个字符，未能保存。").arg(max));
}
