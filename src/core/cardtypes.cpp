/*
 * Keeps the member card type rows in hyklx and writes a trail row for each change. Every write
 * first validates through ruleParams, outside any transaction. It then opens a transaction, takes
 * the named hyklx lock, and describes the row with describeType before and after the statement. It
 * commits only after Audit::record, so a type change and its trail row land together or not at
 * all.
 */
#include "core/cardtypes.h"

#include "core/audit.h"
#include "core/limits.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"

namespace {
// A null QString is bound as an empty text, so the name column gets '' rather than NULL.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

Params ruleParams(const QString &name, Money discount, const CardRules::TypeRule &rule)
{
    // The name's length is checked first, then kind, months and limit; each refusal is raised
    // before any transaction is opened.
    checkLength(name, 50, QStringLiteral("会员卡类型"));
    if (rule.kind != CardRules::visitCard() && rule.kind != CardRules::timeCard())
        throw AppError(QStringLiteral("卡种类只能是计次卡或期限卡，未能保存。"));
    if (rule.months < 0 || rule.months > 120)
        throw AppError(QStringLiteral("有效期只能在0到120个月之间，未能保存。"));
    if (rule.dailyLimit < 0 || rule.dailyLimit > 99)
        throw AppError(QStringLiteral("每日限次只能在0到99之间，未能保存。"));
    // The keys match the named parameters of both the insert and the update; change adds only the
    // id.
    return { { "hyklx", text(name) }, { "zk", discount.toDb() }, { "lb", rule.kind }, { "yxys", rule.months },
        { "mrxc", rule.dailyLimit } };
}
// The type's row as the trail writes it; empty when there is none.
QString describeType(const QVariant &id)
{
    // Called by add, change and remove while they hold the hyklx lock, so before and after are
    // read from a row no other type edit can change in between.
    QSqlQuery q = dm().exec(QStringLiteral("select hyklx,zk,lb,yxys,mrxc from hyklx where id=:id"), { { "id", id } });
    if (!q.next())
        return QStringLiteral("");
    // A stored factor that fromDb cannot read is described as an empty text after 折扣:.
    const std::optional<Money> zk = Money::fromDb(q.value(1));
    // An empty lb is described as 计次卡, the same fallback ruleOf applies.
    return Audit::join({ QStringLiteral("会员卡类型:") + q.value(0).toString(),
        QStringLiteral("折扣:") + (zk ? zk->toPlainString() : QString()),
        QStringLiteral("卡种类:") + (q.value(2).toString().isEmpty() ? CardRules::visitCard() : q.value(2).toString()),
        QStringLiteral("有效期:%1个月").arg(q.value(3).toInt()),
        QStringLiteral("每日限次:%1").arg(q.value(4).toInt()) });
}
} // namespace

namespace CardTypes {

std::optional<Money> parseDiscount(const QString &typed)
{
    const std::optional<Money> value = Money::parse(typed);
    // 0 itself is refused and 1 accepted: "0.85" and "1" pass, while "0", "-0.5" and "1.2" give
    // nothing.
    if (!value || *value <= Money() || *value > Money::fromUnits(1))
        return std::nullopt;
    return value;
}

int count() { return dm().scalar(QStringLiteral("select count(*) from hyklx")).toInt(); }

// Each change with its trail row: the kind, validity and limit decide what cards of the type are worth.
void add(const QString &name, Money discount, const CardRules::TypeRule &rule)
{
    const Params p = ruleParams(name, discount, rule);
    Transaction tx(dm().db());
    // Taken inside the transaction, so concurrent edits of card types run one after another.
    Lock::named(dm().db(), QStringLiteral("hyklx"));
    QSqlQuery added = dm().exec(
        QStringLiteral("insert into hyklx(hyklx,zk,lb,yxys,mrxc)values(:hyklx,:zk,:lb,:yxys,:mrxc) returning id"), p);
    // The returning clause gives the new row's id. Without a row the id stays invalid and
    // describeType returns an empty text.
    const QVariant id = added.next() ? added.value(0) : QVariant();
    // Releases the insert's result set before describeType runs its own query on the same
    // connection.
    added.finish();
    Audit::record(QStringLiteral("会员卡类型"), QString(), QString(), describeType(id));
    tx.commit();
}

void change(const QVariant &id, const QString &name, Money discount, const CardRules::TypeRule &rule)
{
    Params p = ruleParams(name, discount, rule);
    p.insert(QStringLiteral("id"), id);
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("hyklx"));
    // Must run before the update; after it, describeType reads the new values for the trail's
    // after text.
    const QString before = describeType(id);
    dm().exec(QStringLiteral("update hyklx set hyklx=:hyklx,zk=:zk,lb=:lb,yxys=:yxys,mrxc=:mrxc where id=:id"), p);
    // When no row has the id, before and after are both empty and a trail row is still written.
    Audit::record(QStringLiteral("会员卡类型"), QString(), before, describeType(id));
    tx.commit();
}

void remove(const QVariant &id)
{
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("hyklx"));
    const QString before = describeType(id);
    // The delete needs the before text taken above, since the row is gone once it runs.
    dm().exec(QStringLiteral("delete from hyklx where id=:id"), { { "id", id } });
    Audit::record(QStringLiteral("会员卡类型"), QString(), before, QString());
    tx.commit();
}

} // namespace CardTypes
