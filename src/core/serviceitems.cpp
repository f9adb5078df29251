/*
 * Keeps the service catalogue and its per-model price rows in step. Adding or saving an item
 * writes fwxm as typed, then adds rows under the trimmed name and code for each car model that
 * lacks one. Deleting an item clears its rows only when no item of the same trimmed name remains.
 * Each of the three runs in one transaction under the named lock cxda.
 */
#include "core/serviceitems.h"

#include "core/limits.h"
#include "data/dmcode.h"
#include "data/locks.h"
#include "data/text.h"

namespace ServiceItems {

namespace {

void checkItem(const Item &item)
{
    // Lengths are checked before any transaction or lock is taken.
    checkLength(item.name, 100, QStringLiteral("服务项目名称"));
    checkLength(item.code, 255, QStringLiteral("拼音简码"));
}

// A like pattern that matches the text literally anywhere.
QString containsPattern(const QString &text)
{
    QString escaped = text;
    // The escape character is doubled first; otherwise the ! just put before % and _ would be
    // doubled too. Example: 50%_off becomes %50!%!_off%.
    escaped.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
    return u'%' + escaped + u'%';
}

// Whether an item still listed carries the price name; only the few items whose name contains it are read.
bool priceNameInUse(const QString &name)
{
    // The like only narrows the candidates, and the loop keeps an item only when its trimmed name
    // equals the name exactly, so deleting 洗车 is not held back by 精洗车.
    QSqlQuery q = dm().exec(QStringLiteral("select fwxmmc from fwxm where fwxmmc like :pattern escape '!'"),
        { { "pattern", containsPattern(name) } });
    while (q.next())
        if (priceName(q.value(0).toString()) == name)
            return true;
    return false;
}

} // namespace

QString priceName(const QString &itemName) { return trimText(itemName); }

QVariant addItem(const Item &item)
{
    checkItem(item);
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("cxda"));
    const QVariant id = Sql::insert(dm().db(), QStringLiteral("insert into fwxm(fwxmmc,pyjm,jg) values(:fwxmmc,:pyjm,:jg)"),
        { { "fwxmmc", item.name }, { "pyjm", item.code }, { "jg", item.price.toDb() } });
    GeneratePrices(priceName(item.name), trimText(item.code), item.price);
    tx.commit();
    return id;
}

void saveItem(const QVariant &id, const Item &item)
{
    checkItem(item);
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("cxda"));
    dm().exec(QStringLiteral("update fwxm set fwxmmc=:fwxmmc,pyjm=:pyjm,jg=:jg where id=:id"),
        { { "fwxmmc", item.name }, { "pyjm", item.code }, { "jg", item.price.toDb() }, { "id", id } });
    // A renamed item gets rows under its new name; rows under the old name are left as they are.
    GeneratePrices(priceName(item.name), trimText(item.code), item.price);
    tx.commit();
}

void deleteItem(const QVariant &id)
{
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("cxda"));
    QSqlQuery q = dm().exec(QStringLiteral("select fwxmmc from fwxm where id=:id"), { { "id", id } });
    if (!q.next())
        return;
    const QString stored = q.value(0).toString();
    q.finish();
    dm().exec(QStringLiteral("delete from fwxm where id=:id"), { { "id", id } });
    // A same-named item left behind would lose its prices and drop out of order entry.
    const QString name = priceName(stored);
    if (!priceNameInUse(name)) {
        DeletePrices(name);
        // Rows saved under the untrimmed name go too: a stored ' 洗车 ' clears the rows of both 洗车
        // and ' 洗车 '.
        if (stored != name)
            DeletePrices(stored);
    }
    tx.commit();
}

// The first not-exists keeps only the lowest-id model of each name, taking two null names as
// equal; the second skips models that already have a row for the item.
void GeneratePrices(const QString &name, const QString &code, Money price)
{
    // One statement, so a failure adds none; a model named twice, or unnamed, gets one row, not one per save.
    dm().exec(
        QStringLiteral(
            "insert into cxfwxmjg(fwxmmc,cx,pyjm,jg) select :fwxmmc,m.cx,:pyjm,:jg from cxda m"
            " where not exists(select 1 from cxda e where e.id<m.id and (e.cx=m.cx or (e.cx is null and m.cx is null)))"
            " and not exists(select 1 from cxfwxmjg p where p.fwxmmc=:fwxmmc and (p.cx=m.cx or (p.cx is null and m.cx "
            "is null)))"
            " order by m.id"),
        { { "fwxmmc", name }, { "pyjm", code }, { "jg", price.toDb() } });
}

void DeletePrices(const QString &name)
{
    dm().exec(QStringLiteral("delete from cxfwxmjg where fwxmmc=:fwxmmc"), { { "fwxmmc", name } });
}

void savePrice(const QVariant &id, Money price)
{
    dm().exec(QStringLiteral("update cxfwxmjg set jg=:jg where id=:id"), { { "jg", price.toDb() }, { "id", id } });
}

} // namespace ServiceItems
