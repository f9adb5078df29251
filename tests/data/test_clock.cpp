#include "data/clock.h"
#include "support/testmain.h"

#include <QTest>

// The program's time, to the second, and its stored form: what the swipe writes and every query
// compares as text.
class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void nowIsToTheSecond()
    {
        QCOMPARE(Clock::now().time().msec(), 0);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(Clock::now() >= before);
        Clock::set([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 870)); });
        QCOMPARE(Clock::now(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        Clock::set([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
        QCOMPARE(Clock::now(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        Clock::set({});
    }

    void format_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("single digits padded") << QDateTime(QDate(2024, 3, 5), QTime(4, 7, 9)) << "2024-03-05 04:07:09";
        QTest::newRow("last second of a year")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "2024-12-31 23:59:59";
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << "2025-01-01 00:00:00";
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2024, 6, 1), QTime(12, 30, 15, 999)) << "2024-06-01 12:30:15";
        QTest::newRow("largest four-digit year")
            << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)) << "9999-12-31 23:59:59";
    }
    void format()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(DbTime::format(time), text);
        QCOMPARE(DbTime::parse(text), time.addMSecs(-time.time().msec()));
    }

    void yearsBeyondFourDigitsAndNoTime()
    {
        QCOMPARE(DbTime::format(QDateTime(QDate(999, 1, 2), QTime(3, 4, 5))), QStringLiteral("0999-01-02 03:04:05"));
        QCOMPARE(DbTime::format(QDateTime(QDate(10000, 1, 1), QTime(0, 0))), QStringLiteral("10000-01-01 00:00:00"));
        QVERIFY(DbTime::format(QDateTime()).isEmpty());
    }
};

CARWASH_TEST(ClockTest)
#include "test_clock.moc"
