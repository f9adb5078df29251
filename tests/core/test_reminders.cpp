/*
 * Drives Reminders::dailyPass through a clock that at moves from day to day, on cards issued
 * through CardLedger::RechargeCard. init adds the card type 月卡, sets a three-day expiry reminder
 * with its template and switches birthday greetings on. Each pass returns how many reminders it
 * queued, and outbox lists the dxfsjl rows in the order written. The cases check three things: a
 * reminder is queued once per card and expiry date, a 29 February birthday is greeted by its own
 * rule, and two desk processes running together still queue each reminder once.
 */
#include "core/cardledger.h"
#include "core/cardtypes.h"
#include "core/members.h"
#include "core/reminders.h"
#include "core/settings.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "support/deskprocess.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

namespace {

QStringList outbox()
{
    QStringList out;
    // Each row joins dxlb, mbsjh, dxnr and fszt with '|', ordered by id so the order written is
    // kept.
    for (const QVariantMap &row : rowsOf(QStringLiteral("select dxlb,mbsjh,dxnr,fszt from dxfsjl order by id")))
        out << QStringList { row["dxlb"].toString(), row["mbsjh"].toString(), row["dxnr"].toString(),
            row["fszt"].toString() }
                   .join(u'|');
    return out;
}

} // namespace

class RemindersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    // Read by the clock function set in init, so each at call moves the time that every later call
    // sees.
    QDateTime now_;

    void at(const QDate &day) { now_ = QDateTime(day, QTime(9, 0)); }
    static void issue(const QString &cardNo, const QString &name, const QString &mobile, const QString &type)
    {
        CardLedger::RechargeCard({ cardNo, type, name, mobile, {}, {}, {}, Money(), 1 });
    }
    static void setBirthday(const QString &cardNo, const QString &birthday)
    {
        const QVariantMap row = rowOf(QStringLiteral("select * from hyda where hykh=:k"), { { "k", cardNo } });
        // Passes the stored xm, sj, cx and zt back, with the new birthday as the last field.
        Members::saveEdit({ row["id"], row["xm"].toString(), row["sj"].toString(), row["cx"].toString(),
            row["zt"].toString(), {}, {}, birthday });
    }
    static int pass() { return Reminders::dailyPass(dm().db(), Clock::now().date()); }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // Cards are issued on 2025-01-31 unless at is called first; a 月卡 issued then expires on
        // 2025-02-28.
        at(QDate(2025, 1, 31));
        // Captures this, so the clock follows now_ without being set again.
        Clock::set([this] { return now_; });
        dm().setOperatorName(QStringLiteral("管理员"));
        CardTypes::add(QStringLiteral("月卡"), Money::fromUnits(1), { QStringLiteral("期限卡"), 1, 0 });
        SystemSettings s = Settings::read();
        s.expiryReminderDays = 3;
        s.expiryTemplate = QStringLiteral("[Name]您好，卡[CardNO.]于[ExpireDate]到期");
        s.birthdaySms = true;
        s.birthdayTemplate = QStringLiteral("[Name]生日快乐（[CardNO.]）");
        Settings::write(s);
    }
    void cleanup()
    {
        Clock::set({});
        db_.reset();
    }

    // From three days before the expiry through its last day, once per card and expiry, however
    // often the pass runs; a recharge that moves the expiry gives a reminder of the new date later.
    void expiryReminderQueuedOnce()
    {
        issue(QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("月卡"));
        issue(QStringLiteral("B1"), QStringLiteral("乙"), QStringLiteral("13900000002"), QStringLiteral("月卡"));
        issue(QStringLiteral("N1"), QStringLiteral("丁"), QString(), QStringLiteral("月卡")); // no mobile
        // From here B1 has status 挂失 and N1 has no mobile, and neither is ever reminded, so A1 is
        // the only card counted below.
        dm().exec(QStringLiteral("update hyda set zt='挂失' where hykh='B1'"));
        at(QDate(2025, 2, 24)); // four days before 2025-02-28
        QCOMPARE(pass(), 0);
        at(QDate(2025, 2, 25));
        // 02-25 is three days before 02-28, the first day the reminder is due; the second pass on
        // the same day finds it already queued.
        QCOMPARE(pass(), 1);
        QCOMPARE(pass(), 0);
        at(QDate(2025, 2, 28));
        QCOMPARE(pass(), 0);
        QCOMPARE(outbox(), QStringList { "提醒|13900000001|甲您好，卡A1于2025-02-28到期|未发送" });
        // The reminder also writes one czrz row with dz 短信提醒 for the card.
        QCOMPARE(rowCount(QStringLiteral("czrz"), QStringLiteral("dz='短信提醒' and hykh='A1'")), 1);

        // Recharging on 02-28 moves the expiry one month on to 2025-03-28, which is 28 days away,
        // so the pass right after queues nothing.
        CardLedger::RechargeCard({ QStringLiteral("A1"), {}, QStringLiteral("甲"), {}, {}, {}, {}, Money(), 0 });
        QCOMPARE(rowOf(QStringLiteral("select yxq from hyda where hykh='A1'"))["yxq"].toString(),
            QStringLiteral("2025-03-28"));
        QCOMPARE(pass(), 0);
        at(QDate(2025, 3, 25));
        // Three days before the new date, a reminder for it is queued even though the card was
        // reminded before.
        QCOMPARE(pass(), 1);
        QCOMPARE(outbox().constLast(), QStringLiteral("提醒|13900000001|甲您好，卡A1于2025-03-28到期|未发送"));
        at(QDate(2025, 3, 29)); // expired: nothing more to remind
        QCOMPARE(pass(), 0);
    }

    // Greeted once on the day; a 29 February birthday on 28 February of other years. Off when
    // switched off; no expiry reminders when their days are 0.
    void birthdayGreeting_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("born");
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<int>("greetings");
        QTest::newRow("the day") << QDate(2025, 5, 1) << "1990-05-01" << true << 1;
        QTest::newRow("another day") << QDate(2025, 5, 2) << "1990-05-01" << true << 0;
        QTest::newRow("leap day, common year") << QDate(2025, 2, 28) << "2000-02-29" << true << 1;
        // In a leap year the greeting waits for the 29th, and 28 February gives none.
        QTest::newRow("leap day, leap year, the 28th") << QDate(2028, 2, 28) << "2000-02-29" << true << 0;
        QTest::newRow("leap day, leap year") << QDate(2028, 2, 29) << "2000-02-29" << true << 1;
        QTest::newRow("switched off") << QDate(2025, 5, 1) << "1990-05-01" << false << 0;
    }
    void birthdayGreeting()
    {
        QFETCH(QDate, today);
        QFETCH(QString, born);
        QFETCH(bool, switchedOn);
        QFETCH(int, greetings);
        // An empty type is passed and expiryReminderDays is set to 0 below, so only the greeting
        // can be queued.
        issue(QStringLiteral("C1"), QStringLiteral("丙"), QStringLiteral("13900000003"), QString());
        setBirthday(QStringLiteral("C1"), born);
        SystemSettings s = Settings::read();
        s.birthdaySms = switchedOn;
        s.expiryReminderDays = 0;
        Settings::write(s);
        at(today);
        QCOMPARE(pass(), greetings);
        QCOMPARE(pass(), 0);
        QCOMPARE(outbox(), greetings ? QStringList { "提醒|13900000003|丙生日快乐（C1）|未发送" } : QStringList {});
    }

    // Two desks run the pass at the same moment, each three times: every reminder is queued once.
    void twoDesksAtOnceQueueOnce()
    {
        for (int i = 0; i < 20; ++i) {
            const QString no = QStringLiteral("D%1").arg(i);
            // Mobiles are 1380000 followed by i padded to four digits, for example 13800000007
            // when i is 7.
            issue(no, QStringLiteral("会员"), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                QStringLiteral("月卡"));
            setBirthday(no, QStringLiteral("1980-02-27"));
        }
        const QStringList pass { db_->dir(), QStringLiteral("remind"), QStringLiteral("2025-02-27"),
            QStringLiteral("3") };
        const QList<QByteArray> outs = runDesksTogether({ pass, pass });
        QCOMPARE(outs.size(), 2);
        int queued = 0;
        for (const QByteArray &out : outs) {
            QVERIFY2(!out.contains("failure"), out.constData());
            const qsizetype at = out.indexOf("queued ");
            QVERIFY(at >= 0);
            // Reads the number after the 7-character "queued " and adds up both desks' counts.
            queued += out.mid(at + 7).trimmed().toInt();
        }
        // Each card: its expiry (2025-02-28, within three days) and its birthday.
        QCOMPARE(queued, 40);
        // 20 cards with two reminders each give 40 across both desks, not 80, and dxfsjl, txjl and
        // czrz each hold one row per reminder.
        QCOMPARE(rowCount(QStringLiteral("dxfsjl"), QStringLiteral("dxlb='提醒'")), 40);
        QCOMPARE(rowCount(QStringLiteral("txjl")), 40);
        QCOMPARE(rowCount(QStringLiteral("czrz"), QStringLiteral("dz='短信提醒'")), 40);
    }
};

CARWASH_TEST(RemindersTest)
#include "test_reminders.moc"
