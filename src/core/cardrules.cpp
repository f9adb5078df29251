/*
 * Reads a card type's rule from hyklx and turns expiry dates and daily counts into the refusal
 * texts a checkout gives. ruleOf falls back to a default TypeRule when no row matches. All the
 * date helpers share the yyyy-MM-dd form of kDay, so an expiry written by expiryAfter is read back
 * by expiredRefusal and parseDate.
 */
#include "core/cardrules.h"

#include "data/sql.h"

namespace CardRules {

namespace {
const QString kDay = QStringLiteral("yyyy-MM-dd");
}

QString visitCard() { return QStringLiteral("计次卡"); }
QString timeCard() { return QStringLiteral("期限卡"); }

TypeRule ruleOf(const QSqlDatabase &db, const QString &cardType)
{
    TypeRule rule;
    // A null card type is bound as an empty text, so it matches only a row whose name is empty; no
    // match leaves the default rule.
    Sql::run(db, QStringLiteral("select lb,yxys,mrxc from hyklx where hyklx=:hyklx order by id limit 1"),
        { { QStringLiteral("hyklx"), cardType.isNull() ? QStringLiteral("") : cardType } }, [&](Rows &q) {
            if (!q.next())
                return;
            // Any lb other than 期限卡, empty or NULL among them, leaves the kind as 计次卡.
            if (q.value(0).toString() == timeCard())
                rule.kind = timeCard();
            // Negative stored values are read as 0, that is no validity and no daily limit.
            rule.months = qMax(0, q.value(1).toInt());
            rule.dailyLimit = qMax(0, q.value(2).toInt());
        });
    return rule;
}

QString expiryAfter(const QDate &today, const QString &oldExpiry, int months)
{
    if (months <= 0)
        return QString();
    const QDate old = QDate::fromString(oldExpiry, kDay);
    // An unexpired card is extended from its old expiry, so time already bought is kept; an
    // expired, empty or unreadable expiry starts from today.
    const QDate from = old.isValid() && old > today ? old : today;
    // addMonths keeps the day or takes the month's last: 01-31 and one month is 02-28 (or 29).
    return from.addMonths(months).toString(kDay);
}

std::optional<QString> parseDate(const QString &typed)
{
    const QString t = typed.trimmed();
    // Blank input is accepted and means no expiry; only a non-blank text that is not a real date
    // is refused.
    if (t.isEmpty())
        return QStringLiteral("");
    const QDate d = QDate::fromString(t, kDay);
    if (!d.isValid())
        return std::nullopt;
    return d.toString(kDay);
}

QVariant storedDate(const QString &date)
{
    // An empty date becomes a null QString variant, so the bind writes NULL rather than an empty
    // text.
    return date.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(date);
}

QString expiredRefusal(const QString &expiry, const QDate &today)
{
    const QDate until = QDate::fromString(expiry, kDay);
    // Valid through its last day.
    if (!until.isValid() || today <= until)
        return QString();
    return QStringLiteral("该会员卡已过期（有效期至%1）！").arg(expiry);
}

QString dailyLimitRefusal(int usedToday, int dailyLimit)
{
    // A limit of 0 or below means no limit. With a limit of 3, a count of 2 passes and a count of
    // 3 is refused.
    if (dailyLimit <= 0 || usedToday < dailyLimit)
        return QString();
    return QStringLiteral("该会员卡今日已使用%1次，已达每日上限！").arg(usedToday);
}

} // namespace CardRules
