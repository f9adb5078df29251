#include "core/frontdesk.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/sql.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <atomic>
#include <memory>
#include <optional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <thread>

namespace {
// Another program or desk holding the write lock, for as long as it likes: on a file its
// BEGIN IMMEDIATE, on a server the lock of card 1001's row.
class WriteLock {
public:
    explicit WriteLock(const QString &path)
    {
        if (testOnServer()) {
            pg_ = PQconnectdb(testServerConninfo().toUtf8().constData());
            PGresult *r = PQexec(pg_,
                "begin; select id from hyda where hykh='1001' for update");
            ok_ = PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
            return;
        }
        sqlite3_open(QFile::encodeName(path).constData(), &h_);
        ok_ = sqlite3_exec(h_, "begin immediate", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock()
    {
        release();
        if (pg_)
            PQfinish(pg_);
        if (h_)
            sqlite3_close(h_);
    }
    bool ok() const { return ok_; }
    void release()
    {
        if (ok_ && pg_)
            PQclear(PQexec(pg_, "rollback"));
        else if (ok_)
            sqlite3_exec(h_, "rollback", nullptr, nullptr, nullptr);
        ok_ = false;
    }

private:
    sqlite3 *h_ = nullptr;
    PGconn *pg_ = nullptr;
    bool ok_ = false;
};
} // namespace

class BusyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        seedCard(
            { .hykh = QStringLiteral("1001"), .xm = QStringLiteral("张三"), .zt = QStringLiteral("正常"), .sycs = 3 });
        // A short wait keeps the test quick; the retries are what is tested.
        Transaction::setWriteWait(std::chrono::milliseconds(300));
    }
    void cleanup()
    {
        Transaction::setWriteWait(std::chrono::milliseconds(5000));
        db_.reset();
    }

    // The operator waits the write wait once, not once per try (four tries used to take 20 s).
    void theWholeWriteGivesUpWithinTheWait()
    {
        Transaction::setWriteWait(std::chrono::milliseconds(5000));
        WriteLock other(db_->file());
        QVERIFY(other.ok());
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY_THROWS_EXCEPTION(BusyError, FrontDesk::deductVisit(dm().db(), QStringLiteral("1001"), Clock::now()));
        QVERIFY2(elapsed.elapsed() >= 4500 && elapsed.elapsed() <= 6000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void aSwipeWhileTheDatabaseStaysLockedSaysSoInChinese()
    {
        WriteLock other(db_->file());
        QVERIFY(other.ok());
        try {
            FrontDesk::deductVisit(dm().db(), QStringLiteral("1001"), Clock::now());
            QFAIL("the visit was taken under another program's lock");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), QStringLiteral("数据库正忙，请稍后再试。"));
        }
        other.release();
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda")).value("sycs").toInt(), 3);
        QCOMPARE(rowOf(QStringLiteral("select count(*) as n from hyxfjl")).value("n").toInt(), 0);
    }

    void aLockReleasedDuringTheRetriesLetsTheSwipeThrough()
    {
        auto other = std::make_unique<WriteLock>(db_->file());
        QVERIFY(other->ok());
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            other->release();
        });
        const FrontDesk::Deduction d = FrontDesk::deductVisit(dm().db(), QStringLiteral("1001"), Clock::now());
        releaser.join();
        QCOMPARE(d.outcome, FrontDesk::Outcome::Taken);
        QCOMPARE(d.visitsLeft, 2);
    }

    // A statement that fails inside a transaction, at its top or in a savepoint, is not left
    // prepared on the server for as long as the desk stays connected.
    void aFailedStatementIsFreedAfterTheRollback()
    {
        if (!testOnServer())
            QSKIP("the file keeps no prepared statement outside the program");
        const auto held = [] { return dm().scalar(QStringLiteral("select count(*) from pg_prepared_statements")).toInt(); };
        // The write lock's own statement stays prepared from the first transaction on.
        Transaction(dm().db()).commit();
        const int before = held();
        for (int depth : { 1, 2 }) {
            Transaction outer(dm().db());
            std::optional<Transaction> inner;
            if (depth == 2)
                inner.emplace(dm().db());
            QVERIFY_THROWS_EXCEPTION(DbError, dm().exec(QStringLiteral("select 1/:z"), { { "z", 0 } }));
        }
        QCOMPARE(held(), before);
    }
};

CARWASH_TEST(BusyTest)
#include "test_busy.moc"
