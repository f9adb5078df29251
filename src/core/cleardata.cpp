/*
 * Clears one schema group and writes its trail row in one transaction, so the clearing and its
 * record commit together.
 */
#include "core/cleardata.h"

#include "core/audit.h"
#include "data/dmcode.h"

namespace ClearData {

void clearGroup(Schema::Group group, const QString &caption)
{
    Transaction tx(dm().db());
    Schema::clearGroup(dm().db(), group);
    Audit::record(QStringLiteral("清除资料"), QString(), QString(), QStringLiteral("项目:") + caption);
    tx.commit();
}

} // namespace ClearData
