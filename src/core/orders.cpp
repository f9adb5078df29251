#include "core/orders.h"

#include "core/limits.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"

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

void writeTotal(const QString &yybh)
{
    const Money sum = Money::fromDbOrZero(
        dm().scalar(QStringLiteral("select sum(je) from yyxd where yybh=:yybh"), { { "yybh", yybh } }));
    dm().exec(QStringLiteral("update yydj set hjje=:hjje,ssje=:ssje where yybh=:yybh"),
        { { "hjje", sum.toDb() }, { "ssje", sum.toDb() }, { "yybh", yybh } });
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
    dm().exec(QStringLiteral("update yydj set hykh=:hykh,xm=:xm,cx=:cx,bz=:bz where id=:id"),
        { { "hykh", order.hykh }, { "xm", order.xm }, { "cx", order.cx }, { "bz", order.bz }, { "id", order.id } });
}

void voidOrder(const QVariant &id, const QString &yybh)
{
    Transaction tx(dm().db());
    dm().exec(QStringLiteral("delete from yyxd where yybh=:yybh"), { { "yybh", yybh } });
    dm().exec(QStringLiteral("delete from yydj where id=:id"), { { "id", id } });
    tx.commit();
}

void UpdateOrderTotal(const QString &yybh)
{
    Transaction tx(dm().db());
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
    QList<std::pair<QVariant, QString>> lines;
    QSqlQuery q = dm().exec(QStringLiteral("select id,xmmc from yyxd where yybh=:yybh"), { { "yybh", yybh } });
    while (q.next())
        lines.push_back({ q.value(0), q.value(1).toString() });
    q.finish();
    for (const auto &[id, xmmc] : lines)
        dm().exec(QStringLiteral("update yyxd set je=:je where id=:id"),
            { { "je", LookupServicePrice(xmmc, cx).toDb() }, { "id", id } });
    writeTotal(yybh);
    tx.commit();
}

QVariant saveLine(const Line &line)
{
    checkLength(line.xmmc, 100, QStringLiteral("服务项目名称"));
    checkLength(line.cx, 100, QStringLiteral("车型"));
    const Params values { { "yybh", line.yybh }, { "xmmc", line.xmmc }, { "cx", line.cx }, { "je", line.je.toDb() },
        { "ssje", line.ssje.toDb() } };
    Transaction tx(dm().db());
    QVariant id = line.id;
    if (id.isValid()) {
        Params p = values;
        p.insert("id", id);
        dm().exec(QStringLiteral("update yyxd set yybh=:yybh,xmmc=:xmmc,cx=:cx,je=:je,ssje=:ssje where id=:id"), p);
    } else {
        id = Sql::insert(
            dm().db(), QStringLiteral("insert into yyxd(yybh,xmmc,cx,je,ssje) values(:yybh,:xmmc,:cx,:je,:ssje)"), values);
    }
    writeTotal(line.yybh);
    tx.commit();
    return id;
}

void deleteLine(const QVariant &id, const QString &yybh)
{
    Transaction tx(dm().db());
    dm().exec(QStringLiteral("delete from yyxd where id=:id"), { { "id", id } });
    writeTotal(yybh);
    tx.commit();
}

Query RefreshOrderLines(const std::optional<QString> &yybh)
{
    if (!yybh)
        return { QStringLiteral("select * from yyxd where 1=2"), {} };
    return { QStringLiteral("select * from yyxd where yybh=:yybh"), { { "yybh", *yybh } } };
}

} // namespace Orders
