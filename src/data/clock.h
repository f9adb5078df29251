#pragma once

#include <QDateTime>
#include <functional>

// The one source of the time the program writes and compares; tests set it.
class Clock {
public:
    static QDateTime now();
    static void set(std::function<QDateTime()> source); // empty restores the system clock
};

namespace DbTime {
// Local time as stored: "yyyy-MM-dd HH:mm:ss", so text order is time order.
QString format(const QDateTime &t);
QString dayStart(const QDate &d); // d 00:00:00
QString dayEnd(const QDate &d);   // d 23:59:59
QDateTime parse(const QString &text);
} // namespace DbTime
