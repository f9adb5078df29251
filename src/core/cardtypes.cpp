#include "core/cardtypes.h"

#include "core/limits.h"
#include "data/dmcode.h"

namespace {
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
} // namespace

namespace CardTypes {

std::optional<Money> parseDiscount(const QString &typed)
{
    const std::optional<Money> value = Money::parse(typed);
    if (!value || *value <= Money() || *value > Money::fromUnits(1))
        return std::nullopt;
    return value;
}

int count() { return dm().scalar(QStringLiteral("select count(*) from hyklx")).toInt(); }

void add(const QString &name, Money discount)
{
    checkLength(name, 50, QStringLiteral("会员卡类型"));
    dm().exec(QStringLiteral("insert into hyklx(hyklx,zk)values(:hyklx,:zk)"),
        { { "hyklx", text(name) }, { "zk", discount.toDb() } });
}

void change(const QVariant &id, const QString &name, Money discount)
{
    checkLength(name, 50, QStringLiteral("会员卡类型"));
    dm().exec(QStringLiteral("update hyklx set hyklx=:hyklx,zk=:zk where id=:id"),
        { { "hyklx", text(name) }, { "zk", discount.toDb() }, { "id", id } });
}

void remove(const QVariant &id) { dm().exec(QStringLiteral("delete from hyklx where id=:id"), { { "id", id } }); }

} // namespace CardTypes
