/*
 * Fills SMS templates from placeholder lists and appends messages to the dxfsjl outbox table.
 * consumeValues() and redeemValues() build the lists a caller passes to fillTemplate(). The filled
 * text is then queued with QueueSms() on dm().db() or with queueSms() on a given connection.
 */
#include "core/sms.h"

#include "data/clock.h"
#include "data/dmcode.h"

namespace {
// A null QString binds as NULL; the outbox keeps empty texts as texts.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
} // namespace

namespace Sms {

QString fillTemplate(const QString &text, const QList<Placeholder> &placeholders)
{
    QString out = text;
    // Replacement runs in list order on the result so far, and letter case is ignored, so [date]
    // written in a template is filled by [Date].
    for (const Placeholder &p : placeholders)
        out.replace(p.name, p.value, Qt::CaseInsensitive);
    return out;
}

QList<Placeholder> consumeValues(
    const QString &cardNo, const QDateTime &when, Money amount, Money balance, Money points, Money pointsBalance)
{
    return {
        { QStringLiteral("[CardNO.]"), cardNo },
        { QStringLiteral("[Date]"), DbTime::format(when) },
        { QStringLiteral("[ConsumeAmount]"), amount.format0() },
        { QStringLiteral("[Blance]"), balance.format0() },
        { QStringLiteral("[Points]"), points.format0() },
        { QStringLiteral("[PointsBlance]"), pointsBalance.format0() },
    };
}

QList<Placeholder> redeemValues(
    const QString &cardNo, const QDateTime &when, const QString &gift, const QString &points, Money pointsBalance)
{
    return {
        { QStringLiteral("[CardNO.]"), cardNo },
        { QStringLiteral("[Date]"), DbTime::format(when) },
        { QStringLiteral("[Gift]"), gift },
        { QStringLiteral("[Points]"), points },
        { QStringLiteral("[PointsBlance]"), pointsBalance.format0() },
    };
}

void QueueSms(const QString &kind, const QString &content, const QString &target, int mbs, int nrkd, int hjts)
{
    queueSms(dm().db(), kind, content, target, mbs, nrkd, hjts);
}

void queueSms(const QSqlDatabase &db, const QString &kind, const QString &content, const QString &target, int mbs,
    int nrkd, int hjts)
{
    // The time comes from Clock::now() and so is stored to the second. text() writes null texts as
    // empty ones, and the status written is always the unsent one.
    Sql::exec(db,
        QStringLiteral("insert into dxfsjl(dxlb,dxnr,mbsjh,mbs,nrkd,hjts,rq,fszt)"
                       "values(:dxlb,:dxnr,:mbsjh,:mbs,:nrkd,:hjts,:rq,:fszt)"),
        { { "dxlb", text(kind) }, { "dxnr", text(content) }, { "mbsjh", text(target) }, { "mbs", mbs },
            { "nrkd", nrkd }, { "hjts", hjts }, { "rq", DbTime::format(Clock::now()) },
            { "fszt", QStringLiteral("未发送") } });
}

} // namespace Sms
