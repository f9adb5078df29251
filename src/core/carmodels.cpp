/*
 * Plain insert, rename and delete on the car-model list cxda. Names are checked by checkLength
 * against 100 before writing. There is no transaction, lock or trail row of their own.
 */
#include "core/carmodels.h"

#include "core/limits.h"
#include "data/dmcode.h"

namespace CarModels {

int count() { return dm().scalar(QStringLiteral("select count(*) from cxda")).toInt(); }

void add(const QString &name)
{
    checkLength(name, 100, QStringLiteral("车型"));
    dm().exec(QStringLiteral("insert into cxda(cx) values(:cx)"), { { "cx", name } });
}

void rename(const QVariant &id, const QString &name)
{
    checkLength(name, 100, QStringLiteral("车型"));
    dm().exec(QStringLiteral("update cxda set cx=:cx where id=:id"), { { "cx", name }, { "id", id } });
}

void remove(const QVariant &id) { dm().exec(QStringLiteral("delete from cxda where id=:id"), { { "id", id } }); }

} // namespace CarModels
