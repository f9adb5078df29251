/*
 * Drives the core card operations against a TempDb and checks the books they leave: issue,
 * recharge, desk swipe, checkout, redemption, reversal, loss, reissue, import and walk-in sales.
 * randomSequences replays seeded runs of 300 steps and keeps a model of each card in a std::map of
 * Expected. After every step it compares the model with hyda, with the last czrz trail row, with
 * the sums of the recharge and consumption records, and with each day's takings, and each step
 * must write exactly the trail rows expected. The other tests pin single cases: refused
 * corrections that must change nothing, reissue chains, reversals of unusual records, a number
 * issued again, and trail rows for operators and settings. The clock is pinned in init and moved
 * by tick() one minute at a time.
 */
#include "core/audit.h"
#include "core/cardledger.h"
#include "core/cardtypes.h"
#include "core/checkout.h"
#include "core/cleardata.h"
#include "core/frontdesk.h"
#include "core/memberimport.h"
#include "core/members.h"
#include "core/operation.h"
#include "core/operators.h"
#include "core/orders.h"
#include "core/payments.h"
#include "core/points.h"
#include "core/reversal.h"
#include "core/settings.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace {

// Start of the clock set in init. Rows written before any tick carry this time.
const QDateTime kStart(QDate(2025, 6, 2), QTime(8, 0, 0));

// "可用次数:5；余额:12.5；…" as key → value.
QMap<QString, QString> parseState(const QString &text)
{
    QMap<QString, QString> out;
    // The text is split on the full-width semicolon and each piece on its first ASCII colon. A
    // piece without a colon becomes both key and value, since left(-1) and mid(0) each return the
    // whole piece. A repeated key keeps its last value.
    for (const QString &piece : text.split(QStringLiteral("；"), Qt::SkipEmptyParts)) {
        const qsizetype colon = piece.indexOf(u':');
        out.insert(piece.left(colon), piece.mid(colon + 1));
    }
    return out;
}

// What the model says one card holds. Brace initialisers that stop after status leave type and
// expiry empty, as for the imported cards.
struct Expected {
    qint64 visits = 0;
    Money balance;
    Money points;
    QString status;
    QString type; // klx
    QString expiry; // yxq, empty for none
};

// The card types the sequences sell: kind, months of validity, swipes a day.
struct SoldType {
    const char *name;
    bool timeCard;
    int months;
    int dailyLimit;
};
// The first entry, with an empty name, stands for a card sold with no type: no expiry and no daily
// limit.
const SoldType kSoldTypes[] = {
    { "", false, 0, 0 },
    { "月卡", true, 1, 1 },
    { "次卡", false, 0, 2 },
    { "季卡", false, 3, 0 },
    { "年卡", true, 12, 0 },
};
const SoldType &soldType(const QString &name)
{
    // Names are compared after UTF-8 decoding, the same way the types were added.
    for (const SoldType &t : kSoldTypes)
        if (name == QString::fromUtf8(t.name))
            return t;
    // Unknown names, including the empty type of imported cards, fall back to the first entry.
    return kSoldTypes[0];
}

// A sale's expiry: months on from the later of today and the old expiry.
QString movedExpiry(const QDate &today, const QString &old, int months)
{
    // A type without months leaves the expiry as it was, even when it is empty.
    if (months == 0)
        return old;
    // An empty or malformed old expiry parses as invalid, so today becomes the base. For example,
    // with today 2024-01-31, no old expiry and one month, the result is 2024-02-29, since
    // addMonths clamps to the month's last day. With an old expiry of 2024-03-10, which is later
    // than today, the same sale gives 2024-04-10.
    const QDate was = QDate::fromString(old, QStringLiteral("yyyy-MM-dd"));
    return (was.isValid() && was > today ? was : today).addMonths(months).toString(QStringLiteral("yyyy-MM-dd"));
}

// Every row of the tables a correction touches, as text: what a refused correction must leave as it was.
QString snapshot() { return tablesAsText({ "hyda", "hyxfjl", "hyczjl", "czrz", "hyxfcx", "hybk", "yydj" }); }

QString settleOrder(const QString &cardNo, Money total)
{
    // Creates a new order at the current clock time with one line for the given total. It then
    // charges the card the points Checkout::pointsFor gives for that total, using the klx, sj and
    // xm read from the card's hyda row. A refused charge throws out of this helper.
    const Orders::Stored order
        = Orders::addOrder({ {}, Clock::now(), Orders::NewOrderNumber(), {}, {}, QStringLiteral("轿车"), {} });
    Orders::saveLine({ {}, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), total, total });
    const QVariantMap card = rowOf(QStringLiteral("select * from hyda where hykh=:k"), { { "k", cardNo } });
    Checkout::ChargeCard({ cardNo, card["klx"].toString(), order.yybh, Checkout::pointsFor(total), total,
        card["sj"].toString(), card["xm"].toString() });
    // The order number is returned so a test can look the order up after a reversal.
    return order.yybh;
}

QVariant lastRecordOf(const QString &cardNo)
{
    // The newest record of the number. Tests call this right after an operation to get the record
    // that operation wrote, and it is empty when the number has no record.
    return rowOf(QStringLiteral("select id from hyxfjl where hykh=:k order by id desc limit 1"), { { "k", cardNo } })
        .value(QStringLiteral("id"));
}

} // namespace

class TrailTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    // Minutes since kStart. The clock set in init reads this on every call, so tick() moves time
    // without replacing the clock.
    int minutes_ = 0;

    // Each step happens a minute after the last one.
    void tick() { ++minutes_; }

    // For every card: what it holds equals what its records add up to, over every number it has had,
    // and the trail's last row for it tells what it holds now.
    void verifyBooks(const std::map<QString, Expected> &model)
    {
        // The row count must equal the model's size, so an operation that adds or leaves a stray
        // card fails here. model.at throws for a number the model does not know.
        const QList<QVariantMap> cards = rowsOf(QStringLiteral("select * from hyda"));
        QCOMPARE(cards.size(), int(model.size()));
        for (const QVariantMap &card : cards) {
            const QString no = card["hykh"].toString();
            const Expected &want = model.at(no);
            const qint64 visits = card["sycs"].toLongLong();
            const Money balance = Money::fromDbOrZero(card["ye"]);
            const Money points = Money::fromDbOrZero(card["jf"]);
            QCOMPARE(visits, want.visits);
            QCOMPARE(balance.raw(), want.balance.raw());
            QCOMPARE(points.raw(), want.points.raw());
            QCOMPARE(card["zt"].toString(), want.status);
            QCOMPARE(card["klx"].toString(), want.type);
            QCOMPARE(card["yxq"].toString(), want.expiry);

            // The newest czrz row of the number. Its xgh text must state the values just read, in
            // the same form toPlainString gives.
            const QVariantMap trail
                = rowOf(QStringLiteral("select xgh from czrz where hykh=:k order by id desc limit 1"), { { "k", no } });
            const QMap<QString, QString> logged = parseState(trail["xgh"].toString());
            QCOMPARE(logged.value(QStringLiteral("可用次数")), QString::number(visits));
            QCOMPARE(logged.value(QStringLiteral("余额")), balance.toPlainString());
            QCOMPARE(logged.value(QStringLiteral("积分")), points.toPlainString());
            QCOMPARE(logged.value(QStringLiteral("状态")), want.status);

            if (want.status == Members::reissuedStatus())
                continue; // its values moved on, with their history
            // Both parameters carry the same number, selecting the records of this number and of
            // every old number that hybk maps onto it as xkh.
            const Params lineage { { "k", no }, { "x", no } };
            const QString numbers = QStringLiteral("(hykh=:k or hykh in (select jkh from hybk where xkh=:x))");
            // All visits ever bought under this number and the numbers it replaced.
            const qint64 bought
                = rowOf(QStringLiteral("select coalesce(sum(kycs),0) as n from hyczjl where ") + numbers, lineage)["n"]
                      .toLongLong();
            // A swipe takes a visit, the reversal of one gives it back; a time card's swipe takes none.
            const qint64 swiped = rowOf(QStringLiteral("select coalesce(sum(case when id in (select cxid from hyxfcx) "
                                                       "then -1 else 1 end),0) as n from hyxfjl where "
                                                       "coalesce(yybh,'')='' and coalesce(qx,0)=0 and ")
                    + numbers,
                lineage)["n"]
                                      .toLongLong();
            // For example, 5 visits bought, two swipes and one reversal of them give swiped = 1 +
            // 1 − 1 = 1, so 4 visits must remain.
            QCOMPARE(visits, bought - swiped);
            const QVariantMap sums
                = rowOf(QStringLiteral("select (select coalesce(sum(czje),0) from hyczjl where %1) as paid,"
                                       "(select coalesce(sum(xfje),0) from hyxfjl where %1) as spent,"
                                       "(select coalesce(sum(jf),0) from hyxfjl where %1) as earned")
                            .arg(numbers),
                    lineage);
            // Reversal records carry a negative xfje, so they give back what the original charge
            // took.
            QCOMPARE(balance.raw(), sums["paid"].toLongLong() - sums["spent"].toLongLong());
            // Redemptions leave no record of their own but their trail rows.
            qint64 redeemed = 0;
            // Each redemption's trail row states the points before, in xgq, and after, in xgh.
            // Their difference is what was taken.
            for (const QVariantMap &row :
                rowsOf(QStringLiteral("select xgq,xgh from czrz where dz='积分兑换' and ") + numbers, lineage))
                redeemed += Money::parse(parseState(row["xgq"].toString()).value(QStringLiteral("积分")))->raw()
                    - Money::parse(parseState(row["xgh"].toString()).value(QStringLiteral("积分")))->raw();
            // A card brought in from a file holds the points its import's trail row tells.
            qint64 opened = 0;
            // Only the import's after text counts; an import has no before state.
            for (const QVariantMap &row :
                rowsOf(QStringLiteral("select xgh from czrz where dz='导入' and ") + numbers, lineage))
                opened += Money::parse(parseState(row["xgh"].toString()).value(QStringLiteral("积分")))->raw();
            // For example, 20 earned, 6 redeemed according to the trail, and an import that opened
            // with 3 give 17. All values are compared in raw units.
            QCOMPARE(points.raw(), sums["earned"].toLongLong() - redeemed + opened);
        }
    }

    // For every day: the payments per method are what the model took by each, and they add up to the
    // money taken that day, the recharge records' and the walk-ins'.
    void verifyTill(const QMap<QDate, QMap<QString, Money>> &taken, const QMap<QDate, Money> &walkIns)
    {
        // Only days on which the model took money are checked.
        for (auto day = taken.cbegin(); day != taken.cend(); ++day) {
            // The day runs from 00:00:00 to 23:59:59 inclusive, compared as text.
            const QString from = day.key().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
            const QString to = day.key().toString(QStringLiteral("yyyy-MM-dd 23:59:59"));
            QMap<QString, Money> stored;
            Money sum;
            // The model lists only the methods it used, so a method with no takings must be absent
            // from this result for the maps to match.
            for (const Payments::Taking &t : Payments::takingsByMethod(from, to)) {
                stored.insert(t.method, t.amount);
                sum += t.amount;
            }
            QCOMPARE(stored, day.value());
            // Recharges whose klx is 导入 are left out: importCards brings balances in without
            // adding anything to the takings.
            const Money recharged = Money::fromDbOrZero(
                rowOf(QStringLiteral(
                          "select sum(czje) as s from hyczjl where rq>=:a and rq<=:b and coalesce(klx,'')<>'导入'"),
                    { { "a", from }, { "b", to } })["s"]);
            QCOMPARE(sum, recharged + walkIns.value(day.key()));
        }
    }

    // Cards brought in from another program's file join the sequence with what they held there.
    void importCards(std::map<QString, Expected> &model)
    {
        // The file is written into the TempDb folder with a header row and CRLF line ends. I2 is
        // lost and carries fractional points.
        const QString file = QDir(db_->dir()).filePath(QStringLiteral("开业会员.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("会员卡号,姓名,可用次数,余额,积分,状态\r\nI1,甲,3,50.5,12,正常\r\nI2,乙,0,0,3.5,挂失\r\n"
                "I3,丙,1,200,0,正常\r\n");
        f.close();
        // The same layout read from the file drives both the preview and the run.
        const MemberImport::Layout layout = MemberImport::open(file);
        MemberImport::run(layout, *MemberImport::preview(layout), MemberImport::Mode::RefuseFile);
        // Entries stop after status, so type and expiry stay empty. In the model, the imported
        // cards have no sold type, no expiry and no daily limit.
        model["I1"] = { 3, *Money::parse(QStringLiteral("50.5")), Money::fromUnits(12), QStringLiteral("正常") };
        model["I2"] = { 0, Money(), *Money::parse(QStringLiteral("3.5")), QStringLiteral("挂失") };
        model["I3"] = { 1, Money::fromUnits(200), Money(), QStringLiteral("正常") };
        // A failed check here returns from this helper only. randomSequences goes on and stops at
        // its QTest::currentTestFailed check.
        verifyBooks(model);
    }

private slots:
    void init()
    {
        // Each test starts on a new database with the clock at kStart and 管理员 as the operator,
        // whom the trail and the reversal links record.
        db_ = std::make_unique<TempDb>();
        minutes_ = 0;
        Clock::set([this] { return kStart.addSecs(60LL * minutes_); });
        dm().setOperatorName(QStringLiteral("管理员"));
    }
    void cleanup()
    {
        // The clock goes back to its default before the database is dropped.
        Clock::set({});
        db_.reset();
    }

    void randomSequences_data()
    {
        // A seed replays the same steps, so a failing row can be run again from its seed alone.
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : { 1u, 7u, 2024u, 99991u })
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomSequences()
    {
        QFETCH(quint32, seed);
        // This generator drives the card steps only; the till has its own generator further down.
        QRandomGenerator rng(seed);
        // Each named type is added at price 1 with its kind, months and daily limit. The empty
        // entry is skipped.
        for (const SoldType &t : kSoldTypes)
            if (*t.name)
                CardTypes::add(QString::fromUtf8(t.name), Money::fromUnits(1),
                    { t.timeCard ? QStringLiteral("期限卡") : QStringLiteral("计次卡"), t.months, t.dailyLimit });
        // The clock moves on by minutes, hours or days, and always stops a minute before each of
        // these midnights and a minute after: month ends, 29 February, a year's end.
        QDateTime now(QDate(2024, 1, 28), QTime(20, 0));
        // From here on the clock reads this local value, which move() advances.
        Clock::set([&now] { return now; });
        QList<QDateTime> midnights;
        // For example, 2024-02-28 gives the midnight of 2024-02-29, and 2024-02-29, the month's
        // last day, gives 2024-03-01. 2025-02-28 qualifies twice but is added only once.
        for (QDate d(2024, 1, 31); d < QDate(2025, 3, 1); d = d.addDays(1))
            if (d.day() == d.daysInMonth() || (d.month() == 2 && d.day() == 28))
                midnights << QDateTime(d.addDays(1), QTime(0, 0));
        const auto move = [&](bool soon) {
            // soon forces kind 0, a move of a few minutes. Otherwise 9 draws in 20 move 1 to 59
            // minutes, 6 in 20 move 1 to 23 hours, and 5 in 20 move 1 to 4 days, since the upper
            // bounds are exclusive.
            const quint32 kind = soon ? 0u : rng.bounded(20u);
            QDateTime next = kind < 9 ? now.addSecs(60LL * rng.bounded(1, 60))
                : kind < 15           ? now.addSecs(3600LL * rng.bounded(1, 24))
                                       : now.addDays(rng.bounded(1, 5));
            // The list is in time order, so the move stops at the first midnight it would cross.
            for (const QDateTime &m : midnights) {
                // For example, from 2024-02-28 23:30 a move of two hours stops at 23:59. The next
                // move from 23:59 goes to 2024-02-29 00:01, whatever was drawn.
                if (now < m.addSecs(-60) && next >= m.addSecs(-60)) {
                    next = m.addSecs(-60);
                    break;
                }
                if (now == m.addSecs(-60)) {
                    next = m.addSecs(60);
                    break;
                }
            }
            now = next;
        };
        const auto today = [&] { return now.date(); };
        // A card is still valid on its expiry day and counts as expired from the day after.
        const auto expired = [&](const Expected &c) {
            return !c.expiry.isEmpty() && today() > QDate::fromString(c.expiry, QStringLiteral("yyyy-MM-dd"));
        };
        const auto expiredText = [](const Expected &c) {
            return QStringLiteral("该会员卡已过期（有效期至%1）！").arg(c.expiry);
        };
        // The desk swipes still standing: record id → card number, day, and whether it took no visit.
        struct Swipe {
            QString number;
            QDate day;
            bool timeCard;
        };
        // Reversed swipes are removed from this map, so they no longer count against the daily
        // limit.
        QMap<qint64, Swipe> swipes;
        // Counts the standing swipes of the number on the current day. This is the model's view of
        // the daily limit.
        const auto usedToday = [&](const QString &number) {
            int n = 0;
            for (const Swipe &s : std::as_const(swipes))
                n += s.number == number && s.day == today() ? 1 : 0;
            return n;
        };
        std::map<QString, Expected> model;
        int numbers = 0;
        // Candidates are gathered in the map's key order and one is drawn by rng, so a seed always
        // picks the same card. The result is an empty QString when no card fits.
        const auto pick = [&](const std::function<bool(const Expected &)> &fits) -> QString {
            QStringList found;
            for (const auto &[no, card] : model)
                if (fits(card))
                    found << no;
            return found.isEmpty() ? QString() : found[int(rng.bounded(quint32(found.size())))];
        };
        // Raw multiples of 100 from 0 to 1999900, that is 0.00 to 199.99, zero included.
        const auto amount = [&] { return Money::fromRaw(qint64(rng.bounded(0u, 20000u)) * 100); };
        const auto usable = [](const Expected &c) { return c.status == QStringLiteral("正常"); };
        QStringList steps;
        QSet<quint32> done;
        importCards(model);
        QString lastSwiped;
        QSet<QString> seen; // the kinds of outcome met: expiry and daily-limit refusals, time card swipes
        // What the desk took, by day and method, and by walk-ins alone.
        QMap<QDate, QMap<QString, Money>> taken;
        QMap<QDate, Money> walkIns;
        const QList<Payments::Method> methods = Payments::methods();
        // Drawn from a generator of their own, so that the card steps a seed replays stay the same.
        QRandomGenerator tillRng(seed);
        const auto method = [&] { return methods[int(tillRng.bounded(quint32(methods.size())))]; };
        int walkInCount = 0;
        // A walk-in, under a rounding the shop may have changed since; its trail rows.
        const auto walkIn = [&]() -> int {
            int logged = 1;
            const Checkout::Rounding rounding = Checkout::roundings()[int(tillRng.bounded(3u))];
            if (rounding != Checkout::rounding()) {
                Checkout::SetRounding(rounding);
                ++logged;
            }
            // fen runs from 1 to 49999, and each line is fen × 100 raw.
            const qint64 fen = tillRng.bounded(1, 50000);
            const Orders::Stored order
                = Orders::addOrder({ {}, Clock::now(), Orders::NewOrderNumber(), {}, {}, QStringLiteral("轿车"), {} });
            Orders::saveLine({ {}, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"),
                Money::fromRaw(fen * 100), Money::fromRaw(fen * 100) });
            // Take fen 12350. With no rounding 12350 is due (123.50). ToYuan rounds half up to
            // 12400 (124.00). The remaining rounding drops the odd fen, giving 12300 (123.00).
            const Money due = Money::fromRaw(100
                * (rounding == Checkout::Rounding::None          ? fen
                        : rounding == Checkout::Rounding::ToYuan ? (fen + 50) / 100 * 100
                                                                 : fen / 100 * 100));
            const Payments::Method by = method();
            const QString opId = Operation::newId();
            // QCOMPARE returns from its enclosing function on failure, which cannot compile in a
            // lambda returning int, so each check runs in a void lambda of its own.
            [&] { QCOMPARE(Checkout::SettleWalkIn({ order.yybh, by.id, due }, opId).amount, due); }();
            // Tried again after a lost outcome: looked up, not taken twice.
            [&] {
                // The same opId must yield the notice that the sale is already recorded. The
                // takings below are added only once.
                QCOMPARE(
                    Checkout::SettleWalkIn({ order.yybh, by.id, due }, opId).notice, QStringLiteral("结帐已记录。"));
            }();
            taken[today()][by.name] += due;
            walkIns[today()] += due;
            ++walkInCount;
            return logged;
        };

        for (int step = 0; step < 300; ++step) {
            // op 0, an issue, is forced while the model is empty. Otherwise one of nine kinds is
            // drawn.
            const quint32 op = model.empty() ? 0 : rng.bounded(9u);
            // Op 3 moves by minutes only, so the same card comes back within the hour.
            move(op == 3); // the same card again within the hour
            const int before = rowCount(QStringLiteral("czrz"));
            // The trail rows this step must write. Cases that end up doing nothing set 0, and a
            // reissue sets 2.
            int logged = 1;
            QString card;
            switch (op) {
            case 0: { // issue
                // Issues and reissues share this counter, so a new card never takes a number
                // already used.
                card = QStringLiteral("C%1").arg(++numbers);
                const int visits = int(rng.bounded(6u));
                const Money paid = amount();
                // Any type may be drawn, the empty one included, so some issued cards have no
                // expiry.
                const SoldType &type = kSoldTypes[rng.bounded(quint32(std::size(kSoldTypes)))];
                const Payments::Method by = method();
                CardLedger::RechargeCard({ card, QString::fromUtf8(type.name), QStringLiteral("会员"),
                    QStringLiteral("1390000%1").arg(numbers), QStringLiteral("轿车"), {}, {}, paid, visits, by.id });
                taken[today()][by.name] += paid;
                // The expiry counts months from today, since a new card has no old expiry.
                model[card] = { visits, paid, Money(), QStringLiteral("正常"), QString::fromUtf8(type.name),
                    movedExpiry(today(), QString(), type.months) };
                break;
            }
            case 1: { // recharge, before or after the expiry
                // Half the time an expired card is preferred, to cover recharging after expiry.
                // Lost cards can be picked too.
                if (rng.bounded(2u) == 0)
                    card = pick([&](const Expected &c) { return c.status != Members::reissuedStatus() && expired(c); });
                if (card.isEmpty())
                    card = pick([](const Expected &c) { return c.status != Members::reissuedStatus(); });
                const int visits = int(rng.bounded(4u));
                const Money paid = amount();
                if (expired(model[card]))
                    seen << QStringLiteral("recharge after expiry");
                const Payments::Method by = method();
                // With an empty type the card's klx must stay as it was, which verifyBooks checks
                // against model[card].type.
                CardLedger::RechargeCard({ card, {}, QStringLiteral("会员"), {}, {}, {}, {}, paid, visits, by.id });
                taken[today()][by.name] += paid;
                model[card].visits += visits;
                model[card].balance += paid;
                // The months are added from the later of today and the old expiry.
                model[card].expiry = movedExpiry(today(), model[card].expiry, soldType(model[card].type).months);
                break;
            }
            case 2:
            case 3: { // swipe at the desk, as the desk offers it: a usable card, often the last one again
                // Op 3 swipes again a card with a daily limit swiped today, or the last one swiped.
                if (op == 3)
                    for (const Swipe &s : std::as_const(swipes))
                        if (s.day == today() && usable(model[s.number]) && soldType(model[s.number].type).dailyLimit > 0)
                            card = s.number;
                // If op 3 found nothing, it takes the last card swiped while that card is still
                // usable. Otherwise, one draw in three takes a usable but expired card, and
                // failing that any usable card is taken.
                if (card.isEmpty())
                    card = op == 3 && !lastSwiped.isEmpty() && usable(model[lastSwiped]) ? lastSwiped
                        : rng.bounded(3u) == 0 ? pick([&](const Expected &c) { return usable(c) && expired(c); })
                                               : QString();
                if (card.isEmpty())
                    card = pick(usable);
                // Set even when no card was found, so op 3 does not come back to a stale choice.
                lastSwiped = card;
                if (card.isEmpty()) {
                    logged = 0;
                    break;
                }
                Expected &c = model[card];
                const SoldType &type = soldType(c.type);
                FrontDesk::Deduction d;
                // refusalOf gives the text of a refusal, empty when the deduction went through, in
                // which case d holds its outcome.
                const QString refused
                    = refusalOf([&] { d = FrontDesk::deductVisit(dm().db(), card, Clock::now()); });
                // Counted before this swipe is added to swipes.
                const int used = usedToday(card);
                // A count card with no visits left: an expired one is refused with the expiry
                // text, otherwise the call returns NoVisits with no refusal. Neither writes a
                // trail row. For every other card, expiry is checked before the daily limit.
                if (!type.timeCard && c.visits == 0) {
                    QCOMPARE(refused, expired(c) ? expiredText(c) : QString());
                    if (refused.isEmpty())
                        QCOMPARE(int(d.outcome), int(FrontDesk::Outcome::NoVisits));
                    logged = 0;
                } else if (expired(c)) {
                    QCOMPARE(refused, expiredText(c));
                    seen << QStringLiteral("expired");
                    logged = 0;
                } else if (type.dailyLimit > 0 && used >= type.dailyLimit) {
                    QCOMPARE(refused, QStringLiteral("该会员卡今日已使用%1次，已达每日上限！").arg(used));
                    seen << QStringLiteral("daily limit");
                    logged = 0;
                } else {
                    QCOMPARE(refused, QString());
                    QCOMPARE(int(d.outcome), int(FrontDesk::Outcome::Taken));
                    if (type.timeCard)
                        seen << QStringLiteral("time card");
                    else
                        --c.visits;
                    // The new record is keyed by its id, so a later reversal of it can find and
                    // remove this swipe.
                    swipes.insert(lastRecordOf(card).toLongLong(), { card, today(), type.timeCard });
                }
                break;
            }
            case 4: { // checkout
                // Expiry is checked before balance, and a refused checkout writes no trail row.
                card = pick(usable);
                if (card.isEmpty()) {
                    logged = 0;
                    break;
                }
                // Amounts range from 0.01 to 49.99.
                const Money total = Money::fromRaw(qint64(rng.bounded(1u, 5000u)) * 100);
                const QString refused = refusalOf([&] { settleOrder(card, total); });
                if (expired(model[card])) {
                    QCOMPARE(refused, expiredText(model[card]));
                    seen << QStringLiteral("expired");
                    logged = 0;
                } else if (model[card].balance < total) {
                    QCOMPARE(refused, QStringLiteral("该会员卡余额不足！"));
                    logged = 0;
                } else {
                    QCOMPARE(refused, QString());
                    model[card].balance -= total;
                    // Points come from Checkout::pointsFor, the same function settleOrder charged
                    // with.
                    model[card].points += Checkout::pointsFor(total);
                }
                break;
            }
            case 5: { // redemption
                // Any card with points can be picked, lost ones included; status is not checked.
                card = pick([](const Expected &c) { return c.points > Money(); });
                if (card.isEmpty()) {
                    logged = 0;
                    break;
                }
                // The amount runs from raw 1 up to all of the card's points, both ends possible.
                const Money points = Money::fromRaw(rng.bounded(qint64(1), model[card].points.raw() + 1));
                const Points::Outcome out = Points::RedeemPoints(
                    { card, card, points, points.toPlainString(), QStringLiteral("毛巾"), QString() });
                QCOMPARE(int(out.result), int(Points::Outcome::Done));
                model[card].points -= points;
                break;
            }
            case 6: { // reversal of a record neither reversed nor reversing
                // Drawn by the seed, not by the engine's random(): a seed then replays the same steps.
                const QString open = QStringLiteral(
                    "from hyxfjl where id not in (select yid from hyxfcx) and id not in (select cxid from hyxfcx)");
                // Counting first and then drawing an offset with rng, in id order, keeps the
                // choice determined by the seed.
                const int candidates = rowOf(QStringLiteral("select count(*) as n ") + open)["n"].toInt();
                const QVariantMap record = candidates == 0 ? QVariantMap()
                                                           : rowOf(QStringLiteral("select id,hykh,yybh,xfje,jf ") + open
                                                                   + QStringLiteral(" order by id limit 1 offset :k"),
                                                                 { { "k", int(rng.bounded(quint32(candidates))) } });
                if (record.isEmpty()) {
                    logged = 0;
                    break;
                }
                // Records made under a reissued number are booked to the number the card moved to.
                card = Members::currentCardNo(record["hykh"].toString());
                const bool checkout = !record["yybh"].toString().isEmpty();
                const Money earned = Money::fromDbOrZero(record["jf"]);
                const QString refused
                    = refusalOf([&] { Reversal::ReverseConsumption(record["id"], QStringLiteral("刷错卡")); });
                // Only a checkout's reversal is refused here, when the card has spent points
                // since. The model expects no refusal for reversing a swipe.
                if (checkout && model[card].points < earned) {
                    QCOMPARE(refused, QStringLiteral("该卡积分已不足以扣回此次消费所得的积分，不能冲销！"));
                    logged = 0;
                    break;
                }
                QCOMPARE(refused, QString());
                if (checkout) {
                    model[card].balance += Money::fromDbOrZero(record["xfje"]);
                    model[card].points -= earned;
                } else {
                    // The swipe stops counting toward today's limit. A time card's swipe took no
                    // visit, so none comes back.
                    const Swipe undone = swipes.take(record["id"].toLongLong());
                    if (!undone.timeCard)
                        ++model[card].visits;
                }
                break;
            }
            case 7: { // reported lost
                card = pick(usable);
                if (card.isEmpty()) {
                    logged = 0;
                    break;
                }
                const QVariantMap row = rowOf(QStringLiteral("select * from hyda where hykh=:k"), { { "k", card } });
                // Name, phone and cx are passed back as read, so only the status changes.
                Members::saveEdit({ row["id"], row["xm"].toString(), row["sj"].toString(), row["cx"].toString(),
                    QStringLiteral("挂失") });
                model[card].status = QStringLiteral("挂失");
                break;
            }
            case 8: { // reissue of a lost card
                card = pick([](const Expected &c) { return c.status == QStringLiteral("挂失"); });
                if (card.isEmpty()) {
                    logged = 0;
                    break;
                }
                const QString moved = QStringLiteral("C%1").arg(++numbers);
                Members::ReissueCard(
                    rowOf(QStringLiteral("select id from hyda where hykh=:k"), { { "k", card } })["id"], moved);
                // The new number takes the old card's values with a usable status. The old number
                // keeps only its type and expiry: no visits, money or points, and the reissued
                // status.
                model[moved] = model[card];
                model[moved].status = QStringLiteral("正常");
                model[card] = { 0, Money(), Money(), Members::reissuedStatus(), model[card].type, model[card].expiry };
                // A reissue writes two trail rows.
                logged = 2;
                break;
            }
            }
            // Each step is listed as op:card for the failure message.
            steps << QStringLiteral("%1:%2").arg(op).arg(card);
            const int written = rowCount(QStringLiteral("czrz")) - before;
            if (written != logged)
                QFAIL(qPrintable(QStringLiteral("step %1 (%2) wrote %3 trail rows, expected %4")
                                     .arg(step)
                                     .arg(steps.last())
                                     .arg(written)
                                     .arg(logged)));
            verifyBooks(model);
            // About one step in six also brings a walk-in, drawn from tillRng so the card steps
            // are not shifted.
            if (tillRng.bounded(6u) == 0) {
                const int trailBefore = rowCount(QStringLiteral("czrz"));
                const int walkInLogged = walkIn();
                steps << QStringLiteral("walk-in");
                QCOMPARE(rowCount(QStringLiteral("czrz")) - trailBefore, walkInLogged);
            }
            verifyTill(taken, walkIns);
            // A failed check inside a helper returns only from that helper, so failures are looked
            // for here, where the run stops and prints its steps.
            if (QTest::currentTestFailed()) {
                qWarning("steps: %s", qPrintable(steps.join(u' ')));
                return;
            }
            // Op 3 counts as a swipe, so the eight kinds are 0, 1, 2 and 4 to 8. Only steps that
            // wrote trail rows count.
            if (logged > 0)
                done.insert(op == 3 ? 2 : op);
        }
        // A sequence that never reached a kind of step would prove nothing about it.
        QCOMPARE(done.size(), 8);
        QVERIFY(walkInCount > 0);
        // The four outcomes are a recharge after expiry, an expiry refusal, a daily-limit refusal
        // and a time card swipe.
        QVERIFY2(seen.size() == 4, qPrintable(QStringList(seen.values()).join(u',')));
    }

    void refusedCorrectionsWriteNothing_data()
    {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QString>("message");
        QTest::newRow("reversed twice") << "reverse swipe again"
                                        << "该消费记录已经冲销过，不能再次冲销！";
        QTest::newRow("reversal of a reversal") << "reverse the reversal"
                                                << "冲销记录不能再冲销！";
        QTest::newRow("no reason") << "reverse without reason"
                                   << "请输入冲销原因！";
        QTest::newRow("points spent since") << "reverse spent checkout"
                                            << "该卡积分已不足以扣回此次消费所得的积分，不能冲销！";
        QTest::newRow("record gone") << "reverse missing record"
                                     << "该消费记录已不存在，不能冲销！";
        QTest::newRow("number in use") << "reissue to taken number"
                                       << "新卡号已经存在，未能补卡！";
        QTest::newRow("same number") << "reissue to same number"
                                     << "新卡号不能与原卡号相同！";
        QTest::newRow("card not lost") << "reissue usable card"
                                       << "只有挂失的会员卡才能补卡！";
        QTest::newRow("reissued card again") << "reissue reissued card"
                                             << "只有挂失的会员卡才能补卡！";
        QTest::newRow("recharge reissued card") << "recharge reissued card"
                                                << "该卡已补卡作废，请使用新卡号充值！";
        QTest::newRow("status of reissued card") << "edit reissued status"
                                                 << "该卡已补卡作废，状态不能修改！";
        QTest::newRow("status set by hand") << "edit to reissued status"
                                            << "“已补卡”状态只能由补卡设置！";
    }
    void refusedCorrectionsWriteNothing()
    {
        QFETCH(QString, attempt);
        QFETCH(QString, message);
        // A usable card with a reversed swipe and a checkout whose points were redeemed, a lost card,
        // and a card reissued from OLD to NEW.
        CardLedger::RechargeCard({ "A1", {}, "甲", "13900000001", {}, {}, {}, Money::fromUnits(100), 5 });
        CardLedger::RechargeCard({ "L1", {}, "乙", "13900000002", {}, {}, {}, Money(), 1 });
        CardLedger::RechargeCard({ "OLD", {}, "丙", "13900000003", {}, {}, {}, Money(), 1 });
        tick();
        // The swipe is reversed at once, which gives both a reversed record and a reversing record
        // to try again.
        FrontDesk::deductVisit(dm().db(), QStringLiteral("A1"), Clock::now());
        const QVariant swipe = lastRecordOf(QStringLiteral("A1"));
        Reversal::ReverseConsumption(swipe, QStringLiteral("刷错卡"));
        const QVariant reversal = lastRecordOf(QStringLiteral("A1"));
        tick();
        // Some of the checkout's points are then redeemed, leaving the card with fewer points than
        // the checkout earned.
        settleOrder(QStringLiteral("A1"), Money::fromUnits(30));
        const QVariant checkout = lastRecordOf(QStringLiteral("A1"));
        Points::RedeemPoints({ "A1", "A1", Money::fromUnits(10), "10", "毛巾", {} });
        // Set lost by a direct update, so that L1 can be tried for reissue and OLD reissued to
        // NEW.
        for (const char *no : { "L1", "OLD" })
            dm().exec(QStringLiteral("update hyda set zt='挂失' where hykh=:k"), { { "k", QString::fromLatin1(no) } });
        const auto idOf = [](const char *no) {
            return rowOf(
                QStringLiteral("select id from hyda where hykh=:k"), { { "k", QString::fromLatin1(no) } })["id"];
        };
        Members::ReissueCard(idOf("OLD"), QStringLiteral("NEW"));

        // A reason of only blanks counts as none, and 9999 is an id no record has.
        const std::map<QString, std::function<void()>> attempts = {
            { "reverse swipe again", [&] { Reversal::ReverseConsumption(swipe, QStringLiteral("再来")); } },
            { "reverse the reversal", [&] { Reversal::ReverseConsumption(reversal, QStringLiteral("撤回")); } },
            { "reverse without reason", [&] { Reversal::ReverseConsumption(checkout, QStringLiteral("  ")); } },
            { "reverse spent checkout", [&] { Reversal::ReverseConsumption(checkout, QStringLiteral("刷错卡")); } },
            { "reverse missing record", [&] { Reversal::ReverseConsumption(9999, QStringLiteral("刷错卡")); } },
            { "reissue to taken number", [&] { Members::ReissueCard(idOf("L1"), QStringLiteral("A1")); } },
            { "reissue to same number", [&] { Members::ReissueCard(idOf("L1"), QStringLiteral("L1")); } },
            { "reissue usable card", [&] { Members::ReissueCard(idOf("A1"), QStringLiteral("Z9")); } },
            { "reissue reissued card", [&] { Members::ReissueCard(idOf("OLD"), QStringLiteral("Z9")); } },
            { "recharge reissued card",
                [&] {
                    // OLD is void after its reissue to NEW.
                    CardLedger::RechargeCard({ "OLD", {}, "丙", {}, {}, {}, {}, Money::fromUnits(5), 1 });
                } },
            { "edit reissued status",
                [&] {
                    Members::saveEdit({ idOf("OLD"), "丙", "13900000003", {}, QStringLiteral("正常") });
                } },
            { "edit to reissued status",
                [&] {
                    Members::saveEdit({ idOf("L1"), "乙", "13900000002", {}, Members::reissuedStatus() });
                } },
        };
        // Every table a correction touches is captured before the attempt. A refusal must leave
        // all of them as they were, the trail included.
        const QString before = snapshot();
        QCOMPARE(refusalOf(attempts.at(attempt)), message);
        QCOMPARE(snapshot(), before);
    }

    void reissueMovesEverythingAndKeepsHistory()
    {
        // K1 is sold with every field set, password 1234 among them, plus 80 units and 4 visits.
        CardLedger::RechargeCard(
            { "K1", "金卡", "王五", "13900000009", "越野车", "晋A12345", "1234", Money::fromUnits(80), 4 });
        tick();
        // One swipe leaves 3 visits. K1 is then set lost with jf 25000 by a direct update, and old
        // keeps that row to compare against.
        FrontDesk::deductVisit(dm().db(), QStringLiteral("K1"), Clock::now());
        const QVariant k1 = rowOf(QStringLiteral("select id from hyda where hykh='K1'"))["id"];
        dm().exec(QStringLiteral("update hyda set zt='挂失',jf=25000 where id=:id"), { { "id", k1 } });
        const QVariantMap old = rowOf(QStringLiteral("select * from hyda where id=:id"), { { "id", k1 } });
        tick();
        // K1 is reissued to K2, K2 is set lost through saveEdit and reissued to K3, so the values
        // move twice.
        Members::ReissueCard(k1, QStringLiteral("K2"));
        tick();
        Members::saveEdit({ rowOf(QStringLiteral("select id from hyda where hykh='K2'"))["id"], "王五", "13900000009",
            "越野车", QStringLiteral("挂失") });
        Members::ReissueCard(rowOf(QStringLiteral("select id from hyda where hykh='K2'"))["id"], QStringLiteral("K3"));

        const QVariantMap now = rowOf(QStringLiteral("select * from hyda where hykh='K3'"));
        // Everything the card holds, the password hash included, must reach K3 unchanged.
        for (const char *field : { "klx", "xm", "sj", "cx", "cphm", "xfmm", "sycs", "ye", "jf" })
            QCOMPARE(now[field], old[field]);
        QCOMPARE(now["zt"].toString(), QStringLiteral("正常"));
        // The desk takes the old password on the new card, and no desk takes the old cards.
        QVERIFY(FrontDesk::findCard(dm().db(), QStringLiteral("K3"), QStringLiteral("1234")));
        for (const char *no : { "K1", "K2" }) {
            const QVariantMap gone
                = rowOf(QStringLiteral("select * from hyda where hykh=:k"), { { "k", QString::fromLatin1(no) } });
            QCOMPARE(gone["zt"].toString(), QStringLiteral("已补卡"));
            QCOMPARE(gone["sycs"].toInt(), 0);
            QCOMPARE(gone["ye"].toLongLong(), 0);
            QCOMPARE(gone["jf"].toLongLong(), 0);
            QCOMPARE(gone["xfmm"].toString(), QString(""));
        }
        // The history of both old numbers leads to the newest one.
        QCOMPARE(Members::currentCardNo(QStringLiteral("K1")), QStringLiteral("K3"));
        QCOMPARE(Members::currentCardNo(QStringLiteral("K2")), QStringLiteral("K3"));
        // hybk ties both K1 and K2 to K3 directly.
        QCOMPARE(rowsOf(QStringLiteral("select jkh from hybk where xkh='K3' order by jkh")).size(), 2);
        // A swipe made under K1 and reversed now gives the visit back to K3.
        Reversal::ReverseConsumption(lastRecordOf(QStringLiteral("K1")), QStringLiteral("刷错卡"));
        // The 3 visits plus the one given back make 4, and the reversing record is written under
        // K3.
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda where hykh='K3'"))["sycs"].toInt(), 4);
        QCOMPARE(rowOf(QStringLiteral("select hykh from hyxfjl order by id desc limit 1"))["hykh"].toString(),
            QStringLiteral("K3"));
    }

    // A swipe's trail row is written by the server itself on one engine and by the program on the
    // other; both must spell the card as Audit::describe does, whatever its amounts.
    void aSwipeDescribesTheCardAsTheTrailDoes_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("points");
        QTest::newRow("nothing") << qint64(0) << qint64(0);
        // In raw units, 1200000 is 120, 5000 is 0.5 and 12345 is 1.2345.
        QTest::newRow("whole and tenths") << qint64(1200000) << qint64(5000);
        QTest::newRow("every decimal") << qint64(12345) << qint64(1);
        QTest::newRow("cents") << qint64(100) << qint64(10);
        QTest::newRow("below zero") << qint64(-5000) << qint64(-123456789);
        // The text for both extremes of qint64 must match as well.
        QTest::newRow("the largest") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::min();
    }
    void aSwipeDescribesTheCardAsTheTrailDoes()
    {
        QFETCH(qint64, balance);
        QFETCH(qint64, points);
        seedCard({ .hykh = "T1", .xm = "甲", .zt = "正常", .sycs = 4, .ye = balance, .jf = points });
        QCOMPARE(FrontDesk::deductVisit(dm().db(), QStringLiteral("T1"), Clock::now()).outcome,
            FrontDesk::Outcome::Taken);
        // Exactly one swipe row for T1 is expected.
        const QVariantMap row = rowOf(QStringLiteral("select xgq,xgh from czrz where dz='刷卡消费' and hykh='T1'"));
        // Only the visit count differs between before and after.
        const Audit::CardState after { 3, Money::fromRaw(balance), Money::fromRaw(points), QStringLiteral("正常") };
        Audit::CardState before = after;
        before.visits = 4;
        QCOMPARE(row["xgq"].toString(), Audit::describe(before));
        QCOMPARE(row["xgh"].toString(), Audit::describe(after));
    }

    void recordsAreTakenForWhatTheyHold()
    {
        // A1 holds 10 units, raw 100000, and 3 visits.
        CardLedger::RechargeCard({ "A1", {}, "甲", "13900000001", {}, {}, {}, Money::fromUnits(10), 3 });
        // Old data: a charge without an order number, and a row that is neither kind.
        dm().exec(
            QStringLiteral("insert into hyxfjl(rq,hykh,xm,xfje,jf) values('2024-01-01 10:00:00','A1','甲',50000,0)"));
        const QVariant charge = lastRecordOf(QStringLiteral("A1"));
        dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,xm) values('2024-01-01 11:00:00','A1','甲')"));
        const QVariant neither = lastRecordOf(QStringLiteral("A1"));
        // The charge has no order number, yet it is reversed as a charge, by its amount: 100000 +
        // 50000 gives 150000, and the visits stay at 3.
        Reversal::ReverseConsumption(charge, QStringLiteral("旧数据"));
        QCOMPARE(rowOf(QStringLiteral("select ye,sycs from hyda where hykh='A1'"))["ye"].toLongLong(), 150000);
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda where hykh='A1'"))["sycs"].toInt(), 3);
        const QString before = snapshot();
        // A row with neither an amount nor an order number is refused and changes nothing.
        QCOMPARE(refusalOf([&] { Reversal::ReverseConsumption(neither, QStringLiteral("旧数据")); }),
            QStringLiteral("该记录既不是刷卡消费也不是结帐，不能冲销！"));
        QCOMPARE(snapshot(), before);
    }

    void aNumberIssuedAgainIsACardOfItsOwn()
    {
        CardLedger::RechargeCard({ "A1", {}, "甲", "13900000001", {}, {}, {}, Money(), 2 });
        const auto idOf = [](const char *no) {
            return rowOf(
                QStringLiteral("select id from hyda where hykh=:k"), { { "k", QString::fromLatin1(no) } })["id"];
        };
        dm().exec(QStringLiteral("update hyda set zt='挂失' where hykh='A1'"));
        Members::ReissueCard(idOf("A1"), QStringLiteral("B1"));
        // The void row of A1 is deleted and the number issued to someone else.
        Members::deleteMember(idOf("A1"), QStringLiteral("A1"));
        QCOMPARE(rowCount(QStringLiteral("hybk")), 0);
        CardLedger::RechargeCard({ "A1", {}, "丁", "13900000004", {}, {}, {}, Money(), 5 });
        tick();
        FrontDesk::deductVisit(dm().db(), QStringLiteral("A1"), Clock::now());
        // The reversal goes to the new A1, which is back to 5, while B1 keeps its 2.
        Reversal::ReverseConsumption(lastRecordOf(QStringLiteral("A1")), QStringLiteral("刷错卡"));
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda where hykh='A1'"))["sycs"].toInt(), 5);
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda where hykh='B1'"))["sycs"].toInt(), 2);
        // With the link gone, the number leads only to itself.
        QCOMPARE(Members::currentCardNo(QStringLiteral("A1")), QStringLiteral("A1"));
    }

    void checkoutReversalReopensTheOrder()
    {
        CardLedger::RechargeCard({ "A1", {}, "甲", "13900000001", {}, {}, {}, Money::fromUnits(100), 0 });
        tick();
        // 355000 raw is 35.5 units, charged from the 100 recharged.
        const QString order = settleOrder(QStringLiteral("A1"), Money::fromRaw(355000));
        Reversal::ReverseConsumption(lastRecordOf(QStringLiteral("A1")), QStringLiteral("收错金额"));
        const QVariantMap card = rowOf(QStringLiteral("select ye,jf from hyda where hykh='A1'"));
        QCOMPARE(card["ye"].toLongLong(), Money::fromUnits(100).raw());
        QCOMPARE(card["jf"].toLongLong(), 0);
        const QList<QVariantMap> records = rowsOf(QStringLiteral("select xfje,jf,yybh from hyxfjl order by id"));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1]["xfje"].toLongLong(), -355000);
        // The reversing record mirrors the charge: negative amount, negative points and the same
        // order number.
        QCOMPARE(records[1]["jf"].toLongLong(), -records[0]["jf"].toLongLong());
        QCOMPARE(records[1]["yybh"].toString(), order);
        const QVariantMap link = rowOf(QStringLiteral("select * from hyxfcx"));
        QCOMPARE(link["yy"].toString(), QStringLiteral("收错金额"));
        // The link row carries the reason given and the operator set in init.
        QCOMPARE(link["czy"].toString(), QStringLiteral("管理员"));
        // Charged again, to the right card this time.
        QCOMPARE(rowOf(QStringLiteral("select zt,hykh from yydj where yybh=:y"), { { "y", order } })["zt"].toString(),
            QStringLiteral("未结算"));
        CardLedger::RechargeCard({ "B2", {}, "乙", "13900000002", {}, {}, {}, Money::fromUnits(100), 0 });
        const QVariantMap b2 = rowOf(QStringLiteral("select * from hyda where hykh='B2'"));
        Checkout::ChargeCard({ "B2", {}, order, Checkout::pointsFor(Money::fromRaw(355000)), Money::fromRaw(355000),
            b2["sj"].toString(), b2["xm"].toString() });
        // B2 pays the same order in full: 1000000 − 355000 = 645000 raw.
        QCOMPARE(rowOf(QStringLiteral("select ye from hyda where hykh='B2'"))["ye"].toLongLong(), 1000000 - 355000);
    }

    void operatorAndSettingsChangesAreLoggedWithoutSecrets()
    {
        // The clock is never ticked here, so every row carries kStart.
        dm().setOperatorName(QStringLiteral("店长"));
        const QVariant id = Operators::add(QStringLiteral("小李"), QStringLiteral("mima-123"), QStringLiteral("早班"));
        Operators::setPassword(id, QStringLiteral("xinmima-456"));
        Operators::saveRights(QStringLiteral("小李"), { QStringLiteral("充值"), QStringLiteral("消费查询") });
        SystemSettings s = Settings::read();
        // Raw 5000 is 0.5; the trail row shows it against the former value of 1.
        s.pointsRate = Money::fromRaw(5000);
        s.smsPassword = QStringLiteral("sealed-secret");
        Settings::write(s);
        Settings::write(s); // nothing changed: no row
        Operators::remove(id, QStringLiteral("小李"));
        // Clearing the operator group still writes a trail row of its own.
        ClearData::clearGroup(Schema::Group::Operators, QStringLiteral("操作员库"));

        const QList<QVariantMap> rows = rowsOf(QStringLiteral("select * from czrz order by id"));
        QStringList seen;
        for (const QVariantMap &r : rows) {
            seen << r["dz"].toString() + u'|' + r["xgq"].toString() + u'|' + r["xgh"].toString();
            QCOMPARE(r["czy"].toString(), QStringLiteral("店长"));
            QCOMPARE(r["rq"].toString(), QStringLiteral("2025-06-02 08:00:00"));
        }
        // Passwords appear only as 密码已修改, and the SMS password only as ****** or 已修改.
        const QStringList expected = {
            QStringLiteral("增加操作员||用户名:小李；备注:早班"),
            QStringLiteral("修改密码|用户名:小李|用户名:小李；密码已修改"),
            QStringLiteral("权限设置|用户名:小李；权限:|用户名:小李；权限:充值、消费查询"),
            QStringLiteral("系统参数设置|积分率:1；短信密码:******|积分率:0.5；短信密码:已修改"),
            QStringLiteral("删除操作员|用户名:小李|"),
            QStringLiteral("清除资料||项目:操作员库"),
        };
        QCOMPARE(seen, expected);
        // Clearing the operators keeps the trail that names them.
        const QString all = seen.join(u'\n');
        // No clear password, no SMS secret and no $argon2 text may appear anywhere in the trail.
        for (const char *secret : { "mima-123", "xinmima-456", "sealed-secret", "$argon2" })
            QVERIFY2(!all.contains(QString::fromLatin1(secret)), secret);
    }

    void olderFileGetsTheTrailOnOpen()
    {
        // Drops the trail, the reversal links, the reissue links and xtsz, as a file made before
        // them would lack them.
        for (const char *table : { "czrz", "hyxfcx", "hybk", "xtsz" })
            dm().exec(QStringLiteral("drop table ") + QLatin1String(table));
        seedCard({ .hykh = "A1", .xm = "甲", .zt = "正常", .sycs = 2 });
        // With the trail missing, the swipe is refused and the card keeps both visits.
        QVERIFY(refusalOf([] { FrontDesk::deductVisit(dm().db(), QStringLiteral("A1"), Clock::now()); }) != QString());
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda"))["sycs"].toInt(), 2); // nothing half written
        // Reopening the file adds the missing tables and their indexes.
        dm().open(db_->file());
        FrontDesk::deductVisit(dm().db(), QStringLiteral("A1"), Clock::now());
        QCOMPARE(rowCount(QStringLiteral("czrz")), 1);
        QCOMPARE(rowCount(QStringLiteral("hyxfcx")), 0);
        // The index is looked up in pg_indexes on the server engine and in sqlite_master on a
        // file.
        QVERIFY(dm().exists(testOnServer() ? QStringLiteral("select 1 from pg_indexes where indexname='ix_hyxfcx_yid'")
                                            : QStringLiteral("select 1 from sqlite_master where name='ix_hyxfcx_yid'")));
        // The program's own settings read as off in a file made before their table.
        QVERIFY(!Settings::showAllFeatures());
        QVERIFY(dm().exists(testOnServer() ? QStringLiteral("select 1 from pg_indexes where indexname='ix_xtsz_csm'")
                                            : QStringLiteral("select 1 from sqlite_master where name='ix_xtsz_csm'")));
    }
};

CARWASH_TEST(TrailTest)
#include "test_trail.moc"
