// One desk of the multi-desk test, as a process of its own: swipes, recharges and checkouts on the
// shared cards of a shop, through the same routines as the desk, recharge and checkout screens.
//
//   carwash-test-desk SHOP DESK OPERATIONS SEED CARDS
//
// Opens SHOP/Database/data.mdb (or the server its server.conf names), says "ready", waits for a
// line on its input so that every desk starts at once, then makes OPERATIONS operations on the
// cards D001 ... D<CARDS>, the kind of each drawn from SEED. Prints what it did on one line,
//   done SWIPES NOVISITS RECHARGES VISITSADDED PAID CHECKOUTS REFUSED SPENT FAILURES
// (amounts as raw ten-thousandths), after a line "failure TEXT" for each operation that failed.
//
//   carwash-test-desk SHOP remind DAY PASSES
//
// runs the daily reminder pass for DAY (yyyy-MM-dd) PASSES times after the same start and prints
// "queued N", the reminders this desk queued, or "failure TEXT".
//   carwash-test-desk SHOP walkin
//
// settles every order unsettled at its start as a walk-in paid in cash, after the same start, and
// prints "walkins SETTLED REFUSED", the orders it settled and those another desk had settled first.
// A refusal the shop's rules give (no visits left, balance too low) is an outcome, not a failure;
// anything else an operator would see, a busy database included, is a failure.
#include "core/cardledger.h"
#include "core/checkout.h"
#include "core/frontdesk.h"
#include "core/orders.h"
#include "core/payments.h"
#include "core/reminders.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QString cardName(int i) { return QStringLiteral("D%1").arg(i + 1, 3, 10, QLatin1Char('0')); }

struct Tally {
    int swipes = 0;
    int noVisits = 0;
    int recharges = 0;
    qint64 visitsAdded = 0;
    Money paid;
    int checkouts = 0;
    int refused = 0;
    Money spent;
    int failures = 0;
};

void fail(Tally &t, const QString &what)
{
    ++t.failures;
    std::cout << "failure " << what.simplified().toStdString() << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[2] == QLatin1String("remind")) {
        QDir::setCurrent(args[1]);
        if (!dm().open(QDir(args[1]).filePath(QStringLiteral("Database/data.mdb"))))
            return 3;
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        int queued = 0;
        try {
            for (int i = 0; i < args[4].toInt(); ++i)
                queued += Reminders::dailyPass(dm().db(), QDate::fromString(args[3], QStringLiteral("yyyy-MM-dd")));
        } catch (const AppError &e) {
            std::cout << "failure " << e.text().toStdString() << std::endl;
        }
        std::cout << "queued " << queued << std::endl;
        dm().close();
        return 0;
    }
    if (args.size() == 3 && args[2] == QLatin1String("walkin")) {
        QDir::setCurrent(args[1]);
        if (!dm().open(QDir(args[1]).filePath(QStringLiteral("Database/data.mdb"))))
            return 3;
        QList<std::pair<QString, Money>> orders;
        QSqlQuery q = dm().exec(
            QStringLiteral("select yybh,hjje from yydj where zt=:zt order by id"), { { "zt", Orders::unsettled() } });
        while (q.next())
            orders.push_back({ q.value(0).toString(), Money::fromDbOrZero(q.value(1)) });
        q.finish();
        const QVariant cash = Payments::cashId();
        const Checkout::Rounding rounding = Checkout::rounding();
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        int settled = 0;
        int refused = 0;
        for (const auto &[yybh, total] : orders) {
            try {
                Checkout::SettleWalkIn({ yybh, cash, *Checkout::rounded(total, rounding) });
                ++settled;
            } catch (const AppError &e) {
                if (e.text() != QStringLiteral("该单据已结帐或已作废，不能结帐！"))
                    std::cout << "failure " << e.text().toStdString() << std::endl;
                ++refused;
            }
        }
        std::cout << "walkins " << settled << ' ' << refused << std::endl;
        dm().close();
        return 0;
    }
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: carwash-test-desk SHOP DESK OPERATIONS SEED CARDS\n");
        return 2;
    }
    const QString shop = args[1];
    const int desk = args[2].toInt();
    const int operations = args[3].toInt();
    QRandomGenerator rng(args[4].toUInt());
    const int cards = args[5].toInt();

    QDir::setCurrent(shop);
    if (!dm().open(QDir(shop).filePath(QStringLiteral("Database/data.mdb")))) {
        std::fprintf(stderr, "desk %d cannot open the shop\n", desk);
        return 3;
    }
    dm().setOperatorName(QStringLiteral("收银%1").arg(desk));
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);

    Tally t;
    for (int i = 0; i < operations; ++i) {
        // The desks start together and keep about the same pace, so a window of three cards that
        // moves on every ten operations has them meet on the same card all the time, and passes
        // over every card of the shop.
        const QString card = cardName((i / 10 + int(rng.bounded(3u))) % cards);
        const quint32 kind = rng.bounded(3u);
        try {
            if (kind == 0) {
                const FrontDesk::Deduction d = FrontDesk::deductVisit(dm().db(), card, Clock::now());
                if (d.outcome == FrontDesk::Outcome::Taken)
                    ++t.swipes;
                else if (d.outcome == FrontDesk::Outcome::NoVisits)
                    ++t.noVisits;
                else
                    fail(t, QStringLiteral("swipe found no card ") + card);
            } else if (kind == 1) {
                const int visits = int(rng.bounded(3u));
                const Money amount = Money::fromRaw(qint64(rng.bounded(5001u)) * 100);
                CardLedger::RechargeCard({ card, {}, QStringLiteral("会员"), {}, {}, {}, {}, amount, visits });
                ++t.recharges;
                t.visitsAdded += visits;
                t.paid += amount;
            } else {
                // As at the checkout screen: an order with one line, then the card charged for it.
                const Money total = Money::fromRaw(qint64(rng.bounded(100u, 6001u)) * 100);
                const Orders::Stored order = Orders::addOrder(
                    { {}, Clock::now(), Orders::NewOrderNumber(), card, {}, QStringLiteral("轿车"), {} });
                Orders::saveLine({ {}, order.yybh, QStringLiteral("洗车"), QStringLiteral("轿车"), total, total });
                const std::optional<Checkout::Card> c = Checkout::findCard(card);
                if (!c) {
                    fail(t, QStringLiteral("checkout found no card ") + card);
                    continue;
                }
                try {
                    Checkout::ChargeCard({ card, c->klx, order.yybh, Checkout::pointsFor(total), total, c->sj, c->xm });
                    ++t.checkouts;
                    t.spent += total;
                } catch (const DbError &) {
                    throw;
                } catch (const AppError &e) {
                    if (e.text() != QStringLiteral("该会员卡余额不足！"))
                        throw;
                    ++t.refused;
                }
            }
        } catch (const AppError &e) {
            fail(t, QStringLiteral("operation %1 (%2) on %3: %4").arg(i).arg(kind).arg(card, e.text()));
        }
    }
    std::cout << "done " << t.swipes << ' ' << t.noVisits << ' ' << t.recharges << ' ' << t.visitsAdded << ' '
              << t.paid.raw() << ' ' << t.checkouts << ' ' << t.refused << ' ' << t.spent.raw() << ' ' << t.failures
              << std::endl;
    dm().close();
    return 0;
}
