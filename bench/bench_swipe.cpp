// The front-desk swipe against the floor: the program's statements (the lookup with the desk's
// settings, the guarded update, the card type's rule, the record, the trail row and the operation
// id) in one transaction on the raw SQLite C API, prepared once. Two program sides: the database work alone
// (card lookup + DeductVisit), and the operator's whole path, the desk's handler from Enter to the
// receipt in receiptMemo (no password prompt, the confirmation answered at once, no painting).
// All run on one database, interleaved, with the program's connection settings (WAL,
// synchronous=FULL): a fixture of 100,000 cards and 1,000,000 consumption records, or the shop
// folder given as the argument (scripts/make-bench-shop.py).
#include "app/mainwindow.h"
#include "core/frontdesk.h"
#include "core/settings.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/schema.h"
#include "benchkit.h"
#include "ui/application.h"
#include "ui/prompt.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
constexpr int kCards = 100000;
constexpr int kRecords = 1000000;
constexpr int kRounds = 10;
constexpr int kSwipesPerRound = 200;
constexpr int kWarmUp = 200;

using Clock_ = std::chrono::steady_clock;

using raw::bindText;
using raw::check;
using raw::cpuSeconds;
using raw::exec;
using raw::mean;
using raw::prepare;
sqlite3 *openRaw(const QByteArray &path) { return raw::open(path); }

int firstCard = 880000000; // the shops of scripts/make-bench-shop.py number theirs from 100001
QByteArray cardNo(int i) { return QByteArray::number(firstCard + i); }

double seconds(Clock_::duration d) { return std::chrono::duration<double>(d).count(); }


// Indexes make a bulk load slow; the fixture drops them, loads, and creates them again.
QList<QByteArray> dropIndexes(sqlite3 *db)
{
    QList<QByteArray> names, sqls;
    sqlite3_stmt *st = prepare(db,
        "select name, sql from sqlite_master where type='index' and sql is not null "
        "and tbl_name in ('hyda', 'hyxfjl')");
    while (sqlite3_step(st) == SQLITE_ROW) {
        names << reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqls << reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    for (const QByteArray &n : names)
        exec(db, ("drop index \"" + n + "\"").constData());
    return sqls;
}
// 100,000 cards and 1,000,000 records in one transaction through prepared statements.
void buildFixture(const QByteArray &path)
{
    sqlite3 *db = openRaw(path);
    exec(db, "pragma synchronous=off");
    exec(db, "begin");
    const QList<QByteArray> indexes = dropIndexes(db);
    sqlite3_stmt *card = prepare(db,
        "insert into hyda(hykh, klx, xm, sj, cx, ye, jf, bkrq, zt, xfmm, sycs, cphm) "
        "values(?, '', ?, ?, '轿车', 0, 0, '2024-01-01 09:00:00', '正常', '', ?, '晋A00000')");
    const QByteArray names[] = { "张三", "李四", "王五", "赵六", "孙七", "周八" };
    for (int i = 0; i < kCards; ++i) {
        bindText(card, 1, cardNo(i));
        bindText(card, 2, names[i % 6]);
        bindText(card, 3, QByteArray::number(13900000000LL + i));
        sqlite3_bind_int(card, 4, 1000000);
        check(sqlite3_step(card), db, "insert hyda");
        sqlite3_reset(card);
    }
    sqlite3_finalize(card);
    sqlite3_stmt *rec = prepare(db, "insert into hyxfjl(rq, hykh, xm, sj, kycs) values(?, ?, ?, ?, ?)");
    QRandomGenerator rng(7);
    char rq[32];
    for (int i = 0; i < kRecords; ++i) {
        const int c = int(rng.bounded(kCards));
        std::snprintf(rq, sizeof rq, "2024-%02d-%02d %02d:%02d:%02d", 1 + (i / 90000) % 12, 1 + (i / 3000) % 28,
            8 + (i / 60) % 12, (i / 7) % 60, i % 60);
        sqlite3_bind_text(rec, 1, rq, -1, SQLITE_TRANSIENT);
        bindText(rec, 2, cardNo(c));
        bindText(rec, 3, names[c % 6]);
        bindText(rec, 4, QByteArray::number(13900000000LL + c));
        sqlite3_bind_int(rec, 5, 999999);
        check(sqlite3_step(rec), db, "insert hyxfjl");
        sqlite3_reset(rec);
    }
    sqlite3_finalize(rec);
    for (const QByteArray &sql : indexes)
        exec(db, sql.constData());
    exec(db, "commit");
    exec(db, "pragma wal_checkpoint(truncate)");
    sqlite3_close(db);
}

struct Floor {
    sqlite3 *db;
    sqlite3_stmt *find, *begin, *seen, *dec, *ins, *trail, *op, *commit;
    quint64 ops = 0;

    // The program's statements on a file, word for word: the lookup joined with the desk's
    // settings, the guarded update that knows time cards and hands back the type's rule, the
    // record copied from the card.
    explicit Floor(const QByteArray &path)
        : db(openRaw(path))
    {
        find = prepare(db,
            ("select s.*, h.id, h.hykh, h.xm, h.sj, h.zt, h.xfmm, h.sycs, h.klx, h.yxq from (" + Settings::deskSettingsTable()
                + ") s left join hyda h on h.id=(select id from hyda where hykh=? order by id limit 1)")
                .toUtf8()
                .constData());
        begin = prepare(db, "begin immediate");
        // The swipe's operation id: looked up, then stored with the write.
        seen = prepare(db, "select jg from czbs where bs=?");
        dec = prepare(db,
            "update hyda set sycs=sycs-(case when coalesce((select lb from hyklx where hyklx=hyda.klx order by id "
            "limit 1),'')=?1 then 0 else 1 end) where id=(select id from hyda where hykh=?2 order by id "
            "limit 1) and zt='正常' and (sycs>0 or coalesce((select lb from hyklx where hyklx=hyda.klx order by "
            "id limit 1),'')=?1) returning id, sycs, xm, ye, jf, zt, yxq, coalesce((select lb from hyklx "
            "where hyklx=hyda.klx order by id limit 1),''), coalesce((select mrxc from hyklx where hyklx=hyda.klx "
            "order by id limit 1),0)");
        ins = prepare(db, "insert into hyxfjl(rq, hykh, xm, sj, kycs, qx) select ?, ?, xm, sj, sycs, null from hyda where id=?");
        trail = prepare(db, "insert into czrz(rq, czy, dz, hykh, xgq, xgh) values(?, ?, ?, ?, ?, ?)");
        op = prepare(db, "insert into czbs(bs, rq, dz, hykh, jg) values(?, ?, ?, ?, ?)");
        commit = prepare(db, "commit");
    }
    ~Floor()
    {
        for (sqlite3_stmt *st : { find, begin, seen, dec, ins, trail, op, commit })
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    static void run(sqlite3_stmt *st, sqlite3 *db)
    {
        check(sqlite3_step(st), db, sqlite3_sql(st));
        sqlite3_reset(st);
    }

    void swipe(const QByteArray &no, const QByteArray &rq)
    {
        bindText(find, 1, no);
        check(sqlite3_step(find), db, "find");
        if (sqlite3_column_type(find, 4) == SQLITE_NULL)
            std::exit(2);
        sqlite3_reset(find);
        char opId[40];
        std::snprintf(opId, sizeof opId, "00000000-0000-4000-8000-%012llx", static_cast<unsigned long long>(++ops));
        run(begin, db);
        bindText(seen, 1, QByteArray(opId));
        if (sqlite3_step(seen) != SQLITE_DONE)
            std::exit(3);
        sqlite3_reset(seen);
        static const QByteArray timeCard = QStringLiteral("期限卡").toUtf8();
        bindText(dec, 1, timeCard);
        bindText(dec, 2, no);
        if (sqlite3_step(dec) != SQLITE_ROW)
            std::exit(2);
        const sqlite3_int64 id = sqlite3_column_int64(dec, 0);
        const int sycs = sqlite3_column_int(dec, 1);
        const QByteArray xm(reinterpret_cast<const char *>(sqlite3_column_text(dec, 2)));
        const sqlite3_int64 ye = sqlite3_column_int64(dec, 3);
        const sqlite3_int64 jf = sqlite3_column_int64(dec, 4);
        const QByteArray zt(reinterpret_cast<const char *>(sqlite3_column_text(dec, 5)));
        check(sqlite3_step(dec), db, "update");
        sqlite3_reset(dec);
        // The trail row: the card's values before and after, as text.
        const auto state = [&](int visits) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "可用次数:%d；余额:%lld.%04lld；积分:%lld.%04lld；状态:%s", visits,
                ye / 10000, ye % 10000, jf / 10000, jf % 10000, zt.constData());
            return QByteArray(buf);
        };
        bindText(ins, 1, rq);
        bindText(ins, 2, no);
        sqlite3_bind_int64(ins, 3, id);
        run(ins, db);
        bindText(trail, 1, rq);
        bindText(trail, 2, QByteArray("管理员"));
        bindText(trail, 3, QByteArray("刷卡消费"));
        bindText(trail, 4, no);
        bindText(trail, 5, state(sycs + 1));
        bindText(trail, 6, state(sycs));
        run(trail, db);
        char jg[256];
        std::snprintf(jg, sizeof jg, "{\"rq\":\"%s\",\"sycs\":%d,\"xm\":\"%s\"}", rq.constData(), sycs, xm.constData());
        bindText(op, 1, QByteArray(opId));
        bindText(op, 2, rq);
        bindText(op, 3, QByteArray("刷卡消费"));
        bindText(op, 4, no);
        bindText(op, 5, QByteArray(jg));
        run(op, db);
        run(commit, db);
    }
};

// The confirmation "确定要进行刷卡吗？" answered OK at once; anything else ends the run.
class AnswerOk : public Prompt::Handler {
public:
    bool show(Prompt::Kind kind, const QString &text) override
    {
        if (kind != Prompt::Kind::Ask) {
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
            std::exit(4);
        }
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    CarwashApp app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir tmp;
    const QString shop = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString file = QDir(shop).filePath(QStringLiteral("Database/data.mdb"));
    std::vector<int> usable; // cards in the state 正常, by their place in the numbering
    if (argc > 1) {
        firstCard = 100001;
        sqlite3 *db = openRaw(file.toUtf8());
        sqlite3_stmt *st = prepare(db, "select cast(hykh as integer) - 100001 from hyda where zt='正常' and sycs>20");
        while (sqlite3_step(st) == SQLITE_ROW)
            usable.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        out << "shop " << shop << ": " << usable.size() << " cards in use\n";
    } else {
        for (int i = 0; i < kCards; ++i)
            usable.push_back(i);
        Schema::createFile(file);
        const auto t0 = Clock_::now();
        buildFixture(file.toUtf8());
        out << "fixture: " << kCards << " cards and " << kRecords << " consumption records built in "
            << QString::number(seconds(Clock_::now() - t0), 'f', 2) << " s\n";
    }
    {
        sqlite3 *db = openRaw(file.toUtf8());
        exec(db, "update xtcs set usepsw=0"); // the desk asks for no card password
        sqlite3_close(db);
    }

    // The main window opens Database/data.mdb under the working folder, as at start-up.
    QDir::setCurrent(shop);
    MainWindow desk;
    desk.buildContents(); // as once the login is on screen
    if (!dm().isOpen())
        return 1;
    AnswerOk answers;
    Prompt::install(&answers);
    dm().setOperatorName(QStringLiteral("管理员"));
    Floor floor(file.toUtf8());
    const QDateTime visit(QDate(2024, 12, 1), QTime(10, 0, 0));
    const QByteArray rq = DbTime::format(visit).toUtf8();

    QRandomGenerator rng(11);
    auto oursSwipe = [&](int c) {
        const QString no = QString::fromLatin1(cardNo(c));
        const auto card = FrontDesk::findCard(dm().db(), no);
        if (!card || FrontDesk::deductVisit(dm().db(), no, visit).outcome != FrontDesk::Outcome::Taken)
            std::exit(3);
    };
    auto floorSwipe = [&](int c) { floor.swipe(cardNo(c), rq); };
    Clock::set([visit] { return visit; });
    auto handlerSwipe = [&](int c) {
        desk.cardNumberEdit->setText(QString::fromLatin1(cardNo(c)));
        desk.swipe();
        if (!desk.cardNumberEdit->text().isEmpty()
            || !desk.receiptMemo->toPlainText().contains(QStringLiteral("登记时间：")))
            std::exit(5);
    };
    struct Side {
        std::vector<double> wall;
        double cpu = 0;
    };
    auto timed = [](Side &side, auto &&swipe, int c) {
        const double c0 = cpuSeconds();
        const auto s = Clock_::now();
        swipe(c);
        side.wall.push_back(seconds(Clock_::now() - s));
        side.cpu += cpuSeconds() - c0;
    };
    for (int i = 0; i < kWarmUp; ++i) {
        oursSwipe(usable[rng.bounded(quint32(usable.size()))]);
        handlerSwipe(usable[rng.bounded(quint32(usable.size()))]);
        floorSwipe(usable[rng.bounded(quint32(usable.size()))]);
    }

    // One swipe each in turn, the first side alternating, so both meet the same disk and cache;
    // medians keep the odd slow sync of a busy machine from deciding the result.
    Side ours, handler, fl;
    const int n = kRounds * kSwipesPerRound;
    for (int i = 0; i < n; ++i) {
        const int c = usable[rng.bounded(quint32(usable.size()))];
        switch (i % 3) {
        case 0:
            timed(ours, oursSwipe, c);
            timed(handler, handlerSwipe, c);
            timed(fl, floorSwipe, c);
            break;
        case 1:
            timed(fl, floorSwipe, c);
            timed(ours, oursSwipe, c);
            timed(handler, handlerSwipe, c);
            break;
        default:
            timed(handler, handlerSwipe, c);
            timed(fl, floorSwipe, c);
            timed(ours, oursSwipe, c);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    auto us = [](double secs) { return QString::number(secs * 1e6, 'f', 1); };
    const auto line = [&](const char *name, const Side &side) {
        out << name << "median " << us(median(side.wall)) << " us, mean " << us(mean(side.wall)) << " us, CPU "
            << us(side.cpu / n) << " us\n";
    };
    const auto ratios = [&](const char *name, const Side &side) {
        out << name << "median " << QString::number(median(side.wall) / median(fl.wall), 'f', 2) << ", mean "
            << QString::number(mean(side.wall) / mean(fl.wall), 'f', 2) << ", CPU "
            << QString::number(side.cpu / fl.cpu, 'f', 2) << " (target <= 1.5)\n";
    };
    out << "swipe, " << n << " swipes per side after " << kWarmUp << " warm-up swipes, per swipe:\n";
    line("  lookup + DeductVisit (Qt SQL, FrontDesk): ", ours);
    line("  desk handler, Enter to receipt:           ", handler);
    line("  floor (raw SQLite C API):                 ", fl);
    ratios("  ratio lookup + DeductVisit / floor: ", ours);
    ratios("  ratio desk handler / floor:         ", handler);
    const qint64 rows = dm().scalar(QStringLiteral("select count(*) from hyxfjl")).toLongLong();
    out << "  consumption records now: " << rows << "\n";
    dm().close();
    return 0;
}
