/*
 * Tests Export::write for CSV and XLSX on hyxfjl rows that init fills with texts a spreadsheet
 * could misread. job() builds a Job from a target path, with its format chosen by
 * Export::formatOf, kSql matching every card, kColumns, a five-cell footer and no progress
 * callback. CSV output is read back byte for byte or through parseCsv; XLSX output is read through
 * a python3 openpyxl script. The last tests check that a cancelled, failing or killed export
 * leaves no partial file. They also check that Backup::removeLeftovers clears the file a killed
 * export left, and uses fork and waitpid to do so.
 */
#include "core/backup.h"
#include "core/export.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// RFC 4180 rows, as a spreadsheet reads them back.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    // A small state machine. Inside quotes, a doubled quote is one quote character; outside
    // quotes, a comma ends a field. Only CRLF ends a row, so a row is collected only when it ends
    // with CRLF.
    QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, "" stands for one quote and the second character is skipped.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// Every cell of the first sheet through openpyxl: value, type and number format.
QJsonArray readXlsx(const QString &path)
{
    // Prints one JSON object per row, holding the sheet title, each cell's value, data type and
    // number format, and column A's width. Datetimes become ISO text with a space separator.
    const char *script = R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    widths = {k: v.width for k, v in ws.column_dimensions.items()}
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            if isinstance(v, datetime.datetime):
                v = v.isoformat(sep=' ')
            cells.append({'v': v, 't': c.data_type, 'f': c.number_format})
        out.append({'sheet': ws.title, 'cells': cells, 'widthA': widths.get('A')})
print(json.dumps(out, ensure_ascii=False))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromUtf8(script), path });
    p.waitForFinished(60000);
    // On failure stderr is shown, and the empty or invalid stdout then parses to an empty array.
    if (p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Field, title, width and display mode; the XLSX test expects a width of 180 to become about
// 180/7.
const QList<Export::Column> kColumns = {
    { QStringLiteral("rq"), QStringLiteral("日期"), 180, GridDisplay::DateTime },
    { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 140, GridDisplay::Text },
    { QStringLiteral("xm"), QStringLiteral("姓名"), 120, GridDisplay::Text },
    { QStringLiteral("kycs"), QStringLiteral("可用次数"), 100, GridDisplay::Integer },
    { QStringLiteral("xfje"), QStringLiteral("消费金额"), 100, GridDisplay::Money00 },
};
// Callers pass a LIKE pattern for :hykh; job() uses "%", which matches every row.
const QString kSql = QStringLiteral("select * from hyxfjl where hykh like :hykh order by id");

} // namespace

class ExportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    std::unique_ptr<QTemporaryDir> out_;

    QString target(const char *name) const { return QDir(out_->path()).filePath(QString::fromLatin1(name)); }
    Export::Job job(const QString &path) const
    {
        // One footer cell per column; the trailing {} leaves the progress callback empty.
        return { path, Export::formatOf(path), kSql, { { "hykh", QStringLiteral("%") } }, kColumns,
            { QStringLiteral("消费次数："), QStringLiteral("4"), QString(), QString(), QStringLiteral("-7.25") }, {} };
    }
    // Hidden files are listed too, so a leftover temporary file would show up.
    QStringList leftovers() const { return QDir(out_->path()).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        out_ = std::make_unique<QTemporaryDir>();
        // Texts a spreadsheet must keep as they are: separators, quotes, a line break, Chinese, a formula.
        const QList<std::tuple<const char *, const char *, const char *, QVariant, qint64>> rows = {
            { "2024-03-15 08:05:09", "8001", "张三", 9, 0 },
            { "2024-03-15 12:00:00", "8002", "李,\"四\"", QVariant(), 123456 },
            { "2024-12-31 23:59:59", "8003", "王\n五", 3, -200000 },
            { "2025-01-01 00:00:00", "8004", "=1+2", 0, 55 },
        };
        for (const auto &[rq, hykh, xm, kycs, xfje] : rows)
            dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,xm,kycs,xfje) values(:rq,:hykh,:xm,:kycs,:xfje)"),
                { { "rq", QString::fromLatin1(rq) }, { "hykh", QString::fromLatin1(hykh) },
                    { "xm", QString::fromUtf8(xm) }, { "kycs", kycs }, { "xfje", xfje } });
    }
    void cleanup()
    {
        out_.reset();
        db_.reset();
    }

    void csvRoundTrip()
    {
        // The count returned is the four data rows; the header and footer are not counted.
        QCOMPARE(Export::write(job(target("records.csv"))), 4);
        QFile f(target("records.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with a UTF-8 byte order mark, which is skipped before parsing.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = parseCsv(bytes.mid(3));
        const QList<QStringList> expected = {
            { "日期", "会员卡号", "姓名", "可用次数", "消费金额" },
            { "2024-03-15 08:05:09", "8001", "张三", "9", "0.00" },
            { "2024-03-15 12:00:00", "8002", "李,\"四\"", "", "12.35" },
            { "2024-12-31 23:59:59", "8003", "王\n五", "3", "-20.00" },
            { "2025-01-01 00:00:00", "8004", "'=1+2", "0", "0.01" },
            { "消费次数：", "4", "", "", "-7.25" },
        };
        QCOMPARE(rows, expected);
        // Only the target is left in the folder, with no temporary file beside it.
        QCOMPARE(leftovers(), QStringList { "records.csv" });
    }

    // Each cell as the grid shows it, whatever the engine hands over: text as it is, guarded
    // against formulas and quoted where it must be; numbers, amounts and dates formatted.
    void csvCellsAreWrittenAsTheGridShowsThem_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("display");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QByteArray>("expected");
        const int text = int(GridDisplay::Text);
        // Text starting with '-', '@' or a tab is prefixed with an apostrophe, and it is quoted
        // when it holds a comma or a quote.
        QTest::newRow("text, formula guarded") << "xm" << text << QVariant("-5") << QByteArray("'-5");
        QTest::newRow("text, guarded and quoted") << "xm" << text << QVariant("@a,b") << QByteArray("\"'@a,b\"");
        QTest::newRow("text with a quote") << "xm" << text << QVariant("a\"b") << QByteArray("\"a\"\"b\"");
        QTest::newRow("text with a tab first") << "xm" << text << QVariant("\tx") << QByteArray("'\tx");
        QTest::newRow("Chinese") << "xm" << text << QVariant("张三") << QByteArray("张三");
        QTest::newRow("nothing") << "xm" << text << QVariant(QMetaType(QMetaType::QString)) << QByteArray();
        // A number in a Text column is guarded like any text.
        QTest::newRow("number shown as text") << "kycs" << text << QVariant(-3) << QByteArray("'-3");
        QTest::newRow("number") << "kycs" << int(GridDisplay::Integer) << QVariant(42) << QByteArray("42");
        QTest::newRow("amount") << "xfje" << int(GridDisplay::Money00) << QVariant(qint64(123456))
                                << QByteArray("12.35");
        // −12.5 rounds half away from zero to −13.
        QTest::newRow("amount, whole, half away from zero")
            << "xfje" << int(GridDisplay::Money0) << QVariant(qint64(-125000)) << QByteArray("-13");
        QTest::newRow("day of a date-time") << "rq" << int(GridDisplay::Date) << QVariant("2024-03-15 08:05:09")
                                            << QByteArray("2024-03-15");
        QTest::newRow("minutes of a date-time") << "rq" << int(GridDisplay::DateTimeMinutes)
                                                << QVariant("2024-03-15 08:05:09") << QByteArray("2024-03-15 08:05");
        // The Date display keeps the first ten characters even when they are not digits.
        QTest::newRow("day of a Chinese text")
            << "xm" << int(GridDisplay::Date) << QVariant("二〇二四年三月十五日早上好") << QByteArray("二〇二四年三月十五日");
        QTest::newRow("amount in a text") << "xm" << int(GridDisplay::Money00) << QVariant("12.5") << QByteArray("0.00");
    }
    void csvCellsAreWrittenAsTheGridShowsThem()
    {
        QFETCH(QString, field);
        QFETCH(int, display);
        QFETCH(QVariant, stored);
        QFETCH(QByteArray, expected);
        Params row { { "rq", QStringLiteral("2024-03-15 08:05:09") }, { "xm", QStringLiteral("甲") }, { "kycs", 1 },
            { "xfje", qint64(0) } };
        // Only the field under test takes the row's stored value; the others keep valid defaults.
        row[field] = stored;
        dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,xm,kycs,xfje) values(:rq,'T1',:xm,:kycs,:xfje)"), row);
        Export::Job j = job(target("cell.csv"));
        j.params = { { "hykh", QStringLiteral("T1") } };
        // A single column with the display under test and no footer, so the file is the header
        // plus one row.
        j.columns = { { field, QStringLiteral("列"), 100, GridDisplay(display) } };
        j.footer.clear();
        QCOMPARE(Export::write(j), 1);
        QFile f(target("cell.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF列\r\n") + expected + "\r\n");
    }

    // The export lists what the grid lists: its pattern ignores the case of ASCII letters on
    // both engines, as the grid's does.
    void patternMatchesAsTheGridDoes()
    {
        // Only Ka1 and kB2 start with a k in either case; no row from init does.
        for (const char *card : { "Ka1", "kB2", "xk3" })
            dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,xm) values('2025-02-01 00:00:00',:hykh,'甲')"),
                { { "hykh", QString::fromLatin1(card) } });
        Export::Job j = job(target("k.csv"));
        j.params = { { "hykh", QStringLiteral("k%") } };
        QCOMPARE(rowCount(QStringLiteral("hyxfjl"), QStringLiteral("hykh like 'k%'")), 2);
        QCOMPARE(Export::write(j), 2);
    }

    void xlsxRoundTrip()
    {
        QCOMPARE(Export::write(job(target("records.xlsx"))), 4);
        // Six rows: the header, four data rows and the footer.
        const QJsonArray rows = readXlsx(target("records.xlsx"));
        QCOMPARE(rows.size(), 6);
        const auto cell = [&](int r, int c) { return rows[r].toObject()["cells"].toArray()[c].toObject(); };
        QStringList titles;
        for (int c = 0; c < 5; ++c)
            titles << cell(0, c)["v"].toString();
        QCOMPARE(titles, (QStringList { "日期", "会员卡号", "姓名", "可用次数", "消费金额" }));
        // Dates as dates, counts and money as numbers, texts as texts (never a formula).
        QCOMPARE(cell(1, 0)["v"].toString(), QStringLiteral("2024-03-15 08:05:09"));
        QCOMPARE(cell(1, 0)["f"].toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        QCOMPARE(cell(1, 3)["v"].toDouble(), 9.0);
        // XLSX keeps the full stored 12.3456 under a 0.00 format, while CSV writes the rounded
        // 12.35.
        QCOMPARE(cell(2, 4)["v"].toDouble(), 12.3456);
        QCOMPARE(cell(2, 4)["f"].toString(), QStringLiteral("0.00"));
        QCOMPARE(cell(3, 4)["v"].toDouble(), -20.0);
        QCOMPARE(cell(2, 2)["v"].toString(), QStringLiteral("李,\"四\""));
        QCOMPARE(cell(3, 2)["v"].toString(), QStringLiteral("王\n五"));
        QCOMPARE(cell(4, 2)["v"].toString(), QStringLiteral("=1+2"));
        // Type "s" means a string cell, so "=1+2" is not a formula.
        QCOMPARE(cell(4, 2)["t"].toString(), QStringLiteral("s"));
        QVERIFY(cell(2, 3)["v"].isNull());
        // The footer row last, its sum a number.
        QCOMPARE(cell(5, 0)["v"].toString(), QStringLiteral("消费次数："));
        QCOMPARE(cell(5, 4)["v"].toDouble(), -7.25);
        QVERIFY(qAbs(rows[0].toObject()["widthA"].toDouble() - 180 / 7.0) < 1);
        QCOMPARE(leftovers(), QStringList { "records.xlsx" });
    }

    void cancelledOrFailedLeavesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "records.csv";
        QTest::newRow("xlsx") << "records.xlsx";
    }
    void cancelledOrFailedLeavesNothing()
    {
        QFETCH(QString, name);
        // 2100 more rows, so the export passes the 2000 rows where the callback stops it.
        dm().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<2100) "
                                 "insert into hyxfjl(rq,hykh,xm,kycs) select '2024-03-16 00:00:00','9','x',1 from n"));
        // A file of the same name stays as it was when the export does not finish.
        const QString path = QDir(out_->path()).filePath(name);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        int calls = 0;
        Export::Job cancelled = job(path);
        // Called after each thousand rows; the call at 2000 returns false, which makes two calls
        // and a return of −1.
        cancelled.progress = [&](qint64 done) {
            ++calls;
            return done < 2000;
        };
        QCOMPARE(Export::write(cancelled), -1);
        QCOMPARE(calls, 2);
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QCOMPARE(leftovers(), QStringList { name });

        Export::Job broken = job(path);
        broken.sql = QStringLiteral("select * from no_such_table");
        // Bad SQL is refused with some message, and the earlier file is untouched.
        QVERIFY(!refusalOf([&] { Export::write(broken); }).isEmpty());
        QCOMPARE(leftovers(), QStringList { name });
        Export::Job nowhere = job(QDir(out_->path()).filePath(QStringLiteral("missing/") + name));
        // A folder that does not exist is refused with the message followed by the path.
        QCOMPARE(refusalOf([&] { Export::write(nowhere); }), QStringLiteral("无法写入文件：") + nowhere.path);
    }

    // An export killed half-way leaves its unfinished file, with member names in it; the next
    // start removes it, and nothing else.
    void killedExportIsRemovedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "records.csv";
        QTest::newRow("xlsx") << "records.xlsx";
    }
    void killedExportIsRemovedAtTheNextStart()
    {
        QFETCH(QString, name);
        dm().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<2100) "
                                 "insert into hyxfjl(rq,hykh,xm,kycs) select '2024-03-16 00:00:00','9','x',1 from n"));
        const QString path = QDir(out_->path()).filePath(name);
        // Snapshot of the database folder, so the check after the cleanup can show nothing else
        // there was removed.
        const QString databaseFolder = QFileInfo(db_->file()).absolutePath();
        const QStringList shopFiles = QDir(databaseFolder).entryList(QDir::Files | QDir::Hidden);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Dies the hard way after the first thousand rows: no destructor runs.
            Export::Job j = job(path);
            // _exit ends the child at the first progress call, skipping destructors and the catch,
            // so the unfinished file stays behind.
            j.progress = [](qint64) -> bool { ::_exit(9); };
            try {
                Export::write(j);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 9);
        // Exactly one leftover whose name contains ".carwash-".
        QCOMPARE(leftovers().filter(QStringLiteral(".carwash-")).size(), 1);

        // What the start does first.
        Backup::removeLeftovers(databaseFolder);
        // After the cleanup, the export folder is empty, the database folder lists the same files
        // as before, and its .unfinished folder holds no files.
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(QDir(databaseFolder).entryList(QDir::Files | QDir::Hidden), shopFiles);
        QCOMPARE(
            QDir(databaseFolder + QStringLiteral("/.unfinished")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

CARWASH_TEST(ExportTest)
#include "test_export.moc"
