#include "data/clock.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void formatIsTheStoredForm()
    {
        QCOMPARE(DbTime::format(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), QString("2024-01-02 03:04:05"));
        QCOMPARE(DbTime::format(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999))), QString("2025-12-31 23:59:59"));
        QCOMPARE(DbTime::format(QDateTime(QDate(999, 3, 4), QTime(0, 0))), QString("0999-03-04 00:00:00"));
        QCOMPARE(DbTime::format(QDateTime()), QString());
    }

    // Whatever the time and its kind (local, UTC, a fixed offset), the text is the one
    // QDateTime::toString gives for the pattern, years beyond four digits included.
    void formatAgreesWithToString()
    {
        const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        QRandomGenerator rng(20240102);
        const QDateTime start(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < 2000; ++i) {
            const qint64 s = qint64(rng.bounded(quint64(11000) * 366 * 86400));
            const QDateTime utc = start.addSecs(s);
            for (const QDateTime &t : { utc, utc.toLocalTime(), utc.toOffsetFromUtc(8 * 3600) })
                QCOMPARE(DbTime::format(t), t.toString(pattern));
        }
        const QDateTime far(QDate(12024, 5, 6), QTime(7, 8, 9));
        QCOMPARE(DbTime::format(far), far.toString(pattern));
    }

    void formatReadsBack()
    {
        const QDateTime t(QDate(2024, 2, 29), QTime(12, 30, 1));
        QCOMPARE(DbTime::parse(DbTime::format(t)), t);
    }
};

CARWASH_TEST(ClockTest)
#include "test_clock.moc"
