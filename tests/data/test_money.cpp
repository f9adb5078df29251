/*
 * Checks Money, a fixed-point amount held as a 64-bit count of ten-thousandths, so the text "100"
 * parses to raw 1000000 and "0.0001" to raw 1. The data-driven tests push text and raw values
 * through parse and through the three formatters. Each formatting row also reads its plain text
 * back through parse to confirm the round trip. Rounding is half away from zero throughout: at the
 * fifth decimal when parsing, at whole units or cents when formatting, and after multiplying in
 * times.
 */
#include "data/money.h"
#include "support/testmain.h"

#include <QTest>

#include <limits>

class MoneyTest : public QObject {
    Q_OBJECT
private slots:
    // Rows with ok false expect parse to return no value, and their raw column is never read. A
    // fifth decimal is rounded into the fourth, so "0.00005" gives raw 1 and "-0.00005" gives raw
    // -1.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("whole") << "100" << true << qint64(1000000);
        QTest::newRow("decimals") << "12345.67" << true << qint64(123456700);
        QTest::newRow("four decimals") << "0.0001" << true << qint64(1);
        QTest::newRow("fifth decimal half rounds away") << "0.00005" << true << qint64(1);
        QTest::newRow("fifth decimal below half") << "0.00004" << true << qint64(0);
        QTest::newRow("negative half rounds away") << "-0.00005" << true << qint64(-1);
        QTest::newRow("plus sign") << "+3.5" << true << qint64(35000);
        QTest::newRow("minus sign") << "-3.5" << true << qint64(-35000);
        QTest::newRow("blanks around") << "  12.5 " << true << qint64(125000);
        QTest::newRow("leading point") << ".5" << true << qint64(5000);
        QTest::newRow("trailing point") << "7." << true << qint64(70000);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blank") << "   " << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("point only") << "." << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        // Only plain ASCII digits with at most one point, an optional sign and outer blanks are
        // expected to parse, so exponents, inner blanks and full-width digits are refused.
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("inner blank") << "1 000" << false << qint64(0);
        QTest::newRow("full-width digits") << "１２" << false << qint64(0);
        // Twenty nines times 10000 lies far beyond the qint64 range, so parse must report failure
        // for it.
        QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        const auto m = Money::parse(text);
        QCOMPARE(m.has_value(), ok);
        if (ok)
            QCOMPARE(m->raw(), raw);
    }

    // format0 rounds to whole units and format00 to cents, both half away from zero, while
    // toPlainString keeps every nonzero decimal and drops trailing zeros. For raw 315000, which is
    // 31.5, that gives "32", "31.50" and "31.5"; raw -50 is -0.005, which rounds away to "-0.01".
    void format_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QString>("twoPlaces");
        QTest::addColumn<QString>("plain");
        QTest::newRow("whole") << qint64(1000000) << "100" << "100.00" << "100";
        QTest::newRow("exact cents") << qint64(123456700) << "12346" << "12345.67" << "12345.67";
        QTest::newRow("half up") << qint64(315000) << "32" << "31.50" << "31.5";
        QTest::newRow("below half") << qint64(314999) << "31" << "31.50" << "31.4999";
        QTest::newRow("cent half away") << qint64(125) << "0" << "0.01" << "0.0125";
        QTest::newRow("negative half away") << qint64(-315000) << "-32" << "-31.50" << "-31.5";
        QTest::newRow("negative cents") << qint64(-50) << "0" << "-0.01" << "-0.005";
        QTest::newRow("zero") << qint64(0) << "0" << "0.00" << "0";
        QTest::newRow("one ten-thousandth") << qint64(1) << "0" << "0.00" << "0.0001";
        QTest::newRow("trailing zeros inside") << qint64(10500) << "1" << "1.05" << "1.05";
        QTest::newRow("large") << qint64(12345678901234567) << "1234567890123" << "1234567890123.46"
                               << "1234567890123.4567";
        QTest::newRow("large negative") << qint64(-12345678901234567) << "-1234567890123" << "-1234567890123.46"
                                        << "-1234567890123.4567";
    }
    void format()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, zero);
        QFETCH(QString, twoPlaces);
        QFETCH(QString, plain);
        const Money m = Money::fromRaw(raw);
        QCOMPARE(m.format0(), zero);
        QCOMPARE(m.format00(), twoPlaces);
        QCOMPARE(m.toPlainString(), plain);
        QCOMPARE(Money::parse(plain)->raw(), raw); // what an edit box shows reads back the same
    }

    // The widest amounts a column holds, both signs, written out in full.
    void plainTextAtTheLimits()
    {
        // qint64 max divided by 10000 is 922337203685477 with 5807 left over; the minimum has no
        // positive qint64 of the same size, yet its sign and digits must still come out in full.
        QCOMPARE(Money::fromRaw(std::numeric_limits<qint64>::max()).toPlainString(),
            QStringLiteral("922337203685477.5807"));
        QCOMPARE(Money::fromRaw(std::numeric_limits<qint64>::min()).toPlainString(),
            QStringLiteral("-922337203685477.5808"));
        QCOMPARE(Money::fromRaw(-10000).toPlainString(), QStringLiteral("-1"));
        QCOMPARE(Money::fromRaw(100010).toPlainString(), QStringLiteral("10.001"));
    }

    void timesRoundsHalvesAway()
    {
        // 35 at a discount of 0.9 is 31.5; 0.0001 * 0.5 is half a ten-thousandth.
        QCOMPARE(Money::fromUnits(35).times(*Money::parse("0.9"))->raw(), 315000);
        // In raw units, 350000 × 9000 / 10000 = 315000. 1 × 5000 / 10000 = 0.5 rounds away to 1,
        // and likewise -1 to -1, while 1 × 4999 / 10000 = 0.4999 rounds to 0.
        QCOMPARE(Money::fromRaw(1).times(*Money::parse("0.5"))->raw(), 1);
        QCOMPARE(Money::fromRaw(-1).times(*Money::parse("0.5"))->raw(), -1);
        QCOMPARE(Money::fromRaw(1).times(*Money::parse("0.4999"))->raw(), 0);
    }

    // A database NULL gives no value from fromDb and zero from fromDbOrZero; a stored integer is
    // taken as the raw count, so 123456700 formats as "12345.67".
    void database()
    {
        QVERIFY(!Money::fromDb(QVariant()).has_value());
        QCOMPARE(Money::fromDb(QVariant(qint64(123456700)))->format00(), QString("12345.67"));
        QCOMPARE(Money::fromDbOrZero(QVariant()).raw(), 0);
    }
};

CARWASH_TEST(MoneyTest)
#include "test_money.moc"
