#include "core/frontdesk.h"

#include "core/audit.h"
#include "core/cardrules.h"
#include "core/operation.h"
#include "core/settings.h"

#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/password.h"
#include "data/sql.h"

#include <QTextBoundaryFinder>

namespace FrontDesk {

namespace {
// The card from the columns from `at` on.
Card readCard(const Rows &q, int at)
{
    Card c;
    c.id = q.value(at).toLongLong();
    c.hykh = q.value(at + 1).toString();
    c.xm = q.value(at + 2).toString();
    c.sj = q.value(at + 3).toString();
    c.zt = q.value(at + 4).toString();
    c.xfmm = q.value(at + 5).toString();
    c.sycs = q.value(at + 6).toInt();
    c.klx = q.value(at + 7).toString();
    c.yxq = q.value(at + 8).toString();
    return c;
}
} // namespace

const QString &serverLookupStatement()
{
    static const QString sql = QStringLiteral(
        "select id, hykh, xm, sj, zt, xfmm, sycs, klx, yxq from hyda where hykh=:hykh order by id limit 1");
    return sql;
}

Lookup lookUp(const QSqlDatabase &db, const QString &cardNo)
{
    if (Engines::of(db) == Engine::Server) {
        // The settings as kept: a read of them at every lookup cost each desk a share of the server.
        Lookup found;
        found.settings = Settings::deskKept(db);
        Sql::run(db, serverLookupStatement(), { { QStringLiteral("hykh"), cardNo } }, [&](Rows &q) {
            if (q.next())
                found.card = readCard(q, 0);
        });
        return found;
    }
    // One read where there were two: a read of its own costs a swipe more than the columns do.
    static const QString sql = QStringLiteral("select s.*, h.id, h.hykh, h.xm, h.sj, h.zt, h.xfmm, h.sycs, h.klx, h.yxq from (")
        + Settings::deskSettingsTable()
        + QStringLiteral(") s left join hyda h on h.id=(select id from hyda where hykh=:hykh order by id limit 1)");
    Lookup found;
    Sql::run(db, sql, { { QStringLiteral("hykh"), cardNo } }, [&](Rows &q) {
        if (!q.next())
            return;
        found.settings = Settings::deskSettingsFrom(q);
        if (!q.value(4).isNull())
            found.card = readCard(q, 4);
    });
    return found;
}

std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo) { return lookUp(db, cardNo).card; }

std::optional<Card> findCard(const QSqlDatabase &db, const QString &cardNo, const QString &typedPassword)
{
    std::optional<Card> card = findCard(db, cardNo);
    if (card && !Password::verify(card->xfmm, typedPassword))
        card.reset();
    return card;
}

// Read at every swipe: another desk may have changed it.
bool deskPasswordOn(const QSqlDatabase &db) { return Settings::desk(db).askPassword; }

namespace {
Deduction recordedVisit(const QVariantMap &stored)
{
    Deduction d;
    d.outcome = Outcome::Taken;
    d.xm = stored.value(QStringLiteral("xm")).toString();
    d.visitsLeft = stored.value(QStringLiteral("sycs")).toInt();
    d.time = stored.value(QStringLiteral("rq")).toString();
    d.notice = QStringLiteral("刷卡已记录。");
    return d;
}

Deduction deductOnce(const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime, const QString &opId)
{
    Deduction result;
    Transaction tx(db);
    if (const std::optional<QVariantMap> stored = Operation::recorded(db, opId))
        return recordedVisit(*stored);
    // One guarded statement lowers the first card of that number while visits are left (a time card
    // keeps them) and hands back what the record needs, so no second desk can slip in between read
    // and write; it also holds the card's lock for the checks below.
    bool taken = false;
    qint64 id = 0;
    CardRules::TypeRule rule;
    QString expiry;
    Audit::CardState after;
    Sql::run(db,
        QStringLiteral(
            "update hyda set sycs=sycs-(case when coalesce((select lb from hyklx where hyklx=hyda.klx order by id "
            "limit 1),'')=:timecard then 0 else 1 end) where id=(select id from hyda where hykh=:hykh order by id "
            "limit 1) and zt=:normal and (sycs>0 or coalesce((select lb from hyklx where hyklx=hyda.klx order by "
            "id limit 1),'')=:timecard2) returning id, sycs, xm, ye, jf, zt, yxq, coalesce((select lb from hyklx "
            "where hyklx=hyda.klx order by id limit 1),''), coalesce((select mrxc from hyklx where hyklx=hyda.klx "
            "order by id limit 1),0)"),
        { { QStringLiteral("hykh"), cardNo }, { QStringLiteral("normal"), QStringLiteral("正常") },
            { QStringLiteral("timecard"), CardRules::timeCard() },
            { QStringLiteral("timecard2"), CardRules::timeCard() } },
        [&](Rows &q) {
            if (!q.next())
                return;
            taken = true;
            id = q.value(0).toLongLong();
            result.visitsLeft = q.value(1).toInt();
            result.xm = q.value(2).toString();
            after = { q.value(1).toLongLong(), Money::fromDbOrZero(q.value(3)), Money::fromDbOrZero(q.value(4)),
                q.value(5).toString() };
            expiry = q.value(6).toString();
            // The type as the update saw it: read again, another desk's change of it could fall between.
            if (q.value(7).toString() == CardRules::timeCard())
                rule.kind = CardRules::timeCard();
            rule.dailyLimit = qMax(0, q.value(8).toInt());
        });
    const QDate today = visitTime.date();
    if (!taken) {
        // Another desk may have marked the card lost or reissued since its preview.
        const std::optional<Card> card = findCard(db, cardNo);
        if (card && card->zt == QStringLiteral("正常"))
            if (const QString refused = CardRules::expiredRefusal(card->yxq, today); !refused.isEmpty())
                throw AppError(refused);
        result.outcome = !card ? Outcome::NoCard
            : card->zt != QStringLiteral("正常") ? Outcome::NotUsable
                                                 : Outcome::NoVisits;
        return result;
    }
    // Checked under the card's lock, so two desks cannot both take the last swipe of the day; a
    // refusal leaves the transaction uncommitted, and nothing is written.
    if (const QString refused = CardRules::expiredRefusal(expiry, today); !refused.isEmpty())
        throw AppError(refused);
    if (rule.dailyLimit > 0) {
        int used = 0;
        Sql::run(db,
            QStringLiteral("select count(*) from hyxfjl x where x.hykh=:hykh and x.rq>=:rq1 and x.rq<=:rq2 and "
                           "coalesce(x.yybh,'')='' and not exists(select 1 from hyxfcx c where c.yid=x.id or "
                           "c.cxid=x.id)"),
            { { QStringLiteral("hykh"), cardNo }, { QStringLiteral("rq1"), DbTime::dayStart(today) },
                { QStringLiteral("rq2"), DbTime::dayEnd(today) } },
            [&](Rows &q) { used = q.next() ? q.value(0).toInt() : 0; });
        if (const QString refused = CardRules::dailyLimitRefusal(used, rule.dailyLimit); !refused.isEmpty())
            throw AppError(refused);
    }
    const bool timeCard = rule.kind == CardRules::timeCard();
    result.time = DbTime::format(visitTime);
    // Name and mobile are copied inside the database, byte for byte as the card holds them.
    Sql::run(db,
        QStringLiteral(
            "insert into hyxfjl(rq, hykh, xm, sj, kycs, qx) select :rq, :hykh, xm, sj, sycs, :qx from hyda where id=:id"),
        { { QStringLiteral("rq"), result.time }, { QStringLiteral("hykh"), cardNo }, { QStringLiteral("id"), id },
            { QStringLiteral("qx"), timeCard ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)) } });
    Audit::CardState before = after;
    if (!timeCard)
        ++before.visits;
    Audit::recordAt(
        db, result.time, QStringLiteral("刷卡消费"), cardNo, Audit::describe(before), Audit::describe(after));
    Operation::record(db, opId, QStringLiteral("刷卡消费"), cardNo,
        { { QStringLiteral("xm"), result.xm }, { QStringLiteral("sycs"), result.visitsLeft },
            { QStringLiteral("rq"), result.time } });
    tx.commit();
    result.outcome = Outcome::Taken;
    return result;
}

// Money::toPlainString of a bigint column, for a trail row written by the server itself.
QString plainMoney(const char *column)
{
    return QStringLiteral("(case when coalesce(%1,0)<0 then '-' else '' end || rtrim(rtrim(div(abs(coalesce(%1,0)::numeric),"
                          "10000)::text || '.' || lpad(mod(abs(coalesce(%1,0)::numeric),10000)::text,4,'0'),'0'),'.'))")
        .arg(QLatin1String(column));
}

} // namespace

const QString &serverSwipeStatement()
{
    static const QString trailTail = QStringLiteral("||'；余额:'||") + plainMoney("ye")
        + QStringLiteral("||'；积分:'||") + plainMoney("jf") + QStringLiteral("||'；状态:'||coalesce(zt,'')");
    static const QString sql = QStringLiteral(
        "with u as (update hyda set sycs=sycs-1 where id=(select id from hyda where hykh=:hykh order by id limit 1) "
        "and zt=:normal and sycs>0 and (yxq is null or yxq='' or yxq>=:today) and not exists(select 1 from hyklx t "
        "where t.hyklx=coalesce(hyda.klx,'') and (t.lb=:timecard or t.mrxc>0)) returning sycs, xm, sj, ye, jf, zt), "
        "r as (insert into hyxfjl(rq, hykh, xm, sj, kycs) select :rq, :hykh, xm, sj, sycs from u), "
        "a as (insert into czrz(rq,czy,dz,hykh,xgq,xgh) select :rq, :czy, :dz, :hykh, '可用次数:'||(sycs+1)")
        + trailTail + QStringLiteral(", '可用次数:'||sycs") + trailTail
        + QStringLiteral(" from u), o as (insert into czbs(bs,rq,dz,hykh,jg) select :bs, :now, :dz, :hykh, "
                         "json_build_object('xm',xm,'sycs',sycs,'rq',cast(:rq as text))::text from u) select sycs, xm from u");
    return sql;
}

namespace {
// On a server, the swipe of the usual card (counted in visits, valid today, its type without a
// daily limit) in one statement that commits on its own: the guarded update holds the card's row
// while the record, the trail row and the operation id go in, all or nothing. Nothing when the
// card is not such a card; the whole checks then decide.
std::optional<Deduction> swipeInOneStatement(
    const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime, const QString &opId)
{
    const QString &sql = serverSwipeStatement();
    const QString time = DbTime::format(visitTime);
    // The day as the card's expiry is written; QDate::toString goes through the locale.
    const QString today = time.left(10);
    std::optional<Deduction> taken;
    Sql::run(db, sql,
        { { QStringLiteral("hykh"), cardNo }, { QStringLiteral("normal"), QStringLiteral("正常") },
            { QStringLiteral("today"), today },
            { QStringLiteral("timecard"), CardRules::timeCard() }, { QStringLiteral("rq"), time },
            { QStringLiteral("czy"), dm().operatorName().isNull() ? QStringLiteral("") : dm().operatorName() },
            { QStringLiteral("dz"), QStringLiteral("刷卡消费") }, { QStringLiteral("bs"), opId },
            { QStringLiteral("now"), DbTime::format(Clock::now()) } },
        [&](Rows &q) {
            if (!q.next())
                return;
            Deduction d;
            d.outcome = Outcome::Taken;
            d.visitsLeft = q.value(0).toInt();
            d.xm = q.value(1).toString();
            d.time = time;
            taken = d;
        });
    return taken;
}
} // namespace

Deduction deductVisit(const QSqlDatabase &db, const QString &cardNo, const QDateTime &visitTime, const QString &opId)
{
    const QString id = Operation::idOr(opId);
    return Operation::run(
        db, id,
        [&] {
            if (Engines::of(db) == Engine::Server)
                if (std::optional<Deduction> d = swipeInOneStatement(db, cardNo, visitTime, id))
                    return *d;
            return deductOnce(db, cardNo, visitTime, id);
        },
        recordedVisit, [] { return QStringLiteral("本次刷卡未记录，请重新刷卡。"); });
}

QString maskName(const QString &name)
{
    // A grapheme, not a UTF-16 unit: a name may start with a character outside the BMP.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = name.isEmpty() ? 0 : finder.toNextBoundary();
    return name.left(end > 0 ? end : 0) + QStringLiteral("**");
}

} // namespace FrontDesk
