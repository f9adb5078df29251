#include "core/orders.h"

#include "core/limits.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"

namespace Orders {

namespace {

constexpr int kStoreAttempts = 5;

void checkHeader(const Order &order)
{
    checkLength(order.hykh, 50, QStringLiteral("会员卡号"));
    checkLength(order.xm, 20, QStringLiteral("姓名"));
    checkLength(order.cx, 100, QStringLiteral("消费车型"));
    checkLength(order.bz, 200, QStringLiteral("备注"));
}

bool numberTaken(const QSqlDatabase &db, const QString &yybh)
{
    return Sql::scalar(db, QStringLiteral("select 1 from yydj where yybh=:yybh"), { { "yybh", yybh } }).isValid();
}

// The day an order number names; the order's own day when the number names none.
QDate dayOf(const Order &order)
{
    const QDate named = QDate::fromString(order.yybh.left(8), QStringLiteral("yyyyMMdd"));
    return named.isValid() ? named : order.rq.date();
}

// The guard every write to an order or its lines carries in its own statement: the order is
// still unsettled. A desk holding a stale list must not rewrite what was charged.
const QString kStillOpen = QStringLiteral("exists(select 1 from yydj where yydj.yybh=:yybh and yydj.zt=:unsettled)");

// Why a guarded write found nothing to change: the order was settled or voided meanwhile.
[[noreturn]] void refuseClosed(const QString &yybh)
{
    const QVariant zt = dm().scalar(QStringLiteral("select zt from yydj where yybh=:yybh"), { { "yybh", yybh } });
    if (!zt.isValid())
        throw AppError(QStringLiteral("该单据已作废，不能修改！"));
    throw AppError(QStringLiteral("该单据已结帐，不能修改！"));
}

Params withOpenGuard(Params p, const QString &yybh)
{
    p.insert(QStringLiteral("yybh"), yybh);
    p.insert(QStringLiteral("unsettled"), unsettled());
    return p;
}

// The lines' sum, refused in the operator's words when it passes what an amount holds (the
// engine's own sum would fail in English, or wrap).
Money linesTotal(const QString &yybh)
{
    Money sum;
    QSqlQuery q = dm().exec(QStringLiteral("select je from yyxd where yybh=:yybh"), { { "yybh", yybh } });
    while (q.next()) {
        const std::optional<Money> next = Money::checkedAdd(sum, Money::fromDbOrZero(q.value(0)));
        if (!next)
            throw AppError(QStringLiteral("单据合计金额超出允许的范围，未能保存。"));
        sum = *next;
    }
    return sum;
}

// The sum of the lines written as the unsettled order's total; false when the order is not open.
bool writeTotal(const QString &yybh)
{
    const Money sum = linesTotal(yybh);
    return dm().exec(QStringLiteral("update yydj set hjje=:hjje,ssje=:hjje where yybh=:yybh and zt=:unsettled"),
                   withOpenGuard({ { "hjje", sum.toDb() } }, yybh))
               .numRowsAffected()
        > 0;
}

void requireTotal(const QString &yybh)
{
    if (!writeTotal(yybh))
        refuseClosed(yybh);
}

} // namespace

QString unsettled() { return QStringLiteral("未结算"); }

QString NewOrderNumber(const QSqlDatabase &db, const QDate &day)
{
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    // The day's numbers sort from the bare date up to the date followed by ':', the character after '9'.
    const QVariant top = Sql::scalar(db,
        QStringLiteral("select max(cast(substr(yybh,9) as integer)) from yydj where yybh>=:lo and yybh<:hi"),
        { { "lo", date }, { "hi", date + u':' } });
    const qint64 next = top.isNull() ? 1 : top.toLongLong() + 1;
    return date + QString::number(next).rightJustified(3, u'0');
}

QString NewOrderNumber(const QSqlDatabase &db) { return NewOrderNumber(db, Clock::now().date()); }

QString NewOrderNumber() { return NewOrderNumber(dm().db()); }

Stored addOrder(const QSqlDatabase &db, const Order &order)
{
    checkHeader(order);
    const QDate day = dayOf(order);
    QString number = order.yybh;
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(db);
            // The day's numbers are read to make the next one.
            Lock::named(db, QStringLiteral("yybh") + day.toString(Qt::ISODate));
            // Another desk may have stored this number since it was handed out.
            if (numberTaken(db, number))
                number = NewOrderNumber(db, day);
            const QVariant id = Sql::insert(db,
                QStringLiteral("insert into yydj(rq,yybh,hykh,xm,cx,bz,hjje,ssje,zt) "
                               "values(:rq,:yybh,:hykh,:xm,:cx,:bz,0,0,:zt)"),
                { { "rq", DbTime::format(order.rq) }, { "yybh", number }, { "hykh", order.hykh }, { "xm", order.xm },
                    { "cx", order.cx }, { "bz", order.bz }, { "zt", unsettled() } });
            tx.commit();
            return { id, number };
        } catch (const BusyError &) {
            throw;
        } catch (const DbError &) {
            // The unique index refused a number taken between the check and the write.
            if (attempt >= kStoreAttempts || !numberTaken(db, number))
                throw;
            number = NewOrderNumber(db, day);
        }
    }
}

Stored addOrder(const Order &order) { return addOrder(dm().db(), order); }

void saveHeader(const Order &order)
{
    checkHeader(order);
    // One statement: nothing to put in a transaction of its own. An order keeps its number, so the
    // number the screen holds tells why nothing changed.
    if (dm().exec(QStringLiteral("update yydj set hykh=:hykh,xm=:xm,cx=:cx,bz=:bz where id=:id and zt=:unsettled"),
              { { "hykh", order.hykh }, { "xm", order.xm }, { "cx", order.cx }, { "bz", order.bz },
                  { "id", order.id }, { "unsettled", unsettled() } })
            .numRowsAffected()
        < 1)
        refuseClosed(order.yybh);
}

void voidOrder(const QVariant &id, const QString &yybh)
{
    Transaction tx(dm().db());
    Lock::order(dm().db(), yybh);
    // The order first, guarded: a settled order keeps its lines and its charge.
    if (dm().exec(QStringLiteral("delete from yydj where id=:id and yybh=:yybh and zt=:unsettled"),
              withOpenGuard({ { "id", id } }, yybh))
            .numRowsAffected()
        < 1)
        refuseClosed(yybh);
    dm().exec(QStringLiteral("delete from yyxd where yybh=:yybh"), { { "yybh", yybh } });
    tx.commit();
}

void UpdateOrderTotal(const QString &yybh)
{
    // Also after a line dialog that stored nothing; a settled order's total stays as it was charged.
    Transaction tx(dm().db());
    Lock::order(dm().db(), yybh);
    writeTotal(yybh);
    tx.commit();
}

Money LookupServicePrice(const QString &fwxmmc, const QString &cx)
{
    QSqlQuery q = dm().exec(QStringLiteral("select jg from cxfwxmjg where fwxmmc=:fwxmmc and cx=:cx"),
        { { "fwxmmc", fwxmmc }, { "cx", cx } });
    if (q.next())
        return Money::fromDbOrZero(q.value(0));
    q = dm().exec(QStringLiteral("select jg from fwxm where fwxmmc=:fwxmmc"), { { "fwxmmc", fwxmmc } });
    if (q.next())
        return Money::fromDbOrZero(q.value(0));
    return Money();
}

void repriceOrder(const QString &yybh, const QString &cx)
{
    Transaction tx(dm().db());
    Lock::order(dm().db(), yybh);
    QList<std::pair<QVariant, QString>> lines;
    QSqlQuery q = dm().exec(QStringLiteral("select id,xmmc from yyxd where yybh=:yybh"), { { "yybh", yybh } });
    while (q.next())
        lines.push_back({ q.value(0), q.value(1).toString() });
    q.finish();
    for (const auto &[id, xmmc] : lines)
        if (dm().exec(QStringLiteral("update yyxd set je=:je where id=:id and ") + kStillOpen,
                  withOpenGuard({ { "je", LookupServicePrice(xmmc, cx).toDb() }, { "id", id } }, yybh))
                .numRowsAffected()
            < 1)
            refuseClosed(yybh);
    requireTotal(yybh);
    tx.commit();
}

QVariant saveLine(const Line &line)
{
    checkLength(line.xmmc, 100, QStringLiteral("服务项目名称"));
    checkLength(line.cx, 100, QStringLiteral("车型"));
    const Params values { { "yybh", line.yybh }, { "xmmc", line.xmmc }, { "cx", line.cx }, { "je", line.je.toDb() },
        { "ssje", line.ssje.toDb() } };
    Transaction tx(dm().db());
    Lock::order(dm().db(), line.yybh);
    QVariant id = line.id;
    if (id.isValid()) {
        Params p = withOpenGuard(values, line.yybh);
        p.insert("id", id);
        if (dm().exec(QStringLiteral("update yyxd set xmmc=:xmmc,cx=:cx,je=:je,ssje=:ssje "
                                     "where id=:id and yybh=:yybh and ")
                          + kStillOpen,
                  p)
                .numRowsAffected()
            < 1)
            refuseClosed(line.yybh);
    } else {
        id = Sql::scalar(dm().db(),
            QStringLiteral("insert into yyxd(yybh,xmmc,cx,je,ssje) select :yybh,:xmmc,:cx,:je,:ssje where ") + kStillOpen
                + QStringLiteral(" returning id"),
            withOpenGuard(values, line.yybh));
        if (!id.isValid())
            refuseClosed(line.yybh);
    }
    requireTotal(line.yybh);
    tx.commit();
    return id;
}

void deleteLine(const QVariant &id, const QString &yybh)
{
    Transaction tx(dm().db());
    Lock::order(dm().db(), yybh);
    if (dm().exec(QStringLiteral("delete from yyxd where id=:id and yybh=:yybh and ") + kStillOpen, withOpenGuard({ { "id", id } }, yybh))
            .numRowsAffected()
        < 1)
        refuseClosed(yybh);
    requireTotal(yybh);
    tx.commit();
}

Query RefreshOrderLines(const std::optional<QString> &yybh)
{
    if (!yybh)
        return { QStringLiteral("select * from yyxd where 1=2"), {} };
    return { QStringLiteral("select * from yyxd where yybh=:yybh"), { { "yybh", *yybh } } };
}

} // namespace Orders
