/*
 * Checks Sms::fillTemplate against the placeholder lists built for a checkout and for a
 * redemption, and checks the dxfsjl row that Sms::QueueSms leaves. Each row of fill_data names an
 * occasion, a template and the text it must become. occasion() turns the occasion into
 * placeholders, and fill compares the filled text. The queue test pins the clock so the stored
 * time is known, and frees it again before reading the rows back.
 */
#include "core/sms.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QSqlQuery>
#include <QTest>

namespace {
const QDateTime kWhen(QDate(2024, 3, 5), QTime(8, 7, 6));

// Any name other than consume gives the redemption list. At checkout the three amounts sit around
// a half: raw 126000, 125000 and 124999 print as 13, 13 and 12, so halves round up. The points
// balance of seven whole units prints as 7.
QList<Sms::Placeholder> occasion(const QString &name)
{
    if (name == QLatin1String("consume"))
        return Sms::consumeValues(QStringLiteral("A01"), kWhen, Money::fromRaw(126000), Money::fromRaw(125000),
            Money::fromRaw(124999), Money::fromUnits(7));
    // A gift named after a later placeholder shows the order the placeholders are filled in.
    return Sms::redeemValues(
        QStringLiteral(" A01 "), kWhen, QStringLiteral("洗车[points]"), QStringLiteral("05"), Money::fromRaw(35000));
}
} // namespace

class SmsTest : public QObject {
    Q_OBJECT

private slots:
    void fill_data()
    {
        QTest::addColumn<QString>("occasion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("consume, every placeholder")
            << "consume"
            << "[CardNO.]|[Date]|[ConsumeAmount]|[Blance]|[Points]|[PointsBlance]"
            << "A01|2024-03-05 08:07:06|13|13|12|7";
        // Every placeholder differs in letter case, yet all six are filled. The expected text is
        // the first row's without the bars.
        QTest::newRow("letter case ignored") << "consume"
                                             << "[cardno.][DATE][consumeAMOUNT][bLANCE][pOINTS][pointsblance]"
                                             << "A012024-03-05 08:07:06131312"
                                                "7";
        QTest::newRow("repeats") << "consume"
                                 << "[Date]/[Date]/[date]"
                                 << "2024-03-05 08:07:06/2024-03-05 08:07:06/2024-03-05 08:07:06";
        // Only the names this occasion supplies are replaced. The others, and CardNO without its
        // dot, stay as written.
        QTest::newRow("unfilled at checkout") << "consume"
                                              << "[Gift][RechargeAmount][CardNO]"
                                              << "[Gift][RechargeAmount][CardNO]";
        QTest::newRow("unfilled at redemption") << "redeem"
                                                << "[ConsumeAmount] [Blance] [RechargeAmount]"
                                                << "[ConsumeAmount] [Blance] [RechargeAmount]";
        // The card number keeps its blanks and the points text 05 is used as given. [Gift] becomes
        // 洗车[points], which the later [Points] pass turns into 洗车05. The points balance of raw
        // 35000 prints as 4.
        QTest::newRow("redemption, as passed and in order") << "redeem"
                                                            << "[CardNO.]|[Gift]|[Points]|[PointsBlance]"
                                                            << " A01 |洗车05|05|4";
        // A blank inside the brackets stops a match. Other text, line breaks and full-width signs
        // pass through unchanged.
        QTest::newRow("text outside kept") << "consume"
                                           << "  [ 您好 ]\n[Points ]％"
                                           << "  [ 您好 ]\n[Points ]％";
        QTest::newRow("empty template") << "consume"
                                        << ""
                                        << "";
        QTest::newRow("empty template at redemption") << "redeem"
                                                      << ""
                                                      << "";
    }
    void fill()
    {
        QFETCH(QString, occasion);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Sms::fillTemplate(text, ::occasion(occasion)), expected);
    }

    void queueWritesOneUnsentRow()
    {
        TempDb db;
        // The clock is fixed so rq can be compared exactly, and freed again before the reads so no
        // later test inherits it.
        Clock::set([] { return kWhen; });
        // The quote in the text and the blanks round the number must be stored exactly as passed.
        Sms::QueueSms(QStringLiteral("兑换"), QStringLiteral("内容'1"), QStringLiteral(" 139 "), 1, 2, 3);
        Sms::QueueSms(QStringLiteral("消费"), QString(), QString(), 1, 1, 1);
        Clock::set({});
        // Ordered by id so the first call's row is read first.
        QSqlQuery q = dm().exec(QStringLiteral("select dxlb,dxnr,mbsjh,mbs,nrkd,hjts,rq,fszt from dxfsjl order by id"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("兑换"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("内容'1"));
        QCOMPARE(q.value(2).toString(), QStringLiteral(" 139 "));
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toInt(), 2);
        QCOMPARE(q.value(5).toInt(), 3);
        QCOMPARE(q.value(6).toString(), QStringLiteral("2024-03-05 08:07:06"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("未发送"));
        QVERIFY(q.next());
        // Empty texts stay texts, so the log's filters and the sender see them.
        QVERIFY(!q.value(1).isNull());
        QVERIFY(!q.value(2).isNull());
        QVERIFY(!q.next());
    }
};

CARWASH_TEST(SmsTest)
#include "test_sms.moc"
