/*
 * Checks the FrontDesk functions a desk uses when a card is swiped: finding a card with or without
 * a typed password, reading the desk settings along with the card, the password switch, taking one
 * visit, and masking a name. Each test gets its own TempDb from init, which cleanup drops, and
 * seeds hyda rows through seedCard. Several tests put two rows under one number to show that the
 * first row, in insertion order, is the one read or charged. Deductions are checked against both
 * the card row and the hyxfjl records they write.
 */
#include "core/frontdesk.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/password.h"
#include "data/sql.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

// Registers the outcome enum with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(FrontDesk::Outcome)

namespace {


// Returns sycs as a QVariant rather than a number, so a test can tell an empty value from zero.
QVariant visitsOf(qint64 id)
{
    return rowOf(QStringLiteral("select * from hyda where id=:id"), { { "id", id } }).value("sycs");
}

// Fixed time of each deduction, so the rq it writes can be compared as text.
const QDateTime kVisit(QDate(2024, 1, 2), QTime(3, 4, 5));

} // namespace

class SwipeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

    // Handed to each FrontDesk call and fetched afresh each time rather than kept in a member.
    static QSqlDatabase db() { return dm().db(); }

private slots:
    // A new database per test, so seeded rows and setting changes do not carry over to the next
    // test.
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    void findCardReadsTheFirstRowOfTheNumber()
    {
        // The first row is lost and the second is usable, yet findCard returns the first with
        // every field, its status included. It does not skip ahead to a usable row.
        const qint64 first = seedCard({ .hykh = QStringLiteral("A1001"),
            .xm = QStringLiteral("张三"),
            .sj = QStringLiteral("13800001111"),
            .zt = QStringLiteral("挂失"),
            .xfmm = QStringLiteral("stored"),
            .sycs = 5 });
        seedCard({ .hykh = QStringLiteral("A1001"),
            .xm = QStringLiteral("李四"),
            .sj = QStringLiteral("13900002222"),
            .zt = QStringLiteral("正常"),
            .sycs = 9 });

        const std::optional<FrontDesk::Card> card = FrontDesk::findCard(db(), QStringLiteral("A1001"));
        QVERIFY(card);
        QCOMPARE(card->id, first);
        QCOMPARE(card->hykh, QStringLiteral("A1001"));
        QCOMPARE(card->xm, QStringLiteral("张三"));
        QCOMPARE(card->sj, QStringLiteral("13800001111"));
        QCOMPARE(card->zt, QStringLiteral("挂失"));
        QCOMPARE(card->xfmm, QStringLiteral("stored"));
        QCOMPARE(card->sycs, 5);
    }

    // The desk trims what is swiped; the lookup takes the number whole and as given.
    void findCardMatchesTheNumberExactly_data()
    {
        QTest::addColumn<QString>("cardNo");
        // A leading blank, a prefix and a LIKE wildcard must all miss A1001, and an empty number
        // matches nothing.
        QTest::newRow("blanks") << QStringLiteral(" A1001");
        QTest::newRow("prefix") << QStringLiteral("A100");
        QTest::newRow("pattern") << QStringLiteral("A100%");
        QTest::newRow("empty") << QString();
    }
    void findCardMatchesTheNumberExactly()
    {
        QFETCH(QString, cardNo);
        seedCard({ .hykh = QStringLiteral("A1001"), .xm = QStringLiteral("张三"), .sycs = 5 });
        QVERIFY(!FrontDesk::findCard(db(), cardNo));
    }

    void findCardWithPassword_data()
    {
        QTest::addColumn<QString>("password"); // the first row's, in clear; empty: none stored
        QTest::addColumn<QString>("cardNo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("right password") << "8866"
                                        << "A1001"
                                        << "8866" << true;
        // The trailing blank is not trimmed away, so the typed text no longer matches.
        QTest::newRow("blank after it") << "8866"
                                        << "A1001"
                                        << "8866 " << false;
        QTest::newRow("nothing typed") << "8866"
                                       << "A1001"
                                       << "" << false;
        // With no password stored, only an empty entry passes. Typing anything is refused.
        QTest::newRow("no password, nothing typed") << ""
                                                    << "A1001"
                                                    << "" << true;
        QTest::newRow("no password, something typed") << ""
                                                      << "A1001"
                                                      << "0000" << false;
        // Only the first row of the number is looked at, whatever the password.
        QTest::newRow("the second row's password") << "8866"
                                                   << "A1001"
                                                   << "9999" << false;
        QTest::newRow("unknown card") << "8866"
                                      << "B2002"
                                      << "8866" << false;
    }
    void findCardWithPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, cardNo);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        // The second row always holds 9999, so a card found with the first id shows which row's
        // password was checked.
        const qint64 first = seedCard({ .hykh = QStringLiteral("A1001"),
            .xm = QStringLiteral("张三"),
            .xfmm = password.isEmpty() ? QVariant() : cachedHash(password),
            .sycs = 5 });
        seedCard({ .hykh = QStringLiteral("A1001"),
            .xm = QStringLiteral("李四"),
            .xfmm = cachedHash(QStringLiteral("9999")),
            .sycs = 9 });

        const std::optional<FrontDesk::Card> card = FrontDesk::findCard(db(), cardNo, typed);
        QCOMPARE(card.has_value(), found);
        if (card)
            QCOMPARE(card->id, first);
    }

    // The desk's settings come with the card, and without it when no card has that number.
    void lookUpReadsTheSettingsWithOrWithoutTheCard()
    {
        // usepsw=0 and the three receipt rows fix what the lookup must report. The old receipt
        // rows are deleted first so each key holds a single value.
        dm().exec(QStringLiteral("update xtcs set usepsw=0"));
        dm().exec(QStringLiteral("delete from xtsz where csm in ('printreceipt','printer','paperwidth')"));
        dm().exec(QStringLiteral("insert into xtsz(csm,csz) values('printreceipt','1'),('printer','前台小票机'),"
                                 "('paperwidth','80')"));
        const qint64 id = seedCard({ .hykh = QStringLiteral("A1001"), .xm = QStringLiteral("张三"), .sycs = 5 });
        for (const QString &cardNo : { QStringLiteral("A1001"), QStringLiteral("B2002") }) {
            const FrontDesk::Lookup found = FrontDesk::lookUp(db(), cardNo);
            // For the unknown number the card is empty and 0 is compared. The settings must match
            // in both cases.
            QCOMPARE(found.card ? found.card->id : 0, cardNo == QLatin1String("A1001") ? id : 0);
            QVERIFY(!found.settings.askPassword);
            QVERIFY(found.settings.receipt.print);
            QCOMPARE(found.settings.receipt.printer, QStringLiteral("前台小票机"));
            QCOMPARE(found.settings.receipt.paperWidth, 80);
        }
    }

    // A server desk keeps its settings between lookups: a change saved at this desk, or written by
    // another desk or program, still reaches its next lookup.
    void aChangeOfTheSettingsReachesTheNextLookup()
    {
        dm().exec(QStringLiteral("update xtcs set usepsw=1"));
        // X1 matches no card, so only the settings are looked at. This first lookup has usepsw=1
        // to read.
        QVERIFY(FrontDesk::lookUp(db(), QStringLiteral("X1")).settings.askPassword);
        SystemSettings here = Settings::read();
        here.usePassword = false;
        // Written through Settings at this desk. The very next lookup must already see it.
        Settings::write(here);
        QVERIFY(!FrontDesk::lookUp(db(), QStringLiteral("X1")).settings.askPassword);
        {
            // As another program would write it: the server itself tells the desks.
            const Engines::OwnConnection other(QStringLiteral("another desk"), db_->file());
            QVERIFY(other.isOpen());
            // This update goes round Settings entirely. The QTRY_VERIFY below retries the lookup
            // while processing events until it passes or times out, which gives the notice time to
            // arrive.
            Sql::exec(other.db(), QStringLiteral("update xtcs set usepsw=1"));
        }
        // The notice travels on its own; on a file the settings are read at each lookup.
        QTRY_VERIFY(FrontDesk::lookUp(db(), QStringLiteral("X1")).settings.askPassword);
    }

    void deskPasswordOn_data()
    {
        QTest::addColumn<QList<int>>("rows"); // usepsw of each xtcs row
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << QList<int> { 1 } << true;
        QTest::newRow("off") << QList<int> { 0 } << false;
        // With no xtcs row at all, the desk password reads as on.
        QTest::newRow("no row") << QList<int> {} << true;
        // Two rows that disagree: the first, with usepsw 0, decides.
        QTest::newRow("the first row counts") << QList<int> { 0, 1 } << false;
    }
    void deskPasswordOn()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, on);
        dm().exec(QStringLiteral("delete from xtcs"));
        for (int usepsw : rows)
            dm().exec(QStringLiteral("insert into xtcs(jfl,usepsw) values(10000,:usepsw)"), { { "usepsw", usepsw } });
        QCOMPARE(FrontDesk::deskPasswordOn(db()), on);
    }

    void deductVisitTakesOneVisitAndRecordsIt()
    {
        seedCard({ .hykh = QStringLiteral("A1001"),
            .klx = QStringLiteral("金卡"),
            .xm = QStringLiteral("张三"),
            .sj = QStringLiteral("13800001111"),
            .cx = QStringLiteral("轿车"),
            .zt = QStringLiteral("正常"),
            .sycs = 2 });
        const qint64 other = seedCard({ .hykh = QStringLiteral("A1002"), .xm = QStringLiteral("旁人"), .zt = QStringLiteral("正常"), .sycs = 7 });

        // Each Taken deduction returns the name and the visits left. Here 2 becomes 1, and then 0
        // a minute later.
        FrontDesk::Deduction d = FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit);
        QCOMPARE(d.outcome, FrontDesk::Outcome::Taken);
        QCOMPARE(d.xm, QStringLiteral("张三"));
        QCOMPARE(d.visitsLeft, 1);
        d = FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit.addSecs(60));
        QCOMPARE(d.outcome, FrontDesk::Outcome::Taken);
        QCOMPARE(d.visitsLeft, 0);
        // The third try finds no visits and an unknown number finds no card. Neither writes a
        // record, so only two records remain.
        QCOMPARE(FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit).outcome, FrontDesk::Outcome::NoVisits);
        QCOMPARE(FrontDesk::deductVisit(db(), QStringLiteral("X"), kVisit).outcome, FrontDesk::Outcome::NoCard);

        QCOMPARE(rowOf(QStringLiteral("select * from hyda where hykh='A1001'")).value("sycs").toInt(), 0);
        // The other card, seeded with 7, is untouched.
        QCOMPARE(visitsOf(other).toInt(), 7);
        const QList<QVariantMap> records = rowsOf(QStringLiteral("select * from hyxfjl order by id"));
        QCOMPARE(records.size(), 2);
        const QStringList times { QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("2024-01-02 03:05:05") };
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(records[i].value("rq").toString(), times[i]);
            QCOMPARE(records[i].value("hykh").toString(), QStringLiteral("A1001"));
            QCOMPARE(records[i].value("xm").toString(), QStringLiteral("张三"));
            QCOMPARE(records[i].value("sj").toString(), QStringLiteral("13800001111"));
            QCOMPARE(records[i].value("kycs").toInt(), 1 - i); // visits left after this one
            // The card's klx and cx are not copied into the record, and a swipe carries no order
            // number, amount or points.
            for (const char *field : { "klx", "cx", "yybh", "xfje", "jf" })
                QVERIFY2(records[i].value(QLatin1String(field)).isNull(), field);
        }
    }

    void deductVisitWithoutVisitsLeft_data()
    {
        QTest::addColumn<QVariant>("visits");
        // Zero, a negative count and an empty value all refuse. The value is left exactly as it
        // was, so empty stays empty.
        QTest::newRow("none left") << QVariant(0);
        QTest::newRow("below zero") << QVariant(-2);
        QTest::newRow("empty") << QVariant();
    }
    void deductVisitWithoutVisitsLeft()
    {
        QFETCH(QVariant, visits);
        const qint64 id = seedCard({ .hykh = QStringLiteral("A1001"), .xm = QStringLiteral("张三"), .zt = QStringLiteral("正常"), .sycs = visits });
        QCOMPARE(FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit).outcome, FrontDesk::Outcome::NoVisits);
        const QVariant after = visitsOf(id);
        QCOMPARE(after.isNull(), visits.isNull());
        QCOMPARE(after.toInt(), visits.toInt());
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 0);
    }

    // The preview is read before the operator confirms; another desk may mark the card lost or
    // reissued meanwhile. The deduction itself checks, and takes nothing.
    void aCardNoLongerInUseLosesNoVisit_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::newRow("lost") << QVariant(QStringLiteral("挂失"));
        QTest::newRow("reissued") << QVariant(QStringLiteral("已补卡"));
        QTest::newRow("empty") << QVariant();
    }
    void aCardNoLongerInUseLosesNoVisit()
    {
        QFETCH(QVariant, status);
        const qint64 id
            = seedCard({ .hykh = QStringLiteral("A1001"), .xm = QStringLiteral("张三"), .zt = QStringLiteral("正常"), .sycs = 3 });
        // The second connection changes every hyda row, here the only card, after it was seeded as
        // 正常, as another desk would.
        const QSqlDatabase other = QSqlDatabase::database(db_->openSecondConnection(QStringLiteral("desk2")));
        Sql::exec(other, QStringLiteral("update hyda set zt=:zt"), { { "zt", status } });
        // An empty status is refused like the named ones. The count stays at 3 and nothing is
        // recorded.
        QCOMPARE(FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit).outcome, FrontDesk::Outcome::NotUsable);
        QCOMPARE(visitsOf(id).toInt(), 3);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 0);
    }

    // Visits are never taken from a later row of the same number.
    void deductVisitUsesTheFirstRowOfTheNumber()
    {
        const qint64 first = seedCard({ .hykh = QStringLiteral("A1001"), .xm = QStringLiteral("甲"), .zt = QStringLiteral("正常"), .sycs = 0 });
        const qint64 second = seedCard({ .hykh = QStringLiteral("A1001"), .xm = QStringLiteral("乙"), .zt = QStringLiteral("正常"), .sycs = 5 });
        // The first row has 0 visits, so the result is NoVisits even though the second row has 5.
        QCOMPARE(FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit).outcome, FrontDesk::Outcome::NoVisits);
        QCOMPARE(visitsOf(second).toInt(), 5);

        dm().exec(QStringLiteral("update hyda set sycs=1 where id=:id"), { { "id", first } });
        const FrontDesk::Deduction d = FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit);
        QCOMPARE(d.outcome, FrontDesk::Outcome::Taken);
        QCOMPARE(d.xm, QStringLiteral("甲"));
        QCOMPARE(visitsOf(first).toInt(), 0);
        QCOMPARE(visitsOf(second).toInt(), 5);
    }

    void failedRecordLeavesTheCard()
    {
        const qint64 id = seedCard({ .hykh = QStringLiteral("A1001"), .xm = QStringLiteral("张三"), .zt = QStringLiteral("正常"), .sycs = 5 });
        // A trigger makes every insert into hyxfjl fail, so the deduction throws when it writes
        // its record.
        refuseWrites(QStringLiteral("refuse"), QStringLiteral("before insert"), QStringLiteral("hyxfjl"));

        QVERIFY_THROWS_EXCEPTION(DbError, FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit));
        // The card keeps all 5 visits: taking the visit and writing its record succeed or fail
        // together.
        QCOMPARE(visitsOf(id).toInt(), 5);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 0);

        // No transaction was left open.
        allowWrites(QStringLiteral("refuse"), QStringLiteral("hyxfjl"));
        // Once inserts are allowed again, the same call goes through: 5 becomes 4, with one
        // record.
        QCOMPARE(FrontDesk::deductVisit(db(), QStringLiteral("A1001"), kVisit).visitsLeft, 4);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1);
    }

    void maskName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("masked");
        // The first character is kept and two asterisks follow whatever the length, so one- and
        // two-character names look alike.
        QTest::newRow("two hanzi") << QStringLiteral("张三") << QStringLiteral("张**");
        QTest::newRow("one hanzi") << QStringLiteral("张") << QStringLiteral("张**");
        QTest::newRow("latin") << QStringLiteral("Tom") << QStringLiteral("T**");
        // A character outside the BMP and a letter with a combining accent each count as one
        // character, although each spans two QChars.
        QTest::newRow("outside the BMP") << QStringLiteral("𠀋明") << QStringLiteral("𠀋**");
        QTest::newRow("combining accent") << QStringLiteral("e\u0301va") << QStringLiteral("e\u0301**");
        // An empty name still yields the two asterisks.
        QTest::newRow("empty") << QString() << QStringLiteral("**");
    }
    void maskName()
    {
        QFETCH(QString, name);
        QFETCH(QString, masked);
        QCOMPARE(FrontDesk::maskName(name), masked);
    }
};

CARWASH_TEST(SwipeTest)
#include "test_swipe.moc"
