#include "data/clock.h"

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

QDateTime Clock::now()
{
    const QDateTime t = source() ? source()() : QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec()); // stored to the second
}

void Clock::set(std::function<QDateTime()> s) { source() = std::move(s); }

QString DbTime::format(const QDateTime &t)
{
    // Written out by hand: toString reads its pattern again at every call, and every write of a
    // swipe or checkout formats a time. Years outside four digits keep toString's form.
    const QDate d = t.date();
    const QTime c = t.time();
    if (!d.isValid() || !c.isValid() || d.year() < 1 || d.year() > 9999)
        return t.toString(kFormat);
    QString out(19, Qt::Uninitialized);
    QChar *p = out.data();
    const auto put = [&p](int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            p[k] = QChar(u'0' + value % 10);
        p += digits;
    };
    const auto sep = [&p](char16_t ch) { *p++ = QChar(ch); };
    put(d.year(), 4);
    sep(u'-');
    put(d.month(), 2);
    sep(u'-');
    put(d.day(), 2);
    sep(u' ');
    put(c.hour(), 2);
    sep(u':');
    put(c.minute(), 2);
    sep(u':');
    put(c.second(), 2);
    return out;
}
QString DbTime::dayStart(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }
QString DbTime::dayEnd(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"); }
QDateTime DbTime::parse(const QString &text) { return QDateTime::fromString(text, kFormat); }
