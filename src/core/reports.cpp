#include "core/reports.h"

#include "core/cardrules.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/schema.h"

namespace Reports {

namespace {

// Each statement gives a day and its figure. The range is bound as text, so the rq indexes serve it.
const char *const kVisits = "select substr(x.rq,1,10) as tjrq,sum(case when c.cxid is null then 1 else -1 end) as hj "
                            "from hyxfjl x left join hyxfcx c on c.cxid=x.id "
                            "where x.rq>=:rq1 and x.rq<=:rq2 and coalesce(x.yybh,'')='' group by substr(x.rq,1,10)";
// A card brought in from another system opens with a recharge record marked 导入: money taken
// before this program, not that day.
const char *const kRecharged = "select substr(rq,1,10) as tjrq,coalesce(sum(czje),0) as hj from hyczjl "
                               "where rq>=:rq1 and rq<=:rq2 and coalesce(klx,'')<>'导入' group by substr(rq,1,10)";
// A reversed checkout is a record of its own with the opposite amount.
const char *const kCharged = "select substr(rq,1,10) as tjrq,coalesce(sum(xfje),0) as hj from hyxfjl "
                             "where rq>=:rq1 and rq<=:rq2 and yybh<>'' group by substr(rq,1,10)";
// A lost card's replacement (a number hybk leads to) is the same member's card, not a sale;
// nor is a card brought in from another system.
const char *const kNewCards
    = "select substr(bkrq,1,10) as tjrq,count(*) as hj from hyda "
      "where bkrq>=:rq1 and bkrq<=:rq2 and not exists(select 1 from hybk b where b.xkh=hyda.hykh) "
      "and not exists(select 1 from hyczjl r where r.hykh=hyda.hykh and r.klx='导入') "
      "group by substr(bkrq,1,10)";

// Reads one grouped statement into the days of the range.
template <typename Put>
void readDays(const char *sql, const QDate &from, const Params &params, QList<DayFigures> &days, Put put)
{
    QSqlQuery q = dm().exec(QString::fromUtf8(sql), params);
    while (q.next()) {
        const qint64 i = from.daysTo(QDate::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd")));
        if (i >= 0 && i < days.size())
            put(days[i], q.value(1));
    }
}

} // namespace

Params rangeParams(const QDate &from, const QDate &to)
{
    return { { "rq1", DbTime::dayStart(from) }, { "rq2", DbTime::dayEnd(to) } };
}

QStringList businessStatements()
{
    return { QString::fromUtf8(kVisits), QString::fromUtf8(kRecharged), QString::fromUtf8(kCharged),
        QString::fromUtf8(kNewCards) };
}

BusinessFigures businessByDay(const QDate &from, const QDate &to)
{
    BusinessFigures out;
    if (!from.isValid() || !to.isValid() || from > to)
        return out;
    for (QDate d = from; d <= to; d = d.addDays(1))
        out.days.append({ d });
    const Params params = rangeParams(from, to);
    readDays(kVisits, from, params, out.days, [](DayFigures &d, const QVariant &v) { d.visits = v.toLongLong(); });
    readDays(kRecharged, from, params, out.days,
        [](DayFigures &d, const QVariant &v) { d.recharged = Money::fromDbOrZero(v); });
    readDays(
        kCharged, from, params, out.days, [](DayFigures &d, const QVariant &v) { d.charged = Money::fromDbOrZero(v); });
    readDays(kNewCards, from, params, out.days, [](DayFigures &d, const QVariant &v) { d.newCards = v.toLongLong(); });
    // The range's totals add up the days the database summed.
    for (const DayFigures &d : std::as_const(out.days)) {
        out.visits += d.visits;
        out.recharged += d.recharged;
        out.charged += d.charged;
        out.newCards += d.newCards;
    }
    return out;
}

QString liabilityStatement(Grouping by)
{
    const QString field = by == Grouping::CardType ? QStringLiteral("klx") : QStringLiteral("cx");
    // A time card owes the days from today through its expiry.
    const QString days
        = QStringLiteral("(case when coalesce((select lb from hyklx where hyklx=hyda.klx order by id "
                         "limit 1),'')=:timecard and yxq>=:today then %1+1 else 0 end)")
              .arg(Schema::daysFromTo(QStringLiteral(":today2"), QStringLiteral("yxq"), Engines::of(dm().db())));
    return QStringLiteral("select coalesce(nullif(%1,''),:none) as %1,count(*) as ks,coalesce(sum(sycs),0) as sycs,"
                          "coalesce(sum(ye),0) as ye,coalesce(sum(jf),0) as jf,coalesce(sum(ts),0) as ts,"
                          "sum(count(*)) over () as zks,"
                          "sum(coalesce(sum(sycs),0)) over () as zsycs,sum(coalesce(sum(ye),0)) over () as zye,"
                          "sum(coalesce(sum(jf),0)) over () as zjf,sum(coalesce(sum(ts),0)) over () as zts,"
                          "min(id) as id " // a key of the group's own, so the grid can page by it
                          "from (select id,klx,cx,sycs,ye,jf,%2 as ts from hyda where zt in (:normal,:lost)) c "
                          "group by 1 order by ye desc,%1")
        .arg(field, days);
}

Params liabilityParams()
{
    // A replaced card (已补卡) handed what it held to its new number.
    const QString today = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    return { { "none", QStringLiteral("（无）") }, { "normal", QStringLiteral("正常") },
        { "lost", QStringLiteral("挂失") }, { "timecard", CardRules::timeCard() }, { "today", today },
        { "today2", today } };
}

Liability liability(Grouping by)
{
    Liability out;
    QSqlQuery q = dm().exec(liabilityStatement(by), liabilityParams());
    while (q.next()) {
        out.rows.append({ q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong(),
            Money::fromDbOrZero(q.value(3)), Money::fromDbOrZero(q.value(4)), q.value(5).toLongLong() });
        out.cards = q.value(6).toLongLong();
        out.visits = q.value(7).toLongLong();
        out.balance = Money::fromDbOrZero(q.value(8));
        out.points = Money::fromDbOrZero(q.value(9));
        out.days = q.value(10).toLongLong();
    }
    return out;
}

} // namespace Reports
