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

QString DbTime::format(const QDateTime &t) { return t.toString(kFormat); }
QString DbTime::dayStart(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }
QString DbTime::dayEnd(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"); }
QDateTime DbTime::parse(const QString &text) { return QDateTime::fromString(text, kFormat); }
