// Four desks at once, each its own process (carwash-test-desk), on the same fifty cards: swipes,
// recharges and checkouts interleave as they would in a shop with several counters, or all meet on
// one card, where a write that read the card without holding its row loses another desk's write. Afterwards
// every card must hold what its records add up to, every swipe a desk was told of must have its
// record and no other, and no desk may have met an error.
#include "core/cardledger.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QProcess>
#include <QTest>
#include <memory>
#include <vector>

namespace {

constexpr int kDesks = 4;
constexpr int kOperations = 500; // per desk
constexpr int kCards = 50;
// Few visits and little money to start with, so that cards run dry while desks race for them.
constexpr int kFirstVisits = 3;
const Money kFirstBalance = Money::fromUnits(100);

QString cardName(int i) { return QStringLiteral("D%1").arg(i + 1, 3, 10, QLatin1Char('0')); }

struct DeskTally {
    qint64 swipes = 0, noVisits = 0, recharges = 0, visitsAdded = 0, paid = 0, checkouts = 0, refused = 0,
           spent = 0, failures = 0;
    QStringList failureTexts;
};

} // namespace

class DesksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        dm().setOperatorName(QStringLiteral("管理员"));
        for (int i = 0; i < kCards; ++i)
            CardLedger::RechargeCard({ cardName(i), QStringLiteral("普通卡"), QStringLiteral("会员%1").arg(i),
                QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("轿车"), {}, {},
                kFirstBalance, kFirstVisits });
    }
    void cleanup() { db_.reset(); }

    void fourDesksKeepTheBooks_data()
    {
        QTest::addColumn<int>("cardsInPlay");
        QTest::newRow("a window of three cards") << kCards;
        QTest::newRow("all on one card") << 1;
    }
    void fourDesksKeepTheBooks()
    {
        QFETCH(int, cardsInPlay);
        const QString worker = QString::fromLocal8Bit(qgetenv("CARWASH_TEST_DESK"));
        QVERIFY2(!worker.isEmpty(), "CARWASH_TEST_DESK names the desk program (CTest sets it)");
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int d = 0; d < kDesks; ++d) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(worker, { db_->dir(), QString::number(d + 1), QString::number(kOperations),
                                 QString::number(1000 + d), QString::number(cardsInPlay) });
            QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
            desks.push_back(std::move(p));
        }
        for (auto &p : desks) {
            QVERIFY2(p->waitForReadyRead(60000), "a desk did not open the shop");
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        // Written out at once: a QProcess otherwise holds the line until its own next wait.
        for (auto &p : desks) {
            p->write("go\n");
            QVERIFY(p->waitForBytesWritten());
            p->closeWriteChannel();
        }

        DeskTally all;
        for (auto &p : desks) {
            QVERIFY2(p->waitForFinished(120000), "a desk did not finish");
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            bool done = false;
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                if (line.startsWith("failure "))
                    all.failureTexts << QString::fromUtf8(line.mid(8));
                if (!line.startsWith("done "))
                    continue;
                const QList<QByteArray> w = line.split(' ');
                QCOMPARE(w.size(), 10);
                all.swipes += w[1].toLongLong();
                all.noVisits += w[2].toLongLong();
                all.recharges += w[3].toLongLong();
                all.visitsAdded += w[4].toLongLong();
                all.paid += w[5].toLongLong();
                all.checkouts += w[6].toLongLong();
                all.refused += w[7].toLongLong();
                all.spent += w[8].toLongLong();
                all.failures += w[9].toLongLong();
                done = true;
            }
            QVERIFY2(done, "a desk ended without its tally");
        }
        qInfo("%lld swipes, %lld without visits left, %lld recharges, %lld checkouts, %lld refused for the balance",
            all.swipes, all.noVisits, all.recharges, all.checkouts, all.refused);
        // No desk met an error, a busy database included.
        QVERIFY2(all.failures == 0 && all.failureTexts.isEmpty(), qPrintable(all.failureTexts.join(u'\n')));
        QCOMPARE(all.swipes + all.noVisits + all.recharges + all.checkouts + all.refused, qint64(kDesks * kOperations));
        // The run tried what it means to: cards ran dry and balances ran short while desks raced.
        QVERIFY(all.swipes > 0 && all.noVisits > 0 && all.checkouts > 0 && all.refused > 0);

        // What the desks were told happened is what the records say, one record each.
        QCOMPARE(qint64(rowCount(QStringLiteral("hyxfjl"), QStringLiteral("coalesce(yybh,'')=''"))), all.swipes);
        QCOMPARE(qint64(rowCount(QStringLiteral("hyxfjl"), QStringLiteral("coalesce(yybh,'')<>''"))), all.checkouts);
        QCOMPARE(qint64(rowCount(QStringLiteral("hyczjl"))), kCards + all.recharges);
        QCOMPARE(qint64(rowCount(QStringLiteral("czrz"), QStringLiteral("dz='刷卡消费'"))), all.swipes);
        QCOMPARE(qint64(rowCount(QStringLiteral("czrz"), QStringLiteral("dz='充值'"))), all.recharges);
        QCOMPARE(qint64(rowCount(QStringLiteral("czrz"), QStringLiteral("dz='结帐'"))), all.checkouts);
        const QVariantMap sums = rowOf(QStringLiteral(
            "select (select coalesce(sum(kycs),0) from hyczjl) as bought, (select coalesce(sum(czje),0) from hyczjl) as "
            "paid, (select coalesce(sum(xfje),0) from hyxfjl) as spent"));
        QCOMPARE(sums["bought"].toLongLong(), kCards * kFirstVisits + all.visitsAdded);
        QCOMPARE(sums["paid"].toLongLong(), kCards * kFirstBalance.raw() + all.paid);
        QCOMPARE(sums["spent"].toLongLong(), all.spent);
        // Each settled order was charged once; every order has a number of its own.
        QCOMPARE(qint64(rowCount(QStringLiteral("yydj"), QStringLiteral("zt='已结算'"))), all.checkouts);
        QCOMPARE(rowOf(QStringLiteral("select count(*) as n from (select yybh from hyxfjl where coalesce(yybh,'')<>'' "
                                      "group by yybh having count(*)>1) twice"))["n"]
                     .toInt(),
            0);
        QCOMPARE(rowOf(QStringLiteral("select count(*) - count(distinct yybh) as n from yydj"))["n"].toInt(), 0);

        // Every card holds what its records add up to, never less than nothing, and its last trail
        // row tells what it holds.
        const QList<QVariantMap> cards = rowsOf(QStringLiteral("select * from hyda order by id"));
        QCOMPARE(cards.size(), kCards);
        for (const QVariantMap &card : cards) {
            const QString no = card["hykh"].toString();
            const Params k { { "k", no } };
            const QVariantMap books = rowOf(QStringLiteral(
                "select (select coalesce(sum(kycs),0) from hyczjl where hykh=:k) as bought,"
                "(select count(*) from hyxfjl where hykh=:k and coalesce(yybh,'')='') as swiped,"
                "(select coalesce(sum(czje),0) from hyczjl where hykh=:k) as paid,"
                "(select coalesce(sum(xfje),0) from hyxfjl where hykh=:k) as spent,"
                "(select coalesce(sum(jf),0) from hyxfjl where hykh=:k) as earned"),
                k);
            const qint64 visits = card["sycs"].toLongLong();
            const Money balance = Money::fromDbOrZero(card["ye"]);
            const Money points = Money::fromDbOrZero(card["jf"]);
            QVERIFY2(visits >= 0, qPrintable(no));
            QVERIFY2(balance >= Money(), qPrintable(no));
            QCOMPARE(visits, books["bought"].toLongLong() - books["swiped"].toLongLong());
            QCOMPARE(balance.raw(), books["paid"].toLongLong() - books["spent"].toLongLong());
            QCOMPARE(points.raw(), books["earned"].toLongLong());
            const QString last
                = rowOf(QStringLiteral("select xgh from czrz where hykh=:k order by id desc limit 1"), k)["xgh"].toString();
            QVERIFY2(last.startsWith(QStringLiteral("可用次数:%1；余额:%2；积分:%3；")
                                         .arg(visits)
                                         .arg(balance.toPlainString(), points.toPlainString())),
                qPrintable(no + QStringLiteral(": ") + last));
        }
    }
};

CARWASH_TEST(DesksTest)
#include "test_desks.moc"
