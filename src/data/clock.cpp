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
    // Stored to the second. Each step to local time asks the C library for the zone, which checks
    // its file on disk; the whole seconds are taken before that step, so it is taken once.
    if (!source())
        return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const QDateTime t = source()();
    const int msec = t.time().msec();
    return msec == 0 ? t : t.addMSecs(-msec);
}

void Clock::set(std::function<QDateTime()> s) { source() = std::move(s); }

QString DbTime::format(const QDateTime &t)
{
    // By hand: Qt's pattern goes through the locale and the calendar, and a swipe formats
    // its time for the record, the trail and the receipt.
    const QDate d = t.date();
    const QTime time = t.time();
    if (!t.isValid() || d.year() < 1 || d.year() > 9999)
        return t.toString(kFormat);
    char16_t text[19];
    const auto put = [&text](int at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            text[at + k] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    text[4] = u'-';
    put(5, d.month(), 2);
    text[7] = u'-';
    put(8, d.day(), 2);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    return QString(reinterpret_cast<const QChar *>(text), 19);
}
QString DbTime::dayStart(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }
QString DbTime::dayEnd(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"); }
QDateTime DbTime::parse(const QString &text) { return QDateTime::fromString(text, kFormat); }
