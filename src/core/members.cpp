#include "core/members.h"

#include "core/limits.h"
#include "data/dmcode.h"

namespace Members {

void saveEdit(const MemberEdit &e)
{
    checkLength(e.name, 20, QStringLiteral("姓名"));
    checkLength(e.mobile, 20, QStringLiteral("手机"));
    checkLength(e.carModel, 50, QStringLiteral("车型"));
    checkLength(e.status, 50, QStringLiteral("状态"));
    dm().exec(QStringLiteral("update hyda set xm=:xm,sj=:sj,cx=:cx,zt=:zt where id=:id"),
        { { "xm", e.name }, { "sj", e.mobile }, { "cx", e.carModel }, { "zt", e.status }, { "id", e.id } });
}

void deleteMember(const QVariant &id, const QString &cardNo)
{
    const Params card = { { "hykh", cardNo } };
    Transaction tx(dm().db());
    dm().exec(QStringLiteral("delete from hyczjl where hykh=:hykh"), card);
    dm().exec(QStringLiteral("delete from hyxfjl where hykh=:hykh"), card);
    // Only this row: another row of the same number keeps its card.
    dm().exec(QStringLiteral("delete from hyda where id=:id"), { { "id", id } });
    tx.commit();
}

void clearAllPoints() { dm().exec(QStringLiteral("update hyda set jf=0 ")); }

void clearPoints(const QVariant &id)
{
    dm().exec(QStringLiteral("update hyda set jf=0 where id=:id"), { { "id", id } });
}

} // namespace Members
