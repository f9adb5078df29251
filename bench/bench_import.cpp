// 导入会员 of 100,000 members from a UTF-8 CSV file into an empty shop: the program (the check
// that the preview shows, then the import in one transaction) against the floor, the same rows
// (card, opening recharge record, trail row, car models, the import's trail row) inserted with
// prepared statements in one transaction on the raw SQLite C API. Each side runs in a child
// process on a new database of its own, so its peak memory is its own; the sides alternate.
// A run of a fifth of the rows shows that the program's memory does not grow with the file.
#include "benchkit.h"
#include "core/memberimport.h"
#include "data/clock.h"
#include "data/dmcode.h"

#include <QCoreApplication>

using raw::inChild;
using raw::Run;

namespace {

// The floor's closing trail row carries the literal 卡数:100000, so it matches the program's only
// while this stays 100000.
constexpr int kRows = 100000;
constexpr int kRuns = 3;
// Member i gets kModels[i%5]. The floor inserts all five into cxda before any card.
const char *const kModels[] = { "轿车", "越野车", "商务车", "面包车", "跑车" };

// One generated member. The text fields are UTF-8 bytes, shared by the CSV writer and the floor.
struct Member {
    QByteArray cardNo, name, mobile, model, plate, issued;
    qint64 visits, balance, points; // balance and points in ten-thousandths
};

// A deterministic member, so the CSV the program reads and the floor's inserts carry the same
// data. Example i=7: B100007, 会员7, 13910000007, 商务车, 京A10007, 7 visits, balance 75000 and points
// 70000 in ten-thousandths.
Member member(int i)
{
    return { "B" + QByteArray::number(100000 + i), "会员" + QByteArray::number(i),
        "139" + QByteArray::number(10000000 + i), kModels[i % 5], "京A" + QByteArray::number(10000 + i % 90000),
        raw::timeOf2024(qint64(i) * 311), i % 20, qint64(i % 1000) * 10000 + 5000, qint64(i % 50) * 10000 };
}

// Money text from ten-thousandths. It is used both in the CSV cells and in the floor's trail text,
// so both sides format amounts the same way.
QByteArray plain(qint64 tenThousandths) { return Money::fromRaw(tenThousandths).toPlainString().toUtf8(); }

// Writes the eleven-column header and then one row per member, with card type always 金卡 and state
// always 正常. Exit 2 means the file could not be opened.
void writeCsv(const QString &path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(2);
    f.write("会员卡号,姓名,手机,车型,车牌号码,可用次数,余额,积分,卡类型,办卡日期,状态\r\n");
    for (int i = 0; i < rows; ++i) {
        const Member m = member(i);
        f.write(m.cardNo + ',' + m.name + ',' + m.mobile + ',' + m.model + ',' + m.plate + ','
            + QByteArray::number(m.visits) + ',' + plain(m.balance) + ',' + plain(m.points) + ",金卡," + m.issued
            + ",正常\r\n");
    }
}

// Removes the folder first, so each run imports into a newly created, empty database.
QString freshShop(const QString &folder)
{
    QDir(folder).removeRecursively();
    const QString file = QDir(folder).filePath(QStringLiteral("Database/data.mdb"));
    Schema::createFile(file);
    return file;
}

// How long the check took, in wall time and CPU time.
struct Check {
    double seconds = 0;
    double cpu = 0;
};

// The timer covers only open and preview; main derives the import's share by subtraction. Exit 3
// means the database did not open, 4 means the check failed or counted wrongly, and 5 means the
// import's count was off.
void program(const QString &database, const QString &csv, int rows, Check *check)
{
    if (!dm().open(database))
        std::exit(3);
    // This operator name matches the 管理员 that the floor writes into its trail rows.
    dm().setOperatorName(QStringLiteral("管理员"));
    const auto t0 = raw::Steady::now();
    const double c0 = raw::cpuSeconds();
    const MemberImport::Layout layout = MemberImport::open(csv);
    const std::optional<MemberImport::Preview> checked = MemberImport::preview(layout);
    const auto t1 = raw::Steady::now();
    const double c1 = raw::cpuSeconds();
    if (!checked || checked->cards != rows)
        std::exit(4);
    const MemberImport::Outcome out = MemberImport::run(layout, *checked, MemberImport::Mode::RefuseFile);
    if (out.cards != rows)
        std::exit(5);
    *check = { raw::ms(t0, t1) / 1000, c1 - c0 };
}

void floor(const QByteArray &database, int rows)
{
    sqlite3 *db = raw::open(database);
    // begin immediate takes the write lock up front. Every insert then shares the one commit at
    // the end.
    raw::exec(db, "begin immediate");
    sqlite3_stmt *record = raw::prepare(
        db, "insert into hyczjl(rq,hykh,xm,klx,lsye,czje,ye,kycs) values(:rq,:hykh,:xm,:klx,:lsye,:czje,:ye,:kycs)");
    sqlite3_stmt *card = raw::prepare(db,
        "insert into hyda(hykh,klx,cphm,xfmm,xm,sj,cx,ye,jf,bkrq,zt,sycs) "
        "values(:hykh,:klx,:cphm,:xfmm,:xm,:sj,:cx,:ye,:jf,:bkrq,:zt,:sycs)");
    sqlite3_stmt *trail
        = raw::prepare(db, "insert into czrz(rq,czy,dz,hykh,xgq,xgh) values(:rq,:czy,:dz,:hykh,:xgq,:xgh)");
    sqlite3_stmt *model = raw::prepare(db, "insert into cxda(cx) values(:cx)");
    // This is the same instant main pins Clock to, so both sides write equal timestamps.
    const QByteArray now = "2026-03-02 10:00:00";
    for (const char *m : kModels) {
        raw::bindText(model, 1, m);
        raw::check(sqlite3_step(model), db, "cxda");
        sqlite3_reset(model);
    }
    for (int i = 0; i < rows; ++i) {
        const Member m = member(i);
        // Binds rq, hykh, xm, and klx=导入. Then lsye is 0, while czje and ye are both the imported
        // balance: an opening recharge from zero.
        const QList<QByteArray> r = { now, m.cardNo, m.name, "导入" };
        for (int c = 0; c < r.size(); ++c)
            raw::bindText(record, c + 1, r[c]);
        sqlite3_bind_int64(record, 5, 0);
        sqlite3_bind_int64(record, 6, m.balance);
        sqlite3_bind_int64(record, 7, m.balance);
        sqlite3_bind_int64(record, 8, m.visits);
        raw::check(sqlite3_step(record), db, "hyczjl");
        sqlite3_reset(record);
        // Binds hykh, klx=金卡, cphm, an empty xfmm, xm, sj and cx by position 1 to 7.
        const QList<QByteArray> t = { m.cardNo, "金卡", m.plate, "", m.name, m.mobile, m.model };
        for (int c = 0; c < t.size(); ++c)
            raw::bindText(card, c + 1, t[c]);
        sqlite3_bind_int64(card, 8, m.balance);
        sqlite3_bind_int64(card, 9, m.points);
        raw::bindText(card, 10, m.issued);
        raw::bindText(card, 11, "正常");
        sqlite3_bind_int64(card, 12, m.visits);
        raw::check(sqlite3_step(card), db, "hyda");
        sqlite3_reset(card);
        const QByteArray after = "可用次数:" + QByteArray::number(m.visits) + "；余额:" + plain(m.balance)
            + "；积分:" + plain(m.points) + "；状态:正常";
        // This trail row has dz 导入, an empty before-text, and the after-text built just above.
        const QList<QByteArray> a = { now, "管理员", "导入", m.cardNo, "", after };
        for (int c = 0; c < a.size(); ++c)
            raw::bindText(trail, c + 1, a[c]);
        raw::check(sqlite3_step(trail), db, "czrz");
        sqlite3_reset(trail);
    }
    // The closing trail row for the whole import is stepped once, so the statement is finalized
    // without a reset.
    const QList<QByteArray> a = { now, "管理员", "导入会员", "", "", "文件:members.csv；卡数:100000" };
    for (int c = 0; c < a.size(); ++c)
        raw::bindText(trail, c + 1, a[c]);
    raw::check(sqlite3_step(trail), db, "czrz");
    // Statements are finalized before the commit, then the transaction ends and the connection
    // closes.
    for (sqlite3_stmt *st : { record, card, trail, model })
        sqlite3_finalize(st);
    raw::exec(db, "commit");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    // Pins the program's clock to the floor's fixed time, so both write the same dates.
    Clock::set([] { return QDateTime(QDate(2026, 3, 2), QTime(10, 0)); });
    const QString csv = QDir(dir.path()).filePath(QStringLiteral("members.csv"));
    const QString small = QDir(dir.path()).filePath(QStringLiteral("members-small.csv"));
    writeCsv(csv, kRows);
    writeCsv(small, kRows / 5);
    const QString programShop = QDir(dir.path()).filePath(QStringLiteral("program"));
    const QString floorShop = QDir(dir.path()).filePath(QStringLiteral("floor"));

    // The child writes how long its check took to a file.
    const QString checkFile = QDir(dir.path()).filePath(QStringLiteral("check.txt"));
    // The child's memory is separate from the parent's, so it passes its check times back through
    // checkFile. If the file cannot be read, the list is empty and both times read as 0.
    const auto programRun = [&](const QString &file, int rows, Check &check) {
        const QString database = freshShop(programShop);
        const Run r = inChild([&] {
            Check own;
            program(database, file, rows, &own);
            QFile f(checkFile);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray::number(own.seconds) + ' ' + QByteArray::number(own.cpu));
        });
        QFile f(checkFile);
        const QList<QByteArray> read = f.open(QIODevice::ReadOnly) ? f.readAll().split(' ') : QList<QByteArray> {};
        check = { read.value(0).toDouble(), read.value(1).toDouble() };
        return r;
    };

    raw::Sides sides;
    std::vector<double> pchk, pchkc;
    for (int i = 0; i < kRuns; ++i) {
        Check check;
        const Run p = programRun(csv, kRows, check);
        // Each floor run also gets a new empty shop. The path is encoded in the local 8-bit form
        // for the SQLite open.
        const QByteArray floorDb = QFile::encodeName(freshShop(floorShop));
        const Run f = inChild([&] { floor(floorDb, kRows); });
        sides.add(p, f);
        pchk.push_back(check.seconds);
        pchkc.push_back(check.cpu);
    }
    const auto &[pt, ft] = sides.seconds;
    const auto &[pc, fc] = sides.cpu;
    const auto [pm, fm] = sides.peakKb;
    Check smallCheck;
    // A single run on a fifth of the rows, whose peak memory is set against the full runs' pm.
    const Run fifth = programRun(small, kRows / 5, smallCheck);
    const double check = raw::median(pchk);
    // The import time is the median total minus the median check. These come from possibly
    // different runs, so the split is approximate.
    const double write = raw::median(pt) - check;
    // The machine is shared: CPU time is the steadier measure of the two sides.
    const double checkCpu = raw::median(pchkc);
    const double writeCpu = raw::median(pc) - checkCpu;
    out << "import of " << kRows << " members from CSV into an empty shop, median of " << kRuns << " runs each:\n";
    out << "  program, check + import: " << QString::number(raw::median(pt), 'f', 2) << " s (check "
        << QString::number(check, 'f', 2) << " s, import " << QString::number(write, 'f', 2) << " s), CPU "
        << QString::number(raw::median(pc), 'f', 2) << " s (check " << QString::number(checkCpu, 'f', 2)
        << " s, import " << QString::number(writeCpu, 'f', 2) << " s), peak memory " << pm / 1024 << " MB\n";
    out << "  floor (raw SQLite, prepared inserts, one transaction): " << QString::number(raw::median(ft), 'f', 2)
        << " s, CPU " << QString::number(raw::median(fc), 'f', 2) << " s, peak memory " << fm / 1024 << " MB\n";
    out << "  ratio program/floor: import alone " << QString::number(write / raw::median(ft), 'f', 2)
        << ", check + import " << QString::number(raw::median(pt) / raw::median(ft), 'f', 2) << "; CPU: import alone "
        << QString::number(writeCpu / raw::median(fc), 'f', 2) << ", check + import "
        << QString::number(raw::median(pc) / raw::median(fc), 'f', 2) << "\n";
    out << "  program on " << kRows / 5 << " rows: " << QString::number(fifth.seconds, 'f', 2) << " s, peak memory "
        << fifth.peakKb / 1024 << " MB\n";
    return 0;
}
