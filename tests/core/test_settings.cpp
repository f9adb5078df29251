/*
 * Checks that Settings::write and Settings::read carry each field of SystemSettings to and from
 * its own column of xtcs, on a fresh temporary database for each test. compareSettings compares
 * what read returns, and compareStored compares the row itself. The cases cover the allowed range
 * of the points rate, which row is updated when there are two, the insert when there is none, and
 * the defaults read when the row or its rate is missing.
 */
#include "core/settings.h"
#include "data/dmcode.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

// Lets SystemSettings be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(SystemSettings)

namespace {

SystemSettings everythingSet()
{
    SystemSettings s;
    s.pointsRate = Money::fromRaw(12345);
    s.usePassword = true;
    s.rechargeSms = true;
    s.consumeSms = true;
    s.redeemSms = true;
    s.rechargeTemplate = QStringLiteral("充值[RechargeAmount]，余额[Blance]");
    // The single quote checks that template text reaches the column as written.
    s.consumeTemplate = QStringLiteral("消费[ConsumeAmount]'");
    s.redeemTemplate = QStringLiteral("兑换[Gift]");
    // Blanks around the account are stored and read back as they are, not trimmed.
    s.smsAccount = QStringLiteral(" shop01 ");
    s.smsPassword = QStringLiteral("sealed:abc");
    s.receipt = { true, QStringLiteral("前台小票机"), 80 };
    return s;
}

SystemSettings nothingSet()
{
    SystemSettings s;
    s.pointsRate = Money();
    // An empty template, which compareStored requires to be stored as an empty text and not as
    // null.
    s.rechargeTemplate = QStringLiteral("");
    return s;
}

// Each switch on its own, so a switch written to another's column shows.
SystemSettings oneSwitch(bool SystemSettings::*which)
{
    SystemSettings s = nothingSet();
    // Sets the one switch through a pointer to member, leaving the others as nothingSet has them.
    s.*which = true;
    return s;
}

void compareSettings(const SystemSettings &actual, const SystemSettings &expected)
{
    QCOMPARE(actual.pointsRate, expected.pointsRate);
    QCOMPARE(actual.usePassword, expected.usePassword);
    QCOMPARE(actual.rechargeSms, expected.rechargeSms);
    QCOMPARE(actual.consumeSms, expected.consumeSms);
    QCOMPARE(actual.redeemSms, expected.redeemSms);
    QCOMPARE(actual.rechargeTemplate, expected.rechargeTemplate);
    QCOMPARE(actual.consumeTemplate, expected.consumeTemplate);
    QCOMPARE(actual.redeemTemplate, expected.redeemTemplate);
    QCOMPARE(actual.smsAccount, expected.smsAccount);
    QCOMPARE(actual.smsPassword, expected.smsPassword);
    QCOMPARE(actual.receipt.print, expected.receipt.print);
    QCOMPARE(actual.receipt.printer, expected.receipt.printer);
    QCOMPARE(actual.receipt.paperWidth, expected.receipt.paperWidth);
}

// The row as stored, column by column.
void compareStored(const QVariantMap &row, const SystemSettings &s)
{
    // jfl holds the rate as Money's raw integer, and each switch is stored as 0 or 1.
    QCOMPARE(row.value("jfl").toLongLong(), s.pointsRate.raw());
    QCOMPARE(row.value("usepsw").toInt(), int(s.usePassword));
    QCOMPARE(row.value("czsendmsg").toInt(), int(s.rechargeSms));
    QCOMPARE(row.value("xfsendmsg").toInt(), int(s.consumeSms));
    QCOMPARE(row.value("dhjfsendmsg").toInt(), int(s.redeemSms));
    QCOMPARE(row.value("czmsg").toString(), s.rechargeTemplate);
    QCOMPARE(row.value("xfmsg").toString(), s.consumeTemplate);
    QCOMPARE(row.value("dhjfmsg").toString(), s.redeemTemplate);
    QCOMPARE(row.value("dxzhanghao").toString(), s.smsAccount);
    QCOMPARE(row.value("dxmm").toString(), s.smsPassword);
    // Empty boxes are stored as empty texts.
    for (const char *text : { "czmsg", "xfmsg", "dhjfmsg", "dxzhanghao", "dxmm" })
        QVERIFY2(!row.value(QLatin1String(text)).isNull(), text);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

    // Declared outside private slots, so QTest never runs it as a test; the _data slots call it to
    // share one table of rows.
    void written_data()
    {
        QTest::addColumn<SystemSettings>("settings");
        QTest::newRow("everything set") << everythingSet();
        QTest::newRow("nothing set") << nothingSet();
        QTest::newRow("password only") << oneSwitch(&SystemSettings::usePassword);
        QTest::newRow("recharge message only") << oneSwitch(&SystemSettings::rechargeSms);
        QTest::newRow("consumption message only") << oneSwitch(&SystemSettings::consumeSms);
        QTest::newRow("redemption message only") << oneSwitch(&SystemSettings::redeemSms);
    }

private slots:
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    // A negative rate would take points off every card it charges; past 100 it is a slip of the keys.
    void pointsRateOutsideZeroToHundredIsRefused_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("taken");
        // The range is inclusive: 0 and 100 are taken, and anything past either end is refused
        // with the message.
        QTest::newRow("negative") << "-0.0001" << false;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("hundred") << "100" << true;
        QTest::newRow("past hundred") << "100.0001" << false;
    }
    void pointsRateOutsideZeroToHundredIsRefused()
    {
        QFETCH(QString, rate);
        QFETCH(bool, taken);
        SystemSettings s = Settings::read();
        const Money before = s.pointsRate;
        s.pointsRate = *Money::parse(rate);
        const QString refusal = refusalOf([&] { Settings::write(s); });
        QCOMPARE(refusal, taken ? QString() : QStringLiteral("积分率只能在0到100之间，参数未保存。"));
        // A refused write leaves the stored rate as it was read before.
        QCOMPARE(Settings::read().pointsRate, taken ? s.pointsRate : before);
    }

    void writeUpdatesTheRowRead_data() { written_data(); }
    void writeUpdatesTheRowRead()
    {
        QFETCH(SystemSettings, settings);
        // A second row, as an older program may have left, is not the one read or written.
        dm().exec(QStringLiteral("insert into xtcs(jfl,usepsw,czmsg) values(30000,0,'第二行')"));
        const QVariantMap second = rowOf(QStringLiteral("select * from xtcs where id=2"));

        SystemSettings s = settings;
        s.id = Settings::read().id;
        // With two rows, read gives the row of id 1.
        QCOMPARE(s.id.toInt(), 1);
        Settings::write(s);

        QCOMPARE(rowCount(QStringLiteral("xtcs")), 2);
        compareStored(rowOf(QStringLiteral("select * from xtcs where id=1")), settings);
        // Row 2 must come back column for column as it was.
        QCOMPARE(rowOf(QStringLiteral("select * from xtcs where id=2")), second);
        const SystemSettings back = Settings::read();
        QCOMPARE(back.id.toInt(), 1);
        // Once written, the rate counts as stored.
        QVERIFY(back.pointsRateStored);
        compareSettings(back, settings);
    }

    void writeInsertsWhenThereIsNoRow_data() { written_data(); }
    void writeInsertsWhenThereIsNoRow()
    {
        QFETCH(SystemSettings, settings);
        dm().exec(QStringLiteral("delete from xtcs"));
        const SystemSettings none = Settings::read();
        // With no row, read gives an invalid id, and write then inserts.
        QVERIFY(!none.id.isValid());

        SystemSettings s = settings;
        s.id = none.id;
        Settings::write(s);

        QCOMPARE(rowCount(QStringLiteral("xtcs")), 1);
        compareStored(rowOf(QStringLiteral("select * from xtcs")), settings);
        const SystemSettings back = Settings::read();
        QVERIFY(back.id.isValid());
        compareSettings(back, settings);
        // Written again, the row read is updated, not doubled.
        Settings::write(back);
        // back carries the new row's id, so this write updates that row.
        QCOMPARE(rowCount(QStringLiteral("xtcs")), 1);
    }

    void missingRowGivesDefaults()
    {
        dm().exec(QStringLiteral("delete from xtcs"));
        const SystemSettings s = Settings::read();
        QVERIFY(!s.id.isValid());
        QVERIFY(!s.pointsRateStored);
        // With no row, the rate defaults to one unit and pointsRateStored is false, so a default
        // can be told apart from a stored 1.
        QCOMPARE(s.pointsRate, Money::fromUnits(1));
        // compareSettings also checks the rate, so a default-constructed SystemSettings has a rate
        // of one unit as well.
        compareSettings(s, SystemSettings());
    }

    // A rate the column does not hold reads as 1, and the screen can tell.
    void emptyPointsRateReadsAsOne()
    {
        // A null jfl in an existing row: the row is still found, but the rate reads as one unit
        // and is not counted as stored.
        dm().exec(QStringLiteral("update xtcs set jfl=null"));
        const SystemSettings s = Settings::read();
        QVERIFY(s.id.isValid());
        QVERIFY(!s.pointsRateStored);
        QCOMPARE(s.pointsRate, Money::fromUnits(1));
    }
};

CARWASH_TEST(SettingsTest)
#include "test_settings.moc"
