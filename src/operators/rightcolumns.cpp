/*
 * Quotes a permission name as a column only after the schema's list accepts it.
 */
#include "operators/rightcolumns.h"

#include "data/dberror.h"
#include "data/schema.h"
#include "data/sql.h"

QString rightColumn(const QString &name)
{
    if (!Schema::permissionNames().contains(name))
        throw AppError(QStringLiteral("未知的权限名称：") + name);
    return Sql::ident(name);
}
