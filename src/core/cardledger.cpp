#include "core/cardledger.h"

#include "core/audit.h"
#include "core/cardrules.h"
#include "core/limits.h"
#include "core/members.h"
#include "core/operation.h"
#include "core/payments.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"
#include "data/password.h"
#include "data/text.h"

namespace {

// A null QString binds as NULL; the ledger writes empty texts as empty texts, so that
// an equality lookup on them (an empty car model) finds what was written.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QString nowText() { return DbTime::format(Clock::now()); }

// The trail's words for a card's values, its expiry after them when it has one.
QString describeWithExpiry(const Audit::CardState &state, const QString &expiry)
{
    return expiry.isEmpty() ? Audit::describe(state)
                            : Audit::join({ Audit::describe(state), QStringLiteral("有效期至:") + expiry });
}

} // namespace

namespace CardLedger {

void checkEntry(const CardEntry &e)
{
    checkLength(e.cardNo, 50, QStringLiteral("会员卡号"));
    checkLength(e.cardType, 50, QStringLiteral("会员卡类型"));
    checkLength(e.name, 20, QStringLiteral("姓名"));
    checkLength(e.mobile, 20, QStringLiteral("手机"));
    checkLength(e.carModel, 50, QStringLiteral("车型"));
    checkLength(e.plate, 50, QStringLiteral("车牌号码"));
    // Typed text may carry a sign; a card holding negative visits or money is never right.
    if (e.amount < Money())
        throw AppError(QStringLiteral("充值金额不能为负数！"));
    if (e.visits < 0)
        throw AppError(QStringLiteral("充值次数不能为负数！"));
}

namespace {
const QString kIssue = QStringLiteral("办卡");
const QString kRecharge = QStringLiteral("充值");

QString rechargeRecorded(const QVariantMap &stored)
{
    return stored.value(QStringLiteral("dz")) == kIssue ? QStringLiteral("办卡已记录。")
                                                        : QStringLiteral("充值已记录。");
}

QVariant methodOf(const CardEntry &e) { return e.paymentMethod.isValid() ? e.paymentMethod : Payments::cashId(); }

QString rechargeOnce(const CardEntry &e, const QString &storedPassword, const QString &opId)
{
    Transaction tx(dm().db());
    if (const std::optional<QVariantMap> stored = Operation::recorded(dm().db(), opId))
        return rechargeRecorded(*stored);
    Lock::card(dm().db(), e.cardNo);
    // Card numbers are unique by the issue screen's rule only; with several rows the oldest one counts.
    QSqlQuery card
        = dm().exec(QStringLiteral("select id,ye,sycs,jf,zt,klx,yxq from hyda where hykh=:hykh order by id limit 1"),
            { { "hykh", text(e.cardNo) } });
    const QDate today = Clock::now().date();
    if (!card.next()) {
        const QString expiry
            = CardRules::expiryAfter(today, QString(), CardRules::ruleOf(dm().db(), e.cardType).months);
        const QString rq = nowText();
        const QVariant recordId
            = dm().scalar(QStringLiteral("insert into hyczjl(rq,hykh,xm,klx,lsye,czje,ye,kycs)"
                                         "values(:rq,:hykh,:xm,:klx,:lsye,:czje,:ye,:kycs) returning id"),
                { { "rq", rq }, { "hykh", text(e.cardNo) }, { "xm", text(e.name) }, { "klx", text(e.cardType) },
                    { "lsye", Money().toDb() }, { "czje", e.amount.toDb() }, { "ye", e.amount.toDb() },
                    { "kycs", e.visits } });
        Payments::record(rq, { methodOf(e), e.amount, Payments::issueKind(), recordId, e.cardNo, QString(), opId });
        dm().exec(QStringLiteral("insert into hyda(hykh,klx,cphm,xfmm,xm,sj,cx,ye,jf,bkrq,zt,sycs,yxq)"
                                 "values(:hykh,:klx,:cphm,:xfmm,:xm,:sj,:cx,:ye,:jf,:bkrq,:zt,:sycs,:yxq)"),
            { { "hykh", text(e.cardNo) }, { "klx", text(e.cardType) }, { "cphm", text(e.plate) },
                { "xfmm", storedPassword }, { "xm", text(e.name) }, { "sj", text(e.mobile) },
                { "cx", text(e.carModel) }, { "ye", e.amount.toDb() }, { "jf", Money().toDb() }, { "bkrq", nowText() },
                { "zt", QStringLiteral("正常") }, { "sycs", e.visits }, { "yxq", CardRules::storedDate(expiry) } });
        Audit::record(QStringLiteral("办卡"), e.cardNo, QString(),
            describeWithExpiry(Audit::CardState { e.visits, e.amount, Money(), QStringLiteral("正常") }, expiry));
        Operation::record(dm().db(), opId, kIssue, e.cardNo, { { QStringLiteral("dz"), kIssue } });
        tx.commit();
        return QString();
    }

    // Money paid at a recharge reaches the balance the checkout spends, and the record tells
    // the balance before and after as a new card's record does.
    const qint64 id = card.value(0).toLongLong();
    const Money before = Money::fromDbOrZero(card.value(1));
    const std::optional<Money> sum = Money::checkedAdd(before, e.amount);
    const qint64 visitsAfter = card.value(2).toLongLong() + e.visits; // an empty sycs counts as 0
    const Audit::CardState was { card.value(2).toLongLong(), before, Money::fromDbOrZero(card.value(3)),
        card.value(4).toString() };
    const QString oldExpiry = card.value(6).toString();
    const CardRules::TypeRule rule = CardRules::ruleOf(dm().db(), card.value(5).toString());
    card.finish();
    // A sale of a type with a validity moves the expiry on; any other keeps it.
    const QString expiry = rule.months > 0 ? CardRules::expiryAfter(today, oldExpiry, rule.months) : oldExpiry;
    // Its visits and money moved to a new number; what went on here would be out of reach.
    if (was.status == Members::reissuedStatus())
        throw AppError(QStringLiteral("该卡已补卡作废，请使用新卡号充值！"));
    // Refused before anything is written: a wrapped count or balance would be a wrong card.
    if (visitsAfter > std::numeric_limits<qint32>::max() || visitsAfter < std::numeric_limits<qint32>::min())
        throw AppError(QStringLiteral("充值后可用次数超出允许的范围，未能充值！"));
    if (!sum)
        throw AppError(QStringLiteral("充值后余额超出允许的范围，未能充值！"));
    const Money after = *sum;
    const QString rq = nowText();
    const QVariant recordId
        = dm().scalar(QStringLiteral("insert into hyczjl(rq,hykh,xm,klx,lsye,czje,ye,kycs)"
                                     "values(:rq,:hykh,:xm,:klx,:lsye,:czje,:ye,:kycs) returning id"),
            { { "rq", rq }, { "hykh", text(e.cardNo) }, { "xm", text(e.name) }, { "klx", text(e.cardType) },
                { "lsye", before.toDb() }, { "czje", e.amount.toDb() }, { "ye", after.toDb() }, { "kycs", e.visits } });
    Payments::record(rq, { methodOf(e), e.amount, Payments::rechargeKind(), recordId, e.cardNo, QString(), opId });
    dm().exec(QStringLiteral("update hyda set sycs=:sycs,ye=:ye,yxq=:yxq where id=:id"),
        { { "sycs", visitsAfter }, { "ye", after.toDb() }, { "yxq", CardRules::storedDate(expiry) }, { "id", id } });
    Audit::record(QStringLiteral("充值"), e.cardNo, describeWithExpiry(was, oldExpiry),
        describeWithExpiry(Audit::CardState { visitsAfter, after, was.points, was.status }, expiry));
    Operation::record(dm().db(), opId, kRecharge, e.cardNo, { { QStringLiteral("dz"), kRecharge } });
    tx.commit();
    return QString();
}
} // namespace

QString RechargeCard(const CardEntry &e, const QString &opId)
{
    checkEntry(e);
    // Hashing is slow on purpose; it happens before the write lock is taken.
    const QString storedPassword = e.password.isEmpty() ? QStringLiteral("") : Password::hash(e.password);
    const QString id = Operation::idOr(opId);
    return Operation::run(
        dm().db(), id, [&] { return rechargeOnce(e, storedPassword, id); }, rechargeRecorded,
        [&] {
            // A card that is not on file was being issued.
            return cardNumberTaken(e.cardNo) ? QStringLiteral("本次充值未记录，请重新充值。")
                                             : QStringLiteral("本次办卡未记录，请重新办卡。");
        });
}

void AddCarModel(const QString &model)
{
    // Taken as given: neither trimmed nor tested for anything but its length.
    checkLength(model, 100, QStringLiteral("车型"));
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("cxda"));
    if (dm().exists(QStringLiteral("select id from cxda where cx=:cx limit 1"), { { "cx", text(model) } }))
        return;
    dm().exec(QStringLiteral("insert into cxda(cx)values(:cx)"), { { "cx", text(model) } });
    tx.commit();
}

bool cardNumberTaken(const QString &cardNo)
{
    return dm().exists(QStringLiteral("select id from hyda where hykh=:hykh limit 1"), { { "hykh", cardNo } });
}

bool mobileTaken(const QString &mobile)
{
    return dm().exists(QStringLiteral("select id from hyda where sj=:sj limit 1"), { { "sj", mobile } });
}

std::optional<CardHolder> findHolder(const QString &cardNo)
{
    QSqlQuery q = dm().exec(
        QStringLiteral("select xm,cx,sj,cphm from hyda where hykh=:hykh order by id limit 1"), { { "hykh", cardNo } });
    if (!q.next())
        return std::nullopt;
    return CardHolder { q.value(QStringLiteral("xm")).toString(), q.value(QStringLiteral("cx")).toString(),
        q.value(QStringLiteral("sj")).toString(), q.value(QStringLiteral("cphm")).toString() };
}

std::optional<int> parseVisits(const QString &typed)
{
    bool ok = false;
    const int value = trimText(typed).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace CardLedger
