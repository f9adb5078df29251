/*
 * Carries out member card edits, deletion, point clearing and reissue, each in its own transaction
 * with the card's row or number locked before anything is read. Each writes trail rows through
 * Audit with the card's values before and after. saveEdit checks lengths and dates, then compares
 * the stored details with the new ones. ReissueCard wraps reissueOnce in Operation::run, so a
 * reissue tried again under the same operation id is looked up rather than repeated. reissueOnce
 * copies a lost card to a new row, empties the old row, and adds the hybk links that currentCardNo
 * follows from an old number to the newest one.
 */
#include "core/members.h"

#include "core/audit.h"
#include "core/cardrules.h"
#include "core/limits.h"
#include "core/operation.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"

#include <QStringList>

namespace {

// The editable details as text. Both the stored and the new values use it, so describeMember
// prints the trail's before and after in the same shape.
struct Details {
    QString name;
    QString mobile;
    QString model;
    QString cardType;
    QString expiry;
    QString birthday;
};

// The card's values with the details the editor changes.
QString describeMember(const Audit::CardState &state, const Details &d)
{
    return Audit::join({ Audit::describe(state), QStringLiteral("姓名:") + d.name, QStringLiteral("手机:") + d.mobile,
        QStringLiteral("车型:") + d.model, QStringLiteral("卡类型:") + d.cardType,
        QStringLiteral("有效期至:") + d.expiry, QStringLiteral("生日:") + d.birthday });
}

// An absent value keeps what is stored. A given one must pass CardRules::parseDate, and its result
// is returned. saveEdit calls this before its update, so a bad date is refused before anything is
// written.
QString checkedDate(const std::optional<QString> &typed, const QString &stored, const QString &what)
{
    if (!typed)
        return stored;
    const std::optional<QString> date = CardRules::parseDate(*typed);
    if (!date)
        throw AppError(what + QStringLiteral("不是有效的日期（年-月-日），未能保存。"));
    return *date;
}

} // namespace

namespace Members {

QString reissuedStatus() { return QStringLiteral("已补卡"); }

void saveEdit(const MemberEdit &e)
{
    // The length checks run before the transaction, so a refused edit takes no lock.
    checkLength(e.name, 20, QStringLiteral("姓名"));
    checkLength(e.mobile, 20, QStringLiteral("手机"));
    checkLength(e.carModel, 50, QStringLiteral("车型"));
    checkLength(e.status, 50, QStringLiteral("状态"));
    if (e.cardType)
        checkLength(*e.cardType, 50, QStringLiteral("会员卡类型"));
    Transaction tx(dm().db());
    // The row lock comes before the card state and details are read, so the trail's "before" is
    // exactly what the update replaces.
    Lock::cardRow(dm().db(), e.id);
    const std::optional<Audit::CardState> state = Audit::cardState(e.id);
    QSqlQuery q
        = dm().exec(QStringLiteral("select hykh,xm,sj,cx,klx,yxq,sr from hyda where id=:id"), { { "id", e.id } });
    // A missing state or a missing row both mean the card was deleted after the editor opened it.
    if (!state || !q.next())
        throw AppError(QStringLiteral("该会员已不存在，未能保存。"));
    const QString cardNo = q.value(0).toString();
    // Kept as the raw QVariant so that, when no type is given, the update writes back the stored
    // value unchanged; converting it with toString would turn a null into an empty string.
    const QVariant storedType = q.value(4);
    const Details was { q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
        q.value(5).toString(), q.value(6).toString() };
    // The card type falls back to the stored one, so the trail shows it as unchanged when the
    // editor left it out.
    const Details now { e.name, e.mobile, e.carModel, e.cardType.value_or(was.cardType),
        checkedDate(e.expiry, was.expiry, QStringLiteral("有效期至")),
        checkedDate(e.birthday, was.birthday, QStringLiteral("生日")) };
    const QString before = describeMember(*state, was);
    const bool wasReissued = state->status == reissuedStatus();
    // Ends the select before the update runs on the same connection.
    q.finish();
    // The status a reissue wrote stays, and only a reissue writes it: the card's values are elsewhere.
    if (wasReissued && e.status != reissuedStatus())
        throw AppError(QStringLiteral("该卡已补卡作废，状态不能修改！"));
    if (!wasReissued && e.status == reissuedStatus())
        throw AppError(QStringLiteral("“已补卡”状态只能由补卡设置！"));
    dm().exec(QStringLiteral("update hyda set xm=:xm,sj=:sj,cx=:cx,zt=:zt,klx=:klx,yxq=:yxq,sr=:sr where id=:id"),
        { { "xm", e.name }, { "sj", e.mobile }, { "cx", e.carModel }, { "zt", e.status },
            { "klx", e.cardType ? QVariant(*e.cardType) : storedType }, { "yxq", CardRules::storedDate(now.expiry) },
            { "sr", CardRules::storedDate(now.birthday) }, { "id", e.id } });
    // Only the status is carried into "after": this edit never changes visits, balance or points.
    Audit::CardState after = *state;
    after.status = e.status;
    Audit::record(QStringLiteral("修改会员信息"), cardNo, before, describeMember(after, now));
    tx.commit();
}

// The lock is on the number rather than the row, because both record tables are cleared by card
// number.
void deleteMember(const QVariant &id, const QString &cardNo)
{
    const Params card = { { "hykh", cardNo } };
    Transaction tx(dm().db());
    Lock::card(dm().db(), cardNo);
    // Read before anything is deleted, because the trail needs the old values. When the row was
    // already gone, no trail row is written.
    const std::optional<Audit::CardState> before = Audit::cardState(id);
    dm().exec(QStringLiteral("delete from hyczjl where hykh=:hykh"), card);
    dm().exec(QStringLiteral("delete from hyxfjl where hykh=:hykh"), card);
    // Only this row: another row of the same number keeps its card.
    dm().exec(QStringLiteral("delete from hyda where id=:id"), { { "id", id } });
    // The number may be issued again: no link may lead a new card's history to or from this one.
    if (!dm().exists(QStringLiteral("select 1 from hyda where hykh=:hykh"), card))
        dm().exec(
            QStringLiteral("delete from hybk where jkh=:jkh or xkh=:xkh"), { { "jkh", cardNo }, { "xkh", cardNo } });
    if (before)
        Audit::record(QStringLiteral("删除会员"), cardNo, Audit::describe(before), QString());
    tx.commit();
}

// The whole hyda table is locked, so the cards listed for the trail are exactly those the blanket
// update changes. Only cards holding points get a trail row, although the update touches every
// row.
void clearAllPoints()
{
    Transaction tx(dm().db());
    Lock::tables(dm().db(), { QStringLiteral("hyda") });
    QSqlQuery q = dm().exec(QStringLiteral("select hykh,sycs,ye,jf,zt from hyda where jf<>0"));
    while (q.next()) {
        Audit::CardState before { q.value(1).toLongLong(), Money::fromDbOrZero(q.value(2)),
            Money::fromDbOrZero(q.value(3)), q.value(4).toString() };
        Audit::CardState after = before;
        after.points = Money();
        Audit::record(
            QStringLiteral("积分清零"), q.value(0).toString(), Audit::describe(before), Audit::describe(after));
    }
    // The listing must end before the update runs on the same connection.
    q.finish();
    dm().exec(QStringLiteral("update hyda set jf=0 "));
    tx.commit();
}

void clearPoints(const QVariant &id)
{
    Transaction tx(dm().db());
    Lock::cardRow(dm().db(), id);
    const std::optional<Audit::CardState> before = Audit::cardState(id);
    const QString cardNo
        = dm().scalar(QStringLiteral("select hykh from hyda where id=:id"), { { "id", id } }).toString();
    // The trail's "after" is read back from the row once the update has run, rather than built by
    // hand.
    dm().exec(QStringLiteral("update hyda set jf=0 where id=:id"), { { "id", id } });
    if (before)
        Audit::record(
            QStringLiteral("积分清零"), cardNo, Audit::describe(before), Audit::describe(Audit::cardState(id)));
    tx.commit();
}

namespace {
// The outcome of a reissue already stored under the id; the stored values themselves are not used.
QString recordedReissue(const QVariantMap &) { return QStringLiteral("补卡已记录。"); }

QString reissueOnce(const QVariant &id, const QString &newCardNo, const QString &opId)
{
    const QString now = DbTime::format(Clock::now());
    Transaction tx(dm().db());
    // This lookup comes first inside the transaction, so a retry whose earlier attempt committed
    // returns before taking locks or writing.
    if (const std::optional<QVariantMap> stored = Operation::recorded(dm().db(), opId))
        return recordedReissue(*stored);
    Lock::cardRow(dm().db(), id);
    // The new number is locked as well, so two desks cannot both pass the "in use" check for the
    // same new number.
    Lock::card(dm().db(), newCardNo);
    QSqlQuery q = dm().exec(QStringLiteral("select hykh,zt from hyda where id=:id"), { { "id", id } });
    if (!q.next())
        throw AppError(QStringLiteral("找不到原会员卡，未能补卡！"));
    const QString oldCardNo = q.value(0).toString();
    const QString status = q.value(1).toString();
    q.finish();
    if (status != QStringLiteral("挂失"))
        throw AppError(QStringLiteral("只有挂失的会员卡才能补卡！"));
    if (newCardNo == oldCardNo)
        throw AppError(QStringLiteral("新卡号不能与原卡号相同！"));
    if (dm().exists(QStringLiteral("select id from hyda where hykh=:hykh limit 1"), { { "hykh", newCardNo } }))
        throw AppError(QStringLiteral("新卡号已经存在，未能补卡！"));
    const std::optional<Audit::CardState> before = Audit::cardState(id);

    // Copies the lost card's details, visits, balance, points and password into a new row under
    // the new number, with today's reissue date and status 正常. "returning" gives the new row's id.
    QSqlQuery added
        = dm().exec(QStringLiteral("insert into hyda(hykh,klx,xm,sj,cx,ye,jf,bkrq,zt,xfmm,sycs,cphm,yxq,sr) "
                                   "select :hykh,klx,xm,sj,cx,ye,jf,:bkrq,:zt,xfmm,sycs,cphm,yxq,sr from hyda "
                                   "where id=:id returning id"),
            { { "hykh", newCardNo }, { "bkrq", now }, { "zt", QStringLiteral("正常") }, { "id", id } });
    const QVariant newId = added.next() ? added.value(0) : QVariant();
    added.finish();
    // Guarded by the status read above, so a second desk's reissue of the same card changes nothing.
    QSqlQuery moved = dm().exec(QStringLiteral("update hyda set sycs=0,ye=0,jf=0,xfmm='',zt=:zt "
                                               "where id=:id and zt=:lost"),
        { { "zt", reissuedStatus() }, { "id", id }, { "lost", QStringLiteral("挂失") } });
    // Both checks throw before commit, so nothing of this attempt is committed. An invalid id
    // means no row was copied, and a count other than one means the old row was no longer lost.
    if (!newId.isValid() || moved.numRowsAffected() != 1)
        throw AppError(QStringLiteral("该卡已在别处补卡，未能补卡！"));
    // Every number the card had now leads to the new one, so its history is found under each.
    dm().exec(QStringLiteral("insert into hybk(rq,jkh,xkh,czy) select :rq,jkh,:xkh,:czy from hybk where xkh=:old"),
        { { "rq", now }, { "xkh", newCardNo }, { "czy", dm().operatorName() }, { "old", oldCardNo } });
    dm().exec(QStringLiteral("insert into hybk(rq,jkh,xkh,czy) values(:rq,:jkh,:xkh,:czy)"),
        { { "rq", now }, { "jkh", oldCardNo }, { "xkh", newCardNo }, { "czy", dm().operatorName() } });
    // One trail row under each number: the old card shows its emptied state, and the new one shows
    // what it received.
    Audit::record(QStringLiteral("补卡"), oldCardNo, Audit::describe(before),
        Audit::join({ Audit::describe(Audit::cardState(id)), QStringLiteral("新卡号:") + newCardNo }));
    Audit::record(QStringLiteral("补卡"), newCardNo, QString(),
        Audit::join({ Audit::describe(Audit::cardState(newId)), QStringLiteral("原卡号:") + oldCardNo }));
    // Stored last, in the same transaction as the writes, so the id becomes visible only together
    // with the reissue it stands for.
    Operation::record(dm().db(), opId, QStringLiteral("补卡"), oldCardNo, { { QStringLiteral("xkh"), newCardNo } });
    tx.commit();
    // Empty means a reissue made now, as opposed to one found recorded.
    return QString();
}
} // namespace

QString ReissueCard(const QVariant &id, const QString &newCardNo, const QString &opId)
{
    // These checks run outside Operation::run, so their refusal is reported as it stands and is
    // never looked up as a recorded operation.
    if (newCardNo.isEmpty())
        throw AppError(QStringLiteral("请输入新卡号！"));
    checkLength(newCardNo, 50, QStringLiteral("新卡号"));
    // The same id goes to both the write and any lookup after a failure.
    const QString op = Operation::idOr(opId);
    return Operation::run(
        dm().db(), op, [&] { return reissueOnce(id, newCardNo, op); }, recordedReissue,
        [] { return QStringLiteral("本次补卡未记录，请重新补卡。"); });
}

// Example: A was reissued to B. A's first row has the reissued status, so the latest link from A
// gives B. A number with neither a row nor a link comes back unchanged.
QString currentCardNo(const QString &cardNo)
{
    // A card still in use under its number is the card, whatever links name the number.
    const QVariant status = dm().scalar(
        QStringLiteral("select zt from hyda where hykh=:hykh order by id limit 1"), { { "hykh", cardNo } });
    // Only the number's first row by id decides.
    if (status.isValid() && status.toString() != reissuedStatus())
        return cardNo;
    const QVariant now = dm().scalar(
        QStringLiteral("select xkh from hybk where jkh=:jkh order by id desc limit 1"), { { "jkh", cardNo } });
    return now.isValid() ? now.toString() : cardNo;
}

} // namespace Members
