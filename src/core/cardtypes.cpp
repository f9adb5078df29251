#include "core/cardtypes.h"

#include "core/limits.h"
#include "data/dmcode.h"

#include "data/dberror.h"

namespace {
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

Params ruleParams(const QString &name, Money discount, const CardRules::TypeRule &rule)
{
    checkLength(name, 50, QStringLiteral("会员卡类型"));
    if (rule.kind != CardRules::visitCard() && rule.kind != CardRules::timeCard())
        throw AppError(QStringLiteral("卡种类只能是计次卡或期限卡，未能保存。"));
    if (rule.months < 0 || rule.months > 120)
        throw AppError(QStringLiteral("有效期只能在0到120个月之间，未能保存。"));
    if (rule.dailyLimit < 0 || rule.dailyLimit > 99)
        throw AppError(QStringLiteral("每日限次只能在0到99之间，未能保存。"));
    return { { "hyklx", text(name) }, { "zk", discount.toDb() }, { "lb", rule.kind }, { "yxys", rule.months },
        { "mrxc", rule.dailyLimit } };
}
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

void add(const QString &name, Money discount, const CardRules::TypeRule &rule)
{
    dm().exec(QStringLiteral("insert into hyklx(hyklx,zk,lb,yxys,mrxc)values(:hyklx,:zk,:lb,:yxys,:mrxc)"),
        ruleParams(name, discount, rule));
}

void change(const QVariant &id, const QString &name, Money discount, const CardRules::TypeRule &rule)
{
    Params p = ruleParams(name, discount, rule);
    p.insert(QStringLiteral("id"), id);
    dm().exec(QStringLiteral("update hyklx set hyklx=:hyklx,zk=:zk,lb=:lb,yxys=:yxys,mrxc=:mrxc where id=:id"), p);
}

void remove(const QVariant &id) { dm().exec(QStringLiteral("delete from hyklx where id=:id"), { { "id", id } }); }

} // namespace CardTypes
