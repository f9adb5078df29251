/*
 * Runs the daily pass that queues expiry and birthday SMS reminders for cards in state 正常 that
 * have a mobile number. dailyPass reads the reminder settings and selects the due cards with
 * dueCards. For each card it fills the template and calls queueOnce, which inserts a txjl row
 * keyed by card, event and date. Only when that insert takes does queueOnce queue the SMS and
 * write an audit row, in the same transaction. The count returned is only the reminders this call
 * queued, so a repeated pass on the same day adds 0 for cards already handled.
 */
#include "core/reminders.h"

#include "core/audit.h"
#include "core/settings.h"
#include "core/sms.h"
#include "data/clock.h"
#include "data/sql.h"

#include <QList>

namespace Reminders {

namespace {
const QString kDay = QStringLiteral("yyyy-MM-dd");

struct Due {
    QString cardNo;
    QString name;
    QString mobile;
    QString date; // the event's: the expiry, or today for a birthday
};

// Columns are read by position: card number, name, mobile, then whatever date column the query
// puts fourth.
QList<Due> dueCards(const QSqlDatabase &db, const QString &sql, const Params &params)
{
    QList<Due> out;
    Sql::run(db, sql, params, [&](Rows &q) {
        while (q.next())
            out.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() });
    });
    return out;
}

// The unique key of txjl decides: a second pass, here or at another desk, inserts nothing and
// queues nothing; on a server it waits for the first one's commit.
bool queueOnce(const QSqlDatabase &db, const Due &due, const QString &event, const QString &message)
{
    // Taken once, so the txjl row and the audit row carry the same time.
    const QString now = DbTime::format(Clock::now());
    Transaction tx(db);
    // The card first, then txjl: the tables in the order clearing the members' data drops them,
    // so the two never wait for each other.
    Audit::CardState state;
    // The card's state is only read, for the audit text. When no card matches, state stays
    // default-constructed.
    Sql::run(db, QStringLiteral("select sycs,ye,jf,zt from hyda where hykh=:hykh order by id limit 1"),
        { { QStringLiteral("hykh"), due.cardNo } }, [&](Rows &q) {
            if (q.next())
                state = { q.value(0).toLongLong(), Money::fromDbOrZero(q.value(1)), Money::fromDbOrZero(q.value(2)),
                    q.value(3).toString() };
        });
    bool first = false;
    // bs is "card|event|date". "returning id" yields a row only when the insert happened, so a
    // conflict leaves first false.
    Sql::run(db,
        QStringLiteral("insert into txjl(rq,bs,hykh,lb,sjrq) values(:rq,:bs,:hykh,:lb,:sjrq) on conflict(bs) do "
                       "nothing returning id"),
        { { QStringLiteral("rq"), now }, { QStringLiteral("bs"), due.cardNo + u'|' + event + u'|' + due.date },
            { QStringLiteral("hykh"), due.cardNo }, { QStringLiteral("lb"), event },
            { QStringLiteral("sjrq"), due.date } },
        [&](Rows &q) { first = q.next(); });
    // Returns before the SMS and the audit row, and without committing; the conflicting insert
    // added nothing.
    if (!first)
        return false;
    Sms::queueSms(db, smsKind(), message, due.mobile, 1, 1, 1);
    Audit::recordAt(db, now, QStringLiteral("短信提醒"), due.cardNo, Audit::describe(state),
        Audit::join({ Audit::describe(state), event + QStringLiteral("提醒:") + due.date }));
    tx.commit();
    return true;
}
} // namespace

QString smsKind() { return QStringLiteral("提醒"); }

int dailyPass(const QSqlDatabase &db, const QDate &today)
{
    const Settings::ReminderSettings settings = Settings::reminders(db);
    int queued = 0;
    const QString normal = QStringLiteral("正常");
    // Zero or negative days turns expiry reminders off. The window runs from today through today
    // plus expiryDays, both included: 7 gives eight days.
    if (settings.expiryDays > 0) {
        const QList<Due> due = dueCards(db,
            QStringLiteral("select hykh,xm,sj,yxq from hyda where zt=:zt and yxq>=:first and yxq<=:last and "
                           "coalesce(sj,'')<>'' order by id"),
            { { QStringLiteral("zt"), normal }, { QStringLiteral("first"), today.toString(kDay) },
                { QStringLiteral("last"), today.addDays(settings.expiryDays).toString(kDay) } });
        for (const Due &d : due) {
            const QString message = Sms::fillTemplate(settings.expiryTemplate,
                { { QStringLiteral("[CardNO.]"), d.cardNo }, { QStringLiteral("[Name]"), d.name },
                    { QStringLiteral("[ExpireDate]"), d.date } });
            // The key date is the expiry itself, so a card in the window on several days is
            // reminded once per expiry.
            queued += queueOnce(db, d, QStringLiteral("到期"), message) ? 1 : 0;
        }
    }
    if (settings.birthday) {
        const QString monthDay = today.toString(QStringLiteral("MM-dd"));
        // Born on 29 February: greeted on the 28th when the year has no 29th.
        const QString leapDay = monthDay == QLatin1String("02-28") && !QDate::isLeapYear(today.year())
            ? QStringLiteral("02-29")
            : monthDay;
        QList<Due> due = dueCards(db,
            QStringLiteral("select hykh,xm,sj,sr from hyda where zt=:zt and substr(sr,6,5) in (:md,:leap) and "
                           "coalesce(sj,'')<>'' order by id"),
            { { QStringLiteral("zt"), normal }, { QStringLiteral("md"), monthDay },
                { QStringLiteral("leap"), leapDay } });
        for (Due &d : due) {
            // The key date becomes today, so each year's birthday gets its own txjl row and is
            // greeted once that year.
            d.date = today.toString(kDay); // once a year
            const QString message = Sms::fillTemplate(settings.birthdayTemplate,
                { { QStringLiteral("[CardNO.]"), d.cardNo }, { QStringLiteral("[Name]"), d.name } });
            queued += queueOnce(db, d, QStringLiteral("生日"), message) ? 1 : 0;
        }
    }
    return queued;
}

} // namespace Reminders
