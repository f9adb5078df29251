// 导出 of the consumption query's whole result, 1,000,000 records, to XLSX and to CSV: the
// program's export (the row count for the progress bar, then Export::write) against the floor, the
// same statement stepped on the raw SQLite C API with every cell written by libxlsxwriter alone
// (constant memory), or the same CSV bytes built and written by hand.
// Each side runs in a child process of its own, so its peak memory is its own; the sides alternate.
#include "benchkit.h"
#include "core/export.h"
#include "data/dmcode.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using raw::check;
using raw::inChild;
using raw::Run;
using raw::median;

// The fixture's row count. The recursive query in buildFixture counts to 999999 to produce it.
// Each side exits with code 3 or 4 when the number of rows it wrote differs from this value.
constexpr int kRecords = 1000000;
// Each format runs this many program/floor pairs, and the report prints the median of each
// measure.
constexpr int kRuns = 3;
using Clock_ = std::chrono::steady_clock;

// The consumption query with 查询全部 ticked and an empty card number.
const char *const kSql = "select hyxfjl.*,coalesce((select '冲销：'||yy from hyxfcx where cxid=hyxfjl.id),"
                         "(select '已冲销' from hyxfcx where yid=hyxfjl.id),'') as cxzt from hyxfjl where "
                         "(hykh like :hykh or hykh in (select jkh from hybk where xkh like :xkh)) order by rq desc";

// Fills hyxfjl with kRecords rows from a recursive CTE. Card numbers repeat every 100,000 rows,
// and xfje is set only when i%3 is 0, so both floors also take their NULL branches. Example i=61:
// rq '2024-02-06 13:01:01', hykh 880000061, kycs 1, and xfje NULL because 61%3 is 1.
void buildFixture(const QByteArray &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.constData(), &db), db, "open");
    check(sqlite3_exec(db,
              "with recursive n(i) as (select 0 union all select i+1 from n where i<999999) "
              "insert into hyxfjl(rq,hykh,xm,sj,kycs,xfje) select "
              "printf('2024-%02d-%02d %02d:%02d:%02d',1+i%12,1+i%28,i%24,i%60,(i/60)%60),"
              "880000000+i%100000,'会员'||(i%100000),'139'||(10000000+i%100000),i%30,"
              "case when i%3=0 then (i%5000)*100 end from n",
              nullptr, nullptr, nullptr),
        db, "fixture");
    sqlite3_close(db);
}

// The seven exported columns, in the same order and with the same headings that floor and floorCsv
// write by hand. Keeping them aligned is what lets the two CSV outputs be compared byte for byte.
QList<Export::Column> columns()
{
    return {
        { QStringLiteral("rq"), QStringLiteral("日期"), 180, GridDisplay::DateTime },
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 150, GridDisplay::Text },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 120, GridDisplay::Text },
        { QStringLiteral("sj"), QStringLiteral("手机"), 140, GridDisplay::Text },
        { QStringLiteral("kycs"), QStringLiteral("可用次数"), 100, GridDisplay::Integer },
        { QStringLiteral("xfje"), QStringLiteral("消费金额"), 100, GridDisplay::Money00 },
        { QStringLiteral("cxzt"), QStringLiteral("冲销"), 150, GridDisplay::Text },
    };
}

// Runs the program's path inside a child: it counts the rows first, then writes with that count as
// the footer value and a progress callback that never cancels. Exit code 2 means the database did
// not open, and 3 means a short or long write.
void program(const QString &database, const QString &out, Export::Format format)
{
    if (!dm().open(database))
        std::exit(2);
    // Both patterns are '%', so every hykh matches the like and every row passes the where clause.
    const Params params { { "hykh", QStringLiteral("%") }, { "xkh", QStringLiteral("%") } };
    const qint64 total = Export::countRows(QString::fromUtf8(kSql), params);
    Export::Job job { out, format, QString::fromUtf8(kSql), params, columns(),
        { QStringLiteral("消费次数："), QString::number(total) }, [](qint64) { return true; } };
    if (Export::write(job) != kRecords)
        std::exit(3);
}

// The consumption query on a read-only raw connection, its patterns bound to match every card.
sqlite3_stmt *openQuery(const QByteArray &database, sqlite3 *&db)
{
    // The connection is read-only because this side only steps the query. Parameters 1 and 2 are
    // :hykh and :xkh, in the order they first appear in kSql. SQLITE_STATIC is sound here because
    // the literals live for the whole program.
    check(sqlite3_open_v2(database.constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, kSql, -1, &st, nullptr), db, "prepare");
    sqlite3_bind_text(st, 1, "%", 1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "%", 1, SQLITE_STATIC);
    return st;
}

// The XLSX floor. constant_memory makes libxlsxwriter stream each row to disk, which requires rows
// to be written in increasing order; the single step loop does this. The temporary files go beside
// the output, and dir stays in scope past workbook_close.
void floor(const QByteArray &database, const QByteArray &out)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = openQuery(database, db);
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray dir = QFileInfo(QString::fromUtf8(out)).absolutePath().toLocal8Bit();
    options.tmpdir = const_cast<char *>(dir.constData());
    lxw_workbook *book = workbook_new_opt(out.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "0.00");
    lxw_format *when = workbook_add_format(book);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    const char *titles[] = { "日期", "会员卡号", "姓名", "手机", "可用次数", "消费金额", "冲销" };
    for (lxw_col_t c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, c, titles[c], nullptr);
    // These are result-row indices for rq, hykh, xm, sj, kycs, xfje and cxzt. They depend on
    // hyxfjl's column order in the schema, and cxzt at 11 comes right after hyxfjl.*. Output
    // column 4 reads index 10 and column 5 reads index 8.
    const int col[] = { 1, 2, 4, 5, 10, 8, 11 }; // rq hykh xm sj kycs xfje cxzt in hyxfjl.* + cxzt
    lxw_row_t row = 1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        lxw_datetime dt {};
        double sec = 0;
        // Seconds are read into a double because lxw_datetime's sec is a double. Example:
        // '2024-02-06 13:01:01' gives year 2024, month 2, day 6, hour 13, min 1, sec 1.0. The
        // fixture sets rq on every row.
        std::sscanf(reinterpret_cast<const char *>(sqlite3_column_text(st, col[0])), "%4d-%2d-%2d %2d:%2d:%lf",
            &dt.year, &dt.month, &dt.day, &dt.hour, &dt.min, &sec);
        dt.sec = sec;
        worksheet_write_datetime(sheet, row, 0, &dt, when);
        // Output columns 1, 2, 3 and 6 are text. A NULL cell is left unwritten, so it stays blank
        // rather than holding an empty string.
        for (lxw_col_t c : { 1, 2, 3, 6 })
            if (sqlite3_column_type(st, col[c]) != SQLITE_NULL)
                worksheet_write_string(
                    sheet, row, c, reinterpret_cast<const char *>(sqlite3_column_text(st, col[c])), nullptr);
        if (sqlite3_column_type(st, col[4]) != SQLITE_NULL)
            worksheet_write_number(sheet, row, 4, double(sqlite3_column_int64(st, col[4])), nullptr);
        // xfje is stored in ten-thousandths and shown with the 0.00 format. Example: i=3 stores
        // 300, which is written as 0.03.
        if (sqlite3_column_type(st, col[5]) != SQLITE_NULL)
            worksheet_write_number(sheet, row, 5, double(sqlite3_column_int64(st, col[5])) / 10000, money);
        ++row;
    }
    // Only the footer label is written, with no count, so the XLSX pair is compared by time,
    // memory and size only.
    worksheet_write_string(sheet, row, 0, "消费次数：", nullptr);
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Row 0 holds the headings, so after N data rows row is N+1. A failed close or a wrong count
    // exits with 4.
    if (workbook_close(book) != LXW_NO_ERROR || row != kRecords + 1)
        std::exit(4);
}

// The same CSV bytes from the raw API: each cell as stored, the amount in two places, the
// guard and quotes where a cell needs them.
void floorCsv(const QByteArray &database, const QByteArray &out)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = openQuery(database, db);
    std::FILE *f = std::fopen(out.constData(), "wb");
    std::string buffer = "\xEF\xBB\xBF日期,会员卡号,姓名,手机,可用次数,消费金额,冲销\r\n";
    const int col[] = { 1, 2, 4, 5, 10, 8, 11 };
    // Writes one cell. A cell holding a comma, quote, CR or LF is wrapped in quotes, with each
    // inner quote doubled. A cell starting with = + - @ tab or CR gets a leading apostrophe,
    // placed inside the quotes. Example: =1,2 becomes "'=1,2". A NULL cell writes nothing.
    const auto text = [&](int c) {
        if (sqlite3_column_type(st, c) == SQLITE_NULL)
            return;
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        const int n = sqlite3_column_bytes(st, c);
        const bool quote = std::memchr(p, ',', n) || std::memchr(p, '"', n) || std::memchr(p, '\n', n)
            || std::memchr(p, '\r', n);
        if (quote)
            buffer += '"';
        if (n > 0 && std::strchr("=+-@\t\r", p[0]))
            buffer += '\'';
        for (int k = 0; k < n; ++k) {
            if (quote && p[k] == '"')
                buffer += '"';
            buffer += p[k];
        }
        if (quote)
            buffer += '"';
    };
    long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 4; ++c) {
            text(col[c]);
            buffer += ',';
        }
        if (sqlite3_column_type(st, col[4]) != SQLITE_NULL)
            buffer += std::to_string(sqlite3_column_int64(st, col[4]));
        buffer += ',';
        if (sqlite3_column_type(st, col[5]) != SQLITE_NULL) {
            const long long v = sqlite3_column_int64(st, col[5]);
            // Rounds ten-thousandths to cents, half away from zero. The offset takes the sign of v
            // because integer division truncates toward zero. Examples: 300 gives 3, printed as
            // 0.03; -12350 gives -124, printed as -1.24.
            const long long cents = (v >= 0 ? v + 50 : v - 50) / 100;
            char money[32];
            std::snprintf(money, sizeof money, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                std::llabs(cents) % 100);
            buffer += money;
        }
        buffer += ',';
        text(col[6]);
        buffer += "\r\n";
        // Flushing at 64 KiB keeps memory flat whatever the row count. The remainder goes out with
        // the footer.
        if (buffer.size() >= (1 << 16)) {
            std::fwrite(buffer.data(), 1, buffer.size(), f);
            buffer.clear();
        }
        ++rows;
    }
    // Unlike the XLSX floor, the CSV footer carries the count, as the program's footer does.
    buffer += "消费次数：," + std::to_string(rows) + "\r\n";
    std::fwrite(buffer.data(), 1, buffer.size(), f);
    sqlite3_finalize(st);
    sqlite3_close(db);
    // fclose is checked because buffered write errors can first appear at close.
    if (std::fclose(f) != 0 || rows != kRecords)
        std::exit(4);
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The database, outputs and temporary files all live in this directory, which is removed when
    // main returns.
    QTemporaryDir dir;
    const QString database = QDir(dir.path()).filePath(QStringLiteral("Database/data.mdb"));
    Schema::createFile(database);
    buildFixture(database.toUtf8());
    // What a child holds before any export: the process with Qt and the database open.
    const Run idle = inChild([&] { dm().open(database); });
    // XLSX runs first, then CSV. Within each format, program and floor alternate run by run, so a
    // slow spell of the machine falls on both sides.
    for (const char *kind : { "xlsx", "csv" }) {
        const bool csv = qstrcmp(kind, "csv") == 0;
        const QString programFile = QDir(dir.path()).filePath(QStringLiteral("program.") + QLatin1String(kind));
        const QString floorFile = QDir(dir.path()).filePath(QStringLiteral("floor.") + QLatin1String(kind));
        raw::Sides sides;
        for (int i = 0; i < kRuns; ++i) {
            const Run p = inChild([&] {
                program(database, programFile, csv ? Export::Format::Csv : Export::Format::Xlsx);
            });
            const Run f = inChild([&] {
                if (csv)
                    floorCsv(database.toUtf8(), floorFile.toUtf8());
                else
                    floor(database.toUtf8(), floorFile.toUtf8());
            });
            sides.add(p, f);
        }
        const auto &[pt, ft] = sides.seconds;
        const auto &[pc, fc] = sides.cpu;
        const auto [pm, fm] = sides.peakKb;
        out << "export of " << kRecords << " consumption records to " << QString::fromLatin1(kind).toUpper()
            << ", median of " << kRuns << " runs each:\n";
        out << "  program (count + Export::write): " << QString::number(median(pt), 'f', 2) << " s, CPU "
            << QString::number(median(pc), 'f', 2) << " s, peak memory " << pm / 1024 << " MB\n";
        out << (csv ? "  floor (raw SQLite, the same bytes written): " : "  floor (raw SQLite + libxlsxwriter): ")
            << QString::number(median(ft), 'f', 2) << " s, CPU " << QString::number(median(fc), 'f', 2)
            << " s, peak memory " << fm / 1024 << " MB\n";
        // A ratio above 1 means the program took longer than the floor. The ratio is of medians,
        // not a median of per-run ratios.
        out << "  ratio program/floor: time " << QString::number(median(pt) / median(ft), 'f', 2) << ", CPU "
            << QString::number(median(pc) / median(fc), 'f', 2) << "\n";
        out << "  file sizes: program " << QFileInfo(programFile).size() / 1024 << " KB, floor "
            << QFileInfo(floorFile).size() / 1024 << " KB\n";
        // Only the CSV files are compared, because floorCsv is built to emit the program's exact
        // bytes.
        if (csv) {
            QFile a(programFile), b(floorFile);
            a.open(QIODevice::ReadOnly);
            b.open(QIODevice::ReadOnly);
            out << "  the two files are " << (a.readAll() == b.readAll() ? "the same bytes" : "NOT the same bytes")
                << "\n";
        }
        out.flush();
    }
    out << "  idle child (Qt + database open): peak memory " << idle.peakKb / 1024 << " MB\n";
    return 0;
}
