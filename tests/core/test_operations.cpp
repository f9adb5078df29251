/*
 * Checks that each desk write carrying an operation id is recorded at most once, even when it is
 * repeated or its connection is cut around the commit. init fixes the clock at kNoon, names the
 * operator and seeds a shop through seedShop. runWrite performs one kind of write and returns its
 * notice, or a mismatch text if the returned figures are off. A first run returns an empty notice
 * and leaves one czbs row for the id; a repeat returns the kind's recorded words and changes no
 * row in snapshot(). Server-only tests route the connection through a PgProxy that cuts or refuses
 * it, and compare what the operator reads via errorOf.
 */
#include "core/cardledger.h"
#include "core/checkout.h"
#include "core/frontdesk.h"
#include "core/members.h"
#include "core/orders.h"
#include "core/points.h"
#include "core/reversal.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/money.h"
#include "support/pgproxy.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

namespace {

// Fixed instant that Clock returns during every test, so stored times and receipts compare
// exactly.
const QDateTime kNoon(QDate(2025, 6, 2), QTime(12, 0, 0));
const QString kOrder = QStringLiteral("20250602001");

// The writes a desk may try again.
enum class Kind { Swipe, Issue, Recharge, Checkout, Redemption, Reversal, Reissue };

// The two notices for a kind: one for a repeat that finds the write already done, one for a
// failure that left nothing written.
struct Words {
    QString recorded;
    QString notRecorded;
};

Words wordsOf(Kind kind)
{
    switch (kind) {
    case Kind::Swipe:
        return { QStringLiteral("刷卡已记录。"), QStringLiteral("本次刷卡未记录，请重新刷卡。") };
    case Kind::Issue:
        return { QStringLiteral("办卡已记录。"), QStringLiteral("本次办卡未记录，请重新办卡。") };
    case Kind::Recharge:
        return { QStringLiteral("充值已记录。"), QStringLiteral("本次充值未记录，请重新充值。") };
    case Kind::Checkout:
        return { QStringLiteral("结帐已记录。"), QStringLiteral("本次结帐未记录，请重新结帐。") };
    case Kind::Redemption:
        return { QStringLiteral("积分兑换已记录。"), QStringLiteral("本次积分兑换未记录，请重新兑换。") };
    case Kind::Reversal:
        return { QStringLiteral("冲销已记录。"), QStringLiteral("本次冲销未记录，请重新冲销。") };
    case Kind::Reissue:
        return { QStringLiteral("补卡已记录。"), QStringLiteral("本次补卡未记录，请重新补卡。") };
    }
    // Reached only for a value outside the enumerators; gives two empty texts.
    return {};
}

// Row names and kinds for the data-driven tests; each kind appears once.
const std::pair<const char *, Kind> kKinds[] = { { "swipe", Kind::Swipe }, { "issue", Kind::Issue },
    { "recharge", Kind::Recharge }, { "checkout", Kind::Checkout }, { "redemption", Kind::Redemption },
    { "reversal", Kind::Reversal }, { "reissue", Kind::Reissue } };

// A card in use with a swipe on record, a lost card and an unsettled order.
void seedShop()
{
    seedCard({ .hykh = "A1", .xm = "甲", .sj = "13900000001", .zt = "正常", .sycs = 5, .ye = 1000000, .jf = 500000 });
    seedCard({ .hykh = "L1", .xm = "乙", .sj = "13900000002", .zt = "挂失", .sycs = 2, .ye = 0, .jf = 0 });
    // Leaves A1 with one visit already taken before any test write, so A1's seeded 5 visits stand
    // at 4.
    FrontDesk::deductVisit(dm().db(), QStringLiteral("A1"), Clock::now());
    Orders::addOrder({ {}, kNoon, kOrder, {}, {}, QStringLiteral("轿车"), QStringLiteral("洗车") });
    // Sets the order's totals so the checkout under test has an amount to settle.
    dm().exec(QStringLiteral("update yydj set hjje=280000,ssje=280000 where yybh=:yybh"), { { "yybh", kOrder } });
}

// Runs the write under `id`: what the operator is told beside the usual outcome.
QString runWrite(Kind kind, const QString &id)
{
    switch (kind) {
    case Kind::Swipe: {
        // Seeded 5, 4 after seedShop's swipe, 3 after this one. The same check runs on a repeat,
        // so a recorded swipe must report the first visit's figures rather than take another.
        const FrontDesk::Deduction d = FrontDesk::deductVisit(dm().db(), QStringLiteral("A1"), Clock::now(), id);
        // Whether taken now or found recorded, the receipt tells the visit.
        if (d.outcome != FrontDesk::Outcome::Taken || d.visitsLeft != 3 || d.xm != QStringLiteral("甲")
            || d.time != DbTime::format(kNoon))
            return QStringLiteral("wrong receipt");
        return d.notice;
    }
    case Kind::Issue:
        // Issuing goes through the same call as recharging, but with a number that was not seeded.
        return CardLedger::RechargeCard({ "N1", {}, "丙", "13900000003", "轿车", {}, {}, Money::fromUnits(30), 3 }, id);
    case Kind::Recharge:
        return CardLedger::RechargeCard({ "A1", {}, "甲", "13900000001", {}, {}, {}, Money::fromUnits(20), 2 }, id);
    case Kind::Checkout: {
        const Checkout::Settlement s = Checkout::ChargeCard(
            { "A1", {}, kOrder, Money::fromUnits(28), Money::fromUnits(28), "13900000001", "甲" }, id);
        // These figures are also checked on repeats, so a recorded checkout must report the
        // settlement it made, not one recomputed after a second charge.
        if (s.balance != Money::fromUnits(72) || s.points != Money::fromUnits(78) || s.at != kNoon)
            return QStringLiteral("wrong settlement");
        return s.notice;
    }
    case Kind::Redemption: {
        const Points::Outcome o = Points::RedeemPoints({ "A1", "A1", Money::fromUnits(10), "10", "毛巾", {} }, id);
        // As with checkout, a repeat must report the same 40 left that the first run did.
        if (o.result != Points::Outcome::Done || o.left != Money::fromUnits(40))
            return QStringLiteral("wrong redemption");
        return o.notice;
    }
    case Kind::Reversal:
        // Reverses the lowest-id consumption row.
        return Reversal::ReverseConsumption(
            rowOf(QStringLiteral("select min(id) as id from hyxfjl"))["id"], QStringLiteral("刷错卡"), id);
    case Kind::Reissue:
        // Reissues the lost card L1 under the new number L2.
        return Members::ReissueCard(
            rowOf(QStringLiteral("select id from hyda where hykh='L1'"))["id"], QStringLiteral("L2"), id);
    }
    return {};
}

// Every row the writes touch, as text.
QString snapshot() { return tablesAsText({ "hyda", "hyxfjl", "hyczjl", "czrz", "hyxfcx", "hybk", "yydj", "czbs" }); }

// What the work throws for the operator to read; empty when it throws nothing.
QString errorOf(const std::function<void()> &work)
{
    // Only AppError is caught and turned into its text; any other exception reaches the test.
    try {
        work();
    } catch (const AppError &e) {
        return e.text();
    }
    return QString();
}

QString connectionMessage()
{
    // The expected text puts this process's id in the database name; tests compare it exactly, so
    // any change in wording must be mirrored here.
    return QStringLiteral("与数据库服务器的连接中断，请检查网络后重试。（服务器：127.0.0.1/t_%1）")
        .arg(QCoreApplication::applicationPid());
}

} // namespace

class OperationIdTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    std::unique_ptr<PgProxy> proxy_;

    // One data row per entry of kKinds.
    void addKinds()
    {
        QTest::addColumn<Kind>("kind");
        for (const auto &[name, kind] : kKinds)
            QTest::newRow(name) << kind;
    }

    // The data module reaches the server through the proxy from now on.
    void throughProxy()
    {
        proxy_ = std::make_unique<PgProxy>();
        // The proxy is created first because its conninfo is what gets written. The file replaces
        // any earlier content, and the reopen makes later calls go through the proxy.
        QFile conf(QDir(db_->dir()).filePath(QStringLiteral("Database/server.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(proxy_->conninfo().toUtf8() + '\n');
        conf.close();
        QVERIFY(dm().open(db_->file()));
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // Set before seeding, so seedShop's swipe and order use the same instant as the writes
        // under test.
        Clock::set([] { return kNoon; });
        dm().setOperatorName(QStringLiteral("店长"));
        seedShop();
    }
    void cleanup()
    {
        // The connection is closed before the proxy it may run through is destroyed, and the clock
        // is restored before the database goes.
        dm().close();
        proxy_.reset();
        Clock::set({});
        db_.reset();
    }

    void theSameOperationIdWritesOnce_data() { addKinds(); }
    void theSameOperationIdWritesOnce()
    {
        QFETCH(Kind, kind);
        const QString before = snapshot();
        // The first run writes: its notice is empty, the snapshot changes and exactly one row
        // exists for the id.
        QCOMPARE(runWrite(kind, QStringLiteral("op-1")), QString());
        const QString once = snapshot();
        QVERIFY(once != before);
        QCOMPARE(rowCount(QStringLiteral("czbs"), QStringLiteral("bs='op-1'")), 1);
        // The operator tries it again: told it is recorded, and nothing more is written.
        QCOMPARE(runWrite(kind, QStringLiteral("op-1")), wordsOf(kind).recorded);
        QCOMPARE(snapshot(), once);
    }

    void operationIdsAreUnique()
    {
        const QString insert = QStringLiteral("insert into czbs(bs,rq,dz,hykh,jg) values('x','',  '', '', '{}')");
        dm().exec(insert);
        // The second insert of the same id fails in the database itself, apart from any check made
        // by the writes.
        QVERIFY_THROWS_EXCEPTION(DbError, dm().exec(insert));
    }

    void anOlderDatabaseGetsTheTableOnOpen()
    {
        dm().exec(QStringLiteral("drop table czbs"));
        // Reopening after the drop must bring czbs back, or the write under op-2 could not record
        // its id.
        dm().open(db_->file());
        QCOMPARE(runWrite(Kind::Swipe, QStringLiteral("op-2")), QString());
        QCOMPARE(runWrite(Kind::Swipe, QStringLiteral("op-2")), QStringLiteral("刷卡已记录。"));
        // seedShop's swipe plus the first op-2 swipe; the repeat adds none.
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 2);
    }

    // The proxy cuts the desk's connection right before its COMMIT (a swipe's one statement)
    // reaches the server, or right after (it lands). Either way the write ends recorded exactly once, and the operator is told
    // which; the same operation tried again writes nothing more.
    void aCutConnectionEndsRecordedOnce_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("after");
        for (const auto &[name, kind] : kKinds) {
            QTest::addRow("%s before commit", name) << kind << false;
            QTest::addRow("%s after commit", name) << kind << true;
        }
    }
    void aCutConnectionEndsRecordedOnce()
    {
        if (!testOnServer())
            QSKIP("only a server's connection can be cut; a file has none");
        QFETCH(Kind, kind);
        QFETCH(bool, after);
        throughProxy();
        const QString before = snapshot();
        // A swipe on a server commits with its one statement.
        proxy_->cutAt(kind == Kind::Swipe ? QStringLiteral("with u as (update hyda") : QStringLiteral("commit"),
            after ? PgProxy::Cut::After : PgProxy::Cut::Before);
        // If the write throws, notice stays empty and error holds the text; otherwise error is
        // empty.
        QString notice;
        const QString error = errorOf([&] { notice = runWrite(kind, QStringLiteral("op-3")); });
        QVERIFY(proxy_->hasCut());
        // A cut after the commit still ends in a normal return with the recorded words, because
        // the write landed and is found by its id.
        if (after) {
            QCOMPARE(error, QString());
            QCOMPARE(notice, wordsOf(kind).recorded);
            QVERIFY(snapshot() != before);
        } else {
            QCOMPARE(error, wordsOf(kind).notRecorded);
            QCOMPARE(snapshot(), before);
            QCOMPARE(runWrite(kind, QStringLiteral("op-3")), QString());
        }
        const QString once = snapshot();
        QCOMPARE(rowCount(QStringLiteral("czbs"), QStringLiteral("bs='op-3'")), 1);
        // Whichever path was taken, one more try finds the write recorded and changes nothing.
        QCOMPARE(runWrite(kind, QStringLiteral("op-3")), wordsOf(kind).recorded);
        QCOMPARE(snapshot(), once);
    }

    // Cut on any statement of a write while the server cannot be reached again: the operator reads
    // the connection message naming the server, never libpq's English. Once it is back, the same
    // operation is written once.
    void connectionErrorsNameTheServer_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("after");
        QTest::newRow("begin") << Kind::Recharge << QStringLiteral("begin") << false;
        QTest::newRow("the card's lock") << Kind::Recharge << QStringLiteral("pg_advisory_xact_lock") << false;
        QTest::newRow("a kept statement") << Kind::Swipe << QStringLiteral("update hyda set sycs") << false;
        QTest::newRow("the trail") << Kind::Recharge << QStringLiteral("insert into czrz") << false;
        QTest::newRow("a statement through QPSQL") << Kind::Recharge << QStringLiteral("insert into hyczjl") << false;
        QTest::newRow("before commit") << Kind::Checkout << QStringLiteral("commit") << false;
        QTest::newRow("after commit") << Kind::Checkout << QStringLiteral("commit") << true;
        // The server ends the session (shut down, or an administrator): its own English FATAL.
        QTest::newRow("ended by the server") << Kind::Swipe << QString() << false;
    }
    void connectionErrorsNameTheServer()
    {
        if (!testOnServer())
            QSKIP("only a server's connection can be cut; a file has none");
        QFETCH(Kind, kind);
        QFETCH(QString, statement);
        QFETCH(bool, after);
        throughProxy();
        const QString before = snapshot();
        // Refusing new connections keeps the server unreachable after the cut, so calls fail with
        // the connection message instead of reconnecting.
        proxy_->setRefusing(true);
        // The row with no statement has the server end the session instead of the proxy cutting
        // it, so hasCut is not required for it.
        if (statement.isEmpty())
            QVERIFY(endServerSession(Engines::sessionOf(dm().db())));
        else
            proxy_->cutAt(statement, after ? PgProxy::Cut::After : PgProxy::Cut::Before);
        QCOMPARE(errorOf([&] { runWrite(kind, QStringLiteral("op-4")); }), connectionMessage());
        QVERIFY(statement.isEmpty() || proxy_->hasCut());
        // Every use while the server is away says the same.
        QCOMPARE(errorOf([] { dm().exec(QStringLiteral("select count(*) from hyda")); }), connectionMessage());
        proxy_->setRefusing(false);
        // With the server reachable again, the same id either finds the write done (cut after
        // commit) or writes it now and returns an empty notice.
        const QString notice = runWrite(kind, QStringLiteral("op-4"));
        QCOMPARE(notice, after ? wordsOf(kind).recorded : QString());
        QVERIFY(snapshot() != before);
        QCOMPARE(rowCount(QStringLiteral("czbs"), QStringLiteral("bs='op-4'")), 1);
    }

    void openingWhileTheServerIsDownNamesIt()
    {
        if (!testOnServer())
            QSKIP("a file shop has no server to be down");
        throughProxy();
        proxy_->setRefusing(true);
        // Opening fails without throwing; the failure reaches the operator as the connection
        // message on the next db() call.
        QVERIFY(!dm().open(db_->file()));
        const QString error = errorOf([] { dm().db(); });
        QCOMPARE(error, connectionMessage());
        proxy_->setRefusing(false);
        // Once refusal ends, a write succeeds without an explicit reopen.
        QCOMPARE(runWrite(Kind::Swipe, QStringLiteral("op-5")), QString());
    }
};

CARWASH_TEST(OperationIdTest)
#include "test_operations.moc"
