/*
 * Keeps the shop's payment methods in skfs and writes one skjl row for each amount paid in or out.
 * Adding, renaming and removing a method each run in their own transaction under the named lock on
 * "skfs", check the stored row or name, and leave an audit row. Removal only sets ty=1, so past
 * payments still join to the method's name. record runs inside the caller's transaction and
 * refuses a method not in use. takingsByMethod sums skjl per method over a time range and adds
 * recharge records that have no payment row under the unrecorded name.
 */
#include "core/payments.h"

#include "core/audit.h"
#include "core/limits.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"
#include "data/text.h"

#include <QSqlQuery>

namespace {
const QString kList = QStringLiteral("skfs");

// A null QString is bound as "" instead, so these text columns are not written as NULL.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// The trimmed name is what gets checked and stored, so surrounding spaces never make a second
// method of the same name.
QString checkedName(const QString &typed)
{
    const QString name = trimText(typed);
    if (name.isEmpty())
        throw AppError(QStringLiteral("收款方式名称不能为空！"));
    checkLength(name, 20, QStringLiteral("收款方式"));
    return name;
}

// Read under the list's lock: two desks adding the same name add it once.
void refuseTaken(const QString &name, const QVariant &except)
{
    // Only methods in use (ty 0 or null) can clash. except is the row being renamed, so that row
    // never clashes with itself; an invalid except binds -1.
    if (dm().exists(QStringLiteral("select 1 from skfs where mc=:mc and coalesce(ty,0)=0 and id<>:id"),
            { { "mc", name }, { "id", except.isValid() ? except : QVariant(qint64(-1)) } }))
        throw AppError(QStringLiteral("收款方式“") + name + QStringLiteral("”已存在！"));
}

// mc as name, xj nonzero as cash, ty nonzero as removed.
struct Stored {
    QString name;
    bool cash = false;
    bool removed = false;
};
// An unknown id throws, but a removed row is returned; each caller decides what removal means for
// it.
Stored storedMethod(const QVariant &id)
{
    QSqlQuery q = dm().exec(QStringLiteral("select mc,xj,ty from skfs where id=:id"), { { "id", id } });
    if (!q.next())
        throw AppError(QStringLiteral("没有此收款方式！"));
    return { q.value(0).toString(), q.value(1).toInt() != 0, q.value(2).toInt() != 0 };
}
} // namespace

namespace Payments {

QString issueKind() { return QStringLiteral("办卡"); }
QString rechargeKind() { return QStringLiteral("充值"); }
QString walkInKind() { return QStringLiteral("散客"); }
QString unrecordedName() { return QStringLiteral("未记录"); }

QList<Method> methods()
{
    QList<Method> out;
    // Removed methods are left out; shop order is xh, with id breaking ties.
    QSqlQuery q = dm().exec(QStringLiteral("select id,mc,xj from skfs where coalesce(ty,0)=0 order by xh,id"));
    while (q.next())
        out.push_back({ q.value(0), q.value(1).toString(), q.value(2).toInt() != 0 });
    return out;
}

// The lowest-id row with xj=1; ty is not filtered, and RemoveMethod never removes cash anyway.
QVariant cashId() { return dm().scalar(QStringLiteral("select id from skfs where xj=1 order by id limit 1")); }

QVariant AddMethod(const QString &typed)
{
    const QString name = checkedName(typed);
    Transaction tx(dm().db());
    // The lock is taken before refuseTaken, so the check and the insert below see the same list.
    Lock::named(dm().db(), kList);
    refuseTaken(name, QVariant());
    // A new method goes last: with a highest xh of 3 it gets 4, and with an empty table it gets 1.
    // It is never cash (xj=0).
    const qint64 last = dm().scalar(QStringLiteral("select coalesce(max(xh),0) from skfs")).toLongLong();
    const QVariant id = dm().scalar(QStringLiteral("insert into skfs(mc,xh,xj,ty) values(:mc,:xh,0,0) returning id"),
        { { "mc", name }, { "xh", last + 1 } });
    Audit::record(QStringLiteral("系统参数设置"), QString(), QString(), QStringLiteral("增加收款方式:") + name);
    tx.commit();
    return id;
}

void RenameMethod(const QVariant &id, const QString &typed)
{
    const QString name = checkedName(typed);
    Transaction tx(dm().db());
    Lock::named(dm().db(), kList);
    const Stored was = storedMethod(id);
    // A removed method is answered like an unknown id.
    if (was.removed)
        throw AppError(QStringLiteral("没有此收款方式！"));
    // An unchanged name returns before the clash check; nothing is written and no audit row is
    // left.
    if (was.name == name)
        return;
    refuseTaken(name, id);
    dm().exec(QStringLiteral("update skfs set mc=:mc where id=:id"), { { "mc", name }, { "id", id } });
    Audit::record(QStringLiteral("系统参数设置"), QString(), QStringLiteral("收款方式:") + was.name,
        QStringLiteral("收款方式:") + name);
    tx.commit();
}

void RemoveMethod(const QVariant &id)
{
    Transaction tx(dm().db());
    Lock::named(dm().db(), kList);
    const Stored was = storedMethod(id);
    // The drawer is counted in cash at every handover.
    if (was.cash)
        throw AppError(QStringLiteral("现金不能删除！"));
    // Removing twice writes nothing and leaves no second audit row.
    if (was.removed)
        return;
    dm().exec(QStringLiteral("update skfs set ty=1 where id=:id"), { { "id", id } });
    Audit::record(QStringLiteral("系统参数设置"), QString(), QStringLiteral("收款方式:") + was.name,
        QStringLiteral("删除收款方式:") + was.name);
    tx.commit();
}

void record(const QString &rq, const Row &r)
{
    // Read inside the write: a method removed at another desk meanwhile is not paid with.
    if (!r.methodId.isValid() || r.methodId.isNull()
        || !dm().exists(
            QStringLiteral("select 1 from skfs where id=:id and coalesce(ty,0)=0"), { { "id", r.methodId } }))
        throw AppError(QStringLiteral("请选择收款方式！"));
    // The method check above runs inside the caller's transaction, just before this insert. The
    // amount is stored signed, so takingsByMethod's sums net refunds out. linkedId is bound as
    // given.
    dm().exec(QStringLiteral("insert into skjl(rq,czy,fsid,je,lb,glid,hykh,yybh,bs) "
                             "values(:rq,:czy,:fsid,:je,:lb,:glid,:hykh,:yybh,:bs)"),
        { { "rq", rq }, { "czy", text(dm().operatorName()) }, { "fsid", r.methodId }, { "je", r.amount.toDb() },
            { "lb", r.kind }, { "glid", r.linkedId }, { "hykh", text(r.cardNo) }, { "yybh", text(r.orderNo) },
            { "bs", text(r.opId) } });
}

QList<Taking> takingsByMethod(const QString &from, const QString &to)
{
    QList<Taking> out;
    // The left join keeps a payment whose fsid has no skfs row; its null name reads as an empty
    // string. Methods in use sort before removed ones, then by shop order.
    QSqlQuery q = dm().exec(QStringLiteral("select f.mc,sum(p.je) from skjl p left join skfs f on f.id=p.fsid "
                                           "where p.rq>=:rq1 and p.rq<=:rq2 group by f.id,f.mc,f.xh "
                                           "order by coalesce(f.ty,0),f.xh,f.id"),
        { { "rq1", from }, { "rq2", to } });
    while (q.next())
        out.push_back({ q.value(0).toString(), Money::fromDbOrZero(q.value(1)) });
    // A recharge record is paid by the payment row written with it; one without was made before. A card
    // brought in from another system opens with a record marked 导入: money taken before this program.
    const QVariant unrecorded
        = dm().scalar(QStringLiteral("select sum(czje) from hyczjl r where r.rq>=:rq1 and r.rq<=:rq2 and "
                                     "coalesce(r.klx,'')<>:imported and not exists("
                                     "select 1 from skjl p where p.glid=r.id and p.lb in (:issue,:recharge))"),
            { { "rq1", from }, { "rq2", to }, { "imported", QStringLiteral("导入") }, { "issue", issueKind() },
                { "recharge", rechargeKind() } });
    // SUM over no rows is NULL, so the unrecorded entry appears only when at least one such
    // recharge record falls in the range.
    if (!unrecorded.isNull())
        out.push_back({ unrecordedName(), Money::fromDbOrZero(unrecorded) });
    return out;
}

} // namespace Payments
