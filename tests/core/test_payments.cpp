/*
 * Exercises payment methods, card recharges, checkout rounding and walk-in settlement, each test
 * against a fresh temporary database. init creates a TempDb, freezes Clock at kNoon and sets the
 * operator name, so stored timestamps and the czy column read back predictably; cleanup undoes
 * these in reverse order. The anonymous-namespace helpers look up method ids by name, summarise
 * takings over kDay1..kDay2, seed one order and build card entries. Stored rows are read back with
 * rowsOf, rowOf and rowCount, and refusals are compared as message text through refusalOf. The
 * last test runs two desk processes on one database file to check concurrent settlement.
 */
#include "core/cardledger.h"
#include "core/checkout.h"
#include "core/orders.h"
#include "core/payments.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/schema.h"
#include "support/deskprocess.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

namespace {

// Dereferences the optional from Money::parse without a check, so every literal passed here must
// be a valid amount.
Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// The frozen clock time; every timestamp written during a test reads back as this value.
const QDateTime kNoon(QDate(2024, 3, 5), QTime(12, 30, 5));
// kDay1 and kDay2 bound the whole day that kNoon falls on, for takings queries.
const QString kDay1 = QStringLiteral("2024-03-05 00:00:00");
const QString kDay2 = QStringLiteral("2024-03-05 23:59:59");
// The order number seedOrder stores and the walk-in tests settle.
const QString kOrder = QStringLiteral("20240305001");

// Linear search of Payments::methods() by exact name; gives an invalid QVariant when no method has
// that name, as happens after a removal.
QVariant methodId(const char *name)
{
    for (const Payments::Method &m : Payments::methods())
        if (m.name == QString::fromUtf8(name))
            return m.id;
    return {};
}

QStringList methodNames()
{
    QStringList out;
    // Names come in the order methods() returns them, which the tests expect to be the built-in
    // methods followed by added ones.
    for (const Payments::Method &m : Payments::methods())
        out << m.name;
    return out;
}

// "现金=100；微信=20.5"
QString takings()
{
    QStringList out;
    // Each Taking becomes name=amount, joined with a full-width semicolon in the order
    // takingsByMethod returns them; no takings gives an empty string.
    for (const Payments::Taking &t : Payments::takingsByMethod(kDay1, kDay2))
        out << t.method + u'=' + t.amount.toPlainString();
    return out.join(QStringLiteral("；"));
}

void seedOrder(const char *total)
{
    // The order is dated an hour before kNoon, so it falls inside kDay1..kDay2.
    Orders::addOrder({ {}, kNoon.addSecs(-3600), kOrder, {}, {}, QStringLiteral("越野车"), QStringLiteral("打蜡") });
    // Overwrites hjje and ssje directly with the same :t value, so checkout sees exactly this
    // total without any order lines.
    dm().exec(QStringLiteral("update yydj set hjje=:t,ssje=:t where yybh=:yybh"),
        { { "t", money(total).toDb() }, { "yybh", kOrder } });
}

CardEntry entry(const char *cardNo, const char *amount, const QVariant &method = {})
{
    CardEntry e;
    e.cardNo = QString::fromLatin1(cardNo);
    e.name = QStringLiteral("张三");
    e.amount = money(amount);
    e.visits = 1;
    e.paymentMethod = method;
    return e;
}

} // namespace

// db_ is owned here and reset in cleanup, so no rows carry over between tests.
class PaymentsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // Every Clock read in the code under test returns kNoon until cleanup clears it.
        Clock::set([] { return kNoon; });
        dm().setOperatorName(QStringLiteral("小王"));
    }
    void cleanup()
    {
        // Clock and operator are cleared before the database goes, leaving no state for the next
        // test's init.
        Clock::set({});
        dm().setOperatorName(QString());
        db_.reset();
    }

    void theShopEditsItsMethods()
    {
        QCOMPARE(methodNames(), (QStringList { "现金", "微信", "支付宝", "银行卡" }));
        QCOMPARE(Payments::cashId(), methodId("现金"));
        Payments::AddMethod(QStringLiteral(" 会员券 "));
        Payments::RenameMethod(methodId("微信"), QStringLiteral("微信支付"));
        // Recharging with 支付宝 before removing it leaves a payment that still refers to the removed
        // method.
        CardLedger::RechargeCard(entry("1001", "50", methodId("支付宝")));
        Payments::RemoveMethod(methodId("支付宝"));
        // The removed method is gone, the renamed one keeps its place and the added one is
        // appended.
        QCOMPARE(methodNames(), (QStringList { "现金", "微信支付", "银行卡", "会员券" }));
        // Money taken with a method since removed still reads under its name.
        QCOMPARE(takings(), QStringLiteral("支付宝=50"));

        // The method cashId() returns cannot be removed.
        QCOMPARE(refusalOf([] { Payments::RemoveMethod(methodId("现金")); }), QStringLiteral("现金不能删除！"));
        QCOMPARE(refusalOf([] { Payments::AddMethod(QStringLiteral("银行卡")); }),
            QStringLiteral("收款方式“银行卡”已存在！"));
        // A rename is checked for clashes just as an add is.
        QCOMPARE(refusalOf([] { Payments::RenameMethod(methodId("会员券"), QStringLiteral("现金")); }),
            QStringLiteral("收款方式“现金”已存在！"));
        QCOMPARE(
            refusalOf([] { Payments::AddMethod(QStringLiteral("  ")); }), QStringLiteral("收款方式名称不能为空！"));
        // A removed method's name may be used again.
        Payments::AddMethod(QStringLiteral("支付宝"));
        QCOMPARE(methodNames().last(), QStringLiteral("支付宝"));
        QCOMPARE(refusalOf([] {
            // A skfs id selected by ty=1 is refused for a card recharge with the same message as
            // having no method.
            CardLedger::RechargeCard(entry("1001", "1", dm().scalar(QStringLiteral("select id from skfs where ty=1"))));
        }),
            QStringLiteral("请选择收款方式！"));
        // Four trail rows: add, rename, remove and the second add; refused attempts leave no row.
        QCOMPARE(rowCount(QStringLiteral("czrz"), QStringLiteral("dz='系统参数设置'")), 4);
    }

    void issueAndRechargeStoreTheirPayment()
    {
        // The first recharge of card 1001 is stored with lb 办卡, the second with 充值.
        CardLedger::RechargeCard(entry("1001", "100", methodId("微信")), QStringLiteral("op-issue"));
        CardLedger::RechargeCard(entry("1001", "20.5"), QStringLiteral("op-recharge"));
        // Tried again under the same id: looked up, not paid twice.
        QCOMPARE(CardLedger::RechargeCard(entry("1001", "20.5"), QStringLiteral("op-recharge")),
            QStringLiteral("充值已记录。"));
        // Joins skjl to skfs for the method name and, through glid, to hyczjl so the payment can
        // be compared with the recharge it belongs to.
        const QList<QVariantMap> rows = rowsOf(
            QStringLiteral("select p.rq,p.czy,f.mc,p.je,p.lb,p.hykh,p.bs,r.czje from skjl p join skfs f on f.id=p.fsid "
                           "join hyczjl r on r.id=p.glid order by p.id"));
        QCOMPARE(rows.size(), 2);
        // Flattens one joined row into pipe-separated text, amounts through toPlainString so 20.50
        // reads as 20.5.
        const auto line = [](const QVariantMap &r) {
            return QStringList { r["rq"].toString(), r["czy"].toString(), r["mc"].toString(),
                Money::fromDbOrZero(r["je"]).toPlainString(), r["lb"].toString(), r["hykh"].toString(),
                r["bs"].toString(), Money::fromDbOrZero(r["czje"]).toPlainString() }
                .join(u'|');
        };
        QCOMPARE(line(rows[0]), QStringLiteral("2024-03-05 12:30:05|小王|微信|100|办卡|1001|op-issue|100"));
        QCOMPARE(line(rows[1]), QStringLiteral("2024-03-05 12:30:05|小王|现金|20.5|充值|1001|op-recharge|20.5"));
        // The retried recharge added no second payment: 现金 totals 20.5, not 41.
        QCOMPARE(takings(), QStringLiteral("现金=20.5；微信=100"));
    }

    // Worked cases: ToYuan rounds half up to the yuan (120.50 to 121, 120.4999 to 120); None
    // rounds half up to the fen (120.005 to 120.01, 120.0049 to 120); DownToYuan drops the
    // fraction (0.99 to 0). Trailing zeros are dropped by toPlainString.
    void rounding_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("toYuan");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("down");
        QTest::newRow("120.50") << "120.50"
                                << "121"
                                << "120.5"
                                << "120";
        QTest::newRow("just under a half") << "120.4999"
                                           << "120"
                                           << "120.5"
                                           << "120";
        QTest::newRow("half a fen") << "120.005"
                                    << "120"
                                    << "120.01"
                                    << "120";
        QTest::newRow("just under half a fen") << "120.0049"
                                               << "120"
                                               << "120"
                                               << "120";
        QTest::newRow("whole") << "35"
                               << "35"
                               << "35"
                               << "35";
        QTest::newRow("zero") << "0"
                              << "0"
                              << "0"
                              << "0";
        QTest::newRow("under a yuan") << "0.99"
                                      << "1"
                                      << "0.99"
                                      << "0";
    }
    void rounding()
    {
        QFETCH(QString, amount);
        QFETCH(QString, toYuan);
        QFETCH(QString, none);
        QFETCH(QString, down);
        const Money a = *Money::parse(amount);
        // rounded returns an optional; every row here is in range, so dereferencing it is valid.
        QCOMPARE(Checkout::rounded(a, Checkout::Rounding::ToYuan)->toPlainString(), toYuan);
        QCOMPARE(Checkout::rounded(a, Checkout::Rounding::None)->toPlainString(), none);
        QCOMPARE(Checkout::rounded(a, Checkout::Rounding::DownToYuan)->toPlainString(), down);
    }

    void roundingRefusesNegativesAndOverflow()
    {
        for (Checkout::Rounding r : Checkout::roundings()) {
            // A negative amount is refused in every mode.
            QCOMPARE(refusalOf([r] { Checkout::rounded(money("-0.01"), r); }), QStringLiteral("折后金额不能小于零！"));
            // The last yuan of the range cannot be rounded up, only down.
            const std::optional<Money> top = Checkout::rounded(Money::fromRaw(std::numeric_limits<qint64>::max()), r);
            QCOMPARE(top.has_value(), r == Checkout::Rounding::DownToYuan);
        }
    }

    void theAmountDueFollowsTheSetting_data()
    {
        QTest::addColumn<int>("rounding");
        QTest::addColumn<QString>("shownTotal");
        QTest::addColumn<QString>("cardDue");
        QTest::newRow("四舍五入到元") << int(Checkout::Rounding::ToYuan) << "121"
                                      << "103";
        QTest::newRow("不取整") << int(Checkout::Rounding::None) << "120.50"
                                << "102.43";
        QTest::newRow("抹零") << int(Checkout::Rounding::DownToYuan) << "120"
                              << "102";
    }
    void theAmountDueFollowsTheSetting()
    {
        QFETCH(int, rounding);
        QFETCH(QString, shownTotal);
        QFETCH(QString, cardDue);
        // ToYuan is the default in a new database; setting it again writes no trail row.
        QCOMPARE(Checkout::rounding(), Checkout::Rounding::ToYuan); // as shipped
        const auto r = Checkout::Rounding(rounding);
        Checkout::SetRounding(r);
        QCOMPARE(Checkout::rounding(), r);
        // A change of the setting is on the trail; keeping it is not.
        const QList<QVariantMap> changes
            = rowsOf(QStringLiteral("select xgq,xgh from czrz where dz='系统参数设置' order by id"));
        if (r == Checkout::Rounding::ToYuan) {
            QCOMPARE(changes.size(), 0);
        } else {
            QCOMPARE(changes.size(), 1);
            // xgq holds the setting before the change and xgh the one after, both as 金额取整:
            // followed by the label.
            QCOMPARE(changes[0]["xgq"].toString() + u'|' + changes[0]["xgh"].toString(),
                QStringLiteral("金额取整:四舍五入到元|金额取整:") + QString::fromUtf8(QTest::currentDataTag()));
        }
        const Money total = money("120.50");
        // dueText for None keeps two decimals (120.50), unlike toPlainString.
        QCOMPARE(Checkout::dueText(*Checkout::rounded(total, r), r), shownTotal);
        // The total as shown, times a card's discount of 0.85.
        QCOMPARE(Checkout::dueText(*Checkout::amountDue(total, money("0.85"), r), r), cardDue);
        seedOrder("120.50");
        const Checkout::WalkInSettlement s
            = Checkout::SettleWalkIn({ kOrder, methodId("微信"), *Money::parse(shownTotal) });
        QCOMPARE(s.amount, *Money::parse(shownTotal));
        QCOMPARE(Money::fromDbOrZero(rowOf(QStringLiteral("select ssje from yydj"))["ssje"]), s.amount);
        QCOMPARE(takings(), QStringLiteral("微信=") + s.amount.toPlainString());
    }

    void walkInSettlesOnceWithoutAConsumptionRecord()
    {
        seedOrder("35");
        QCOMPARE(refusalOf([&] {
            // An amount that doesn't match the order total is refused and the order stays 未结算, as
            // the next line checks.
            Checkout::SettleWalkIn({ kOrder, methodId("现金"), money("34") });
        }),
            QStringLiteral("单据金额已改变，请重新结帐！"));
        QCOMPARE(rowOf(QStringLiteral("select zt from yydj"))["zt"].toString(), QStringLiteral("未结算"));
        const Checkout::WalkInSettlement s
            = Checkout::SettleWalkIn({ kOrder, methodId("银行卡"), money("35") }, QStringLiteral("op-walk"));
        // The first settlement under an id has an empty notice and is stamped with the frozen
        // clock.
        QCOMPARE(s.notice, QString());
        QCOMPARE(s.at, kNoon);
        // The same write tried again (its outcome lost with the connection) is looked up.
        const Checkout::WalkInSettlement again
            = Checkout::SettleWalkIn({ kOrder, methodId("银行卡"), money("35") }, QStringLiteral("op-walk"));
        // A retry under the same id returns the stored amount with a notice instead of settling
        // again.
        QCOMPARE(again.notice, QStringLiteral("结帐已记录。"));
        QCOMPARE(again.amount, money("35"));
        // Another desk's walk-in or card checkout of the same order finds it settled.
        QCOMPARE(refusalOf([&] {
            Checkout::SettleWalkIn({ kOrder, methodId("现金"), money("35") });
        }),
            QStringLiteral("该单据已结帐或已作废，不能结帐！"));
        // A card with balance 100 is seeded so that the card checkout is refused only because the
        // order is settled, not for lack of funds.
        seedCard({ .hykh = "1001", .xm = "张三", .sj = "1", .zt = "正常", .ye = money("100").raw() });
        QCOMPARE(refusalOf([&] {
            Checkout::ChargeCard({ "1001", {}, kOrder, Money(), money("35"), "1", "张三" });
        }),
            QStringLiteral("该单据已结帐或已作废，不能结帐！"));

        const QVariantMap order = rowOf(QStringLiteral("select id,zt,ssje,hykh from yydj"));
        QCOMPARE(order["zt"].toString(), QStringLiteral("已结算"));
        QCOMPARE(Money::fromDbOrZero(order["ssje"]), money("35"));
        // A walk-in settlement writes no hyxfjl row.
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 0);
        const QVariantMap pay = rowOf(QStringLiteral("select * from skjl"));
        QCOMPARE(rowCount(QStringLiteral("skjl")), 1);
        QCOMPARE(pay["lb"].toString(), QStringLiteral("散客"));
        // The payment's glid is the order's id, and lb is 散客.
        QCOMPARE(pay["glid"].toLongLong(), order["id"].toLongLong());
        QCOMPARE(pay["yybh"].toString(), kOrder);
        QCOMPARE(pay["czy"].toString(), QStringLiteral("小王"));
        const QVariantMap trail = rowOf(QStringLiteral("select * from czrz where dz='散客结帐'"));
        QCOMPARE(trail["xgh"].toString(), QStringLiteral("单号:20240305001；金额:35；收款方式:银行卡"));
        // The operation id is stored once, however many times it is tried.
        QCOMPARE(rowCount(QStringLiteral("czbs"), QStringLiteral("bs='op-walk'")), 1);
    }

    void anOlderFileGetsTheTablesAndItsRechargesReadUnrecorded()
    {
        // The recharge is made while skjl exists, then both payment tables are dropped before
        // reopening.
        CardLedger::RechargeCard(entry("1001", "80"));
        dm().exec(QStringLiteral("drop table skjl"));
        dm().exec(QStringLiteral("drop table skfs"));
        // Reopening recreates skjl and skfs and refills the default methods.
        dm().open(db_->file());
        QVERIFY(Schema::hasTable(dm().db(), QStringLiteral("skjl")));
        QCOMPARE(methodNames(), (QStringList { "现金", "微信", "支付宝", "银行卡" }));
        // The earlier recharge has no skjl row, so it is counted under 未记录.
        QCOMPARE(takings(), QStringLiteral("未记录=80"));
        CardLedger::RechargeCard(entry("1001", "15"));
        QCOMPARE(takings(), QStringLiteral("现金=15；未记录=80"));
    }

    // Two desks settle the same orders as walk-ins at the same moment: each order once, one payment.
    void twoDesksSettleEachWalkInOnce()
    {
        // None keeps each order's exact fen total, so the sum below can be checked exactly.
        Checkout::SetRounding(Checkout::Rounding::None);
        // Order i costs raw 100 × (1000 + i); per the sum comment below that is 10.00 + i/100, so
        // the thirty orders total 300 + 4.35 = 304.35.
        for (int i = 0; i < 30; ++i) {
            const Orders::Stored o = Orders::addOrder(
                { {}, kNoon, Orders::NewOrderNumber(), {}, {}, QStringLiteral("轿车"), QStringLiteral("散客") });
            Orders::saveLine({ {}, o.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"),
                Money::fromRaw(100 * (1000 + i)), Money::fromRaw(100 * (1000 + i)) });
        }
        // Both desk processes run the walkin job on the same database directory at the same time.
        const QList<QByteArray> outs
            = runDesksTogether({ { db_->dir(), QStringLiteral("walkin") }, { db_->dir(), QStringLiteral("walkin") } });
        QCOMPARE(outs.size(), 2);
        int settled = 0;
        int refused = 0;
        for (const QByteArray &out : outs) {
            QVERIFY2(!out.contains("failure"), out.constData());
            // Each desk's output ends with "walkins <settled> <refused>"; those two counts are
            // summed over both desks.
            const QList<QByteArray> words = out.mid(out.indexOf("walkins ")).trimmed().split(' ');
            QCOMPARE(words.size(), 3);
            settled += words[1].toInt();
            refused += words[2].toInt();
        }
        // Every order is settled by exactly one desk and refused by the other: 30 and 30.
        QCOMPARE(settled, 30);
        QCOMPARE(refused, 30);
        QCOMPARE(rowCount(QStringLiteral("skjl")), 30);
        // One payment per order: 30 distinct glid values in 30 rows.
        QCOMPARE(rowOf(QStringLiteral("select count(distinct glid) as n from skjl"))["n"].toInt(), 30);
        QCOMPARE(rowCount(QStringLiteral("yydj"), QStringLiteral("zt='已结算'")), 30);
        // 10.00 + 10.01 + ... + 10.29, to the fen.
        const QList<Payments::Taking> taken = Payments::takingsByMethod(QStringLiteral("0"), QStringLiteral("9"));
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken[0].method, QStringLiteral("现金"));
        QCOMPARE(taken[0].amount, money("304.35"));
    }
};

CARWASH_TEST(PaymentsTest)
#include "test_payments.moc"
