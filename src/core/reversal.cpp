#include "core/reversal.h"

#include "core/audit.h"
#include "core/limits.h"
#include "core/members.h"
#include "core/operation.h"
#include "core/orders.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"
#include "data/text.h"

#include <limits>

namespace Reversal {

QString refusal(const QVariant &recordId)
{
    if (!dm().exists(QStringLiteral("select 1 from hyxfjl where id=:id"), { { "id", recordId } }))
        return QStringLiteral("该消费记录已不存在，不能冲销！");
    if (dm().exists(QStringLiteral("select 1 from hyxfcx where cxid=:id"), { { "id", recordId } }))
        return QStringLiteral("冲销记录不能再冲销！");
    if (dm().exists(QStringLiteral("select 1 from hyxfcx where yid=:id"), { { "id", recordId } }))
        return QStringLiteral("该消费记录已经冲销过，不能再次冲销！");
    return QString();
}

namespace {
QString recordedReversal(const QVariantMap &) { return QStringLiteral("冲销已记录。"); }

QString reverseOnce(const QVariant &recordId, const QString &reason, const QString &opId)
{
    Transaction tx(dm().db());
    if (const std::optional<QVariantMap> stored = Operation::recorded(dm().db(), opId))
        return recordedReversal(*stored);
    // The card the record is on, locked before anything is decided: a second desk reversing the
    // same record then waits, and finds it reversed. Its number is read again once locked, since a
    // reissue may have moved the card on meanwhile.
    const QString recordCard
        = dm().scalar(QStringLiteral("select hykh from hyxfjl where id=:id"), { { "id", recordId } }).toString();
    QString cardNo = Members::currentCardNo(recordCard);
    for (QString locked; locked != cardNo;) {
        Lock::card(dm().db(), cardNo);
        locked = cardNo;
        cardNo = Members::currentCardNo(recordCard);
    }
    if (const QString refused = refusal(recordId); !refused.isEmpty())
        throw AppError(refused);
    QSqlQuery q = dm().exec(
        QStringLiteral("select hykh,klx,cx,yybh,xfje,jf,kycs,qx from hyxfjl where id=:id"), { { "id", recordId } });
    q.next();
    const QString cardType = q.value(1).toString();
    const QString carModel = q.value(2).toString();
    const QString orderNo = q.value(3).toString();
    const Money amount = Money::fromDbOrZero(q.value(4));
    const Money points = Money::fromDbOrZero(q.value(5));
    // A checkout charged an amount (and names its order); a swipe left a visit count and no amount.
    const bool checkout = !orderNo.isEmpty() || !q.value(4).isNull();
    const bool swipe = !checkout && !q.value(6).isNull();
    // A time card's swipe took no visit, so its reversal gives none back.
    const bool timeCardSwipe = q.value(7).toInt() == 1;
    q.finish();
    if (!checkout && !swipe)
        throw AppError(QStringLiteral("该记录既不是刷卡消费也不是结帐，不能冲销！"));

    // What the card carries now: a reissued card's values live under its new number.
    const QVariant cardId = dm().scalar(
        QStringLiteral("select id from hyda where hykh=:hykh order by id limit 1"), { { "hykh", cardNo } });
    const std::optional<Audit::CardState> before = cardId.isValid() ? Audit::cardState(cardId) : std::nullopt;
    if (!before)
        throw AppError(QStringLiteral("找不到该消费记录的会员卡，不能冲销！"));

    Audit::CardState after = *before;
    const QDateTime now = Clock::now();
    QSqlQuery added;
    if (checkout) {
        const std::optional<Money> balance = Money::checkedAdd(before->balance, amount);
        if (!balance)
            throw AppError(QStringLiteral("冲销后余额超出允许的范围，未能冲销！"));
        // Points once earned and spent since cannot be taken back without going below zero.
        if (before->points < points)
            throw AppError(QStringLiteral("该卡积分已不足以扣回此次消费所得的积分，不能冲销！"));
        after.balance = *balance;
        after.points = before->points - points;
        dm().exec(QStringLiteral("update hyda set ye=:ye,jf=:jf where id=:id"),
            { { "ye", after.balance.toDb() }, { "jf", after.points.toDb() }, { "id", cardId } });
        added = dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,klx,xm,sj,cx,yybh,xfje,jf) "
                                         "select :rq,:hykh,:klx,xm,sj,:cx,:yybh,:xfje,:jf from hyda where id=:id "
                                         "returning id"),
            { { "rq", DbTime::format(now) }, { "hykh", cardNo }, { "klx", cardType }, { "cx", carModel },
                { "yybh", orderNo }, { "xfje", (-amount).toDb() }, { "jf", (-points).toDb() }, { "id", cardId } });
        // The order may be charged again, to the right card.
        dm().exec(QStringLiteral("update yydj set hykh='',xm='',klx='',ssje=0,zt=:unsettled "
                                 "where yybh=:yybh and zt=:settled"),
            { { "unsettled", Orders::unsettled() }, { "yybh", orderNo }, { "settled", QStringLiteral("已结算") } });
    } else {
        if (before->visits >= std::numeric_limits<qint32>::max())
            throw AppError(QStringLiteral("冲销后可用次数超出允许的范围，未能冲销！"));
        if (!timeCardSwipe) {
            after.visits = before->visits + 1;
            dm().exec(QStringLiteral("update hyda set sycs=:sycs where id=:id"),
                { { "sycs", after.visits }, { "id", cardId } });
        }
        added = dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,xm,sj,kycs,qx) "
                                         "select :rq,:hykh,xm,sj,sycs,:qx from hyda where id=:id returning id"),
            { { "rq", DbTime::format(now) }, { "hykh", cardNo }, { "id", cardId },
                { "qx", timeCardSwipe ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)) } });
    }
    const QVariant reversalId = added.next() ? added.value(0) : QVariant();
    added.finish();
    // The unique index on yid turns a second desk's reversal of the same record into an error here.
    dm().exec(QStringLiteral("insert into hyxfcx(rq,yid,cxid,hykh,czy,yy) values(:rq,:yid,:cxid,:hykh,:czy,:yy)"),
        { { "rq", DbTime::format(now) }, { "yid", recordId }, { "cxid", reversalId }, { "hykh", cardNo },
            { "czy", dm().operatorName() }, { "yy", reason } });
    Audit::record(checkout ? QStringLiteral("冲销结帐") : QStringLiteral("冲销刷卡"), cardNo, Audit::describe(before),
        Audit::join({ Audit::describe(after), QStringLiteral("原记录号:") + recordId.toString(),
            QStringLiteral("原因:") + reason }));
    Operation::record(dm().db(), opId, QStringLiteral("冲销"), cardNo, { { QStringLiteral("yid"), recordId } });
    tx.commit();
    return QString();
}
} // namespace

QString ReverseConsumption(const QVariant &recordId, const QString &typedReason, const QString &opId)
{
    const QString reason = trimText(typedReason);
    if (reason.isEmpty())
        throw AppError(QStringLiteral("请输入冲销原因！"));
    checkLength(reason, 200, QStringLiteral("冲销原因"));
    const QString id = Operation::idOr(opId);
    return Operation::run(
        dm().db(), id, [&] { return reverseOnce(recordId, reason, id); }, recordedReversal,
        [] { return QStringLiteral("本次冲销未记录，请重新冲销。"); });
}

} // namespace Reversal
