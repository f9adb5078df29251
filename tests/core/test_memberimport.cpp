/*
 * Tests MemberImport along its three steps. open turns a file into a Layout, with its text
 * encoding and one Field per column judged from the titles. preview checks a Layout into a Preview
 * of problems and totals. run writes the result, either refusing the whole file or leaving out
 * problem rows. Files are built in the TempDb directory: CSV as raw bytes (with or without a
 * byte-order mark, or converted to GBK by iconv), XLSX through libxlsxwriter, and XLS through a
 * Python script using xlwt. init fixes the clock and the operator name, so default issue dates,
 * recharge records and the czrz trail have known values. written() shows whether a refused or
 * cancelled run added any rows.
 */
#include "core/memberimport.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

#include <xlsxwriter.h>

using namespace MemberImport;

namespace {

// Clock returns this time in every test. A card imported with no issue date gets it, and each
// import recharge record carries it.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0, 0));

// A failing QVERIFY or QCOMPARE here returns only from this helper, not from the test. That is why
// readsEveryFormat checks QTest::currentTestFailed after building its file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The three members every format holds, as a Chinese shop's old program lists them.
const QStringList kTitles
    = { "卡号", "姓名", "手机", "车型", "车牌号码", "剩余次数", "余额", "积分", "卡类型", "办卡日期", "状态", "密码" };
// The first row fills every field, including a password. The second has zeros, a blank card type,
// a slash date with no time, a lost-card status and no password. The third leaves most fields
// blank, so they take the defaults seen in the expected card text.
const QList<QStringList> kRows = {
    { "A001", "张三", "13800000001", "轿车", "京A12345", "10", "100.5", "20", "金卡", "2024-03-05 09:30:00", "正常",
        "1234" },
    { "A002", "李四", "13800000002", "越野车", "沪B2", "0", "0", "0", "", "2023/12/1", "挂失", "" },
    { "A003", "王五", "", "轿车", "", "3", "", "", "", "", "", "" },
};

// Cells are joined with commas and CRLF with no quoting, so values passed here must hold no comma,
// quote or line end. Quoted fields are tested by writing bytes directly.
QByteArray csvOf(const QStringList &titles, const QList<QStringList> &rows)
{
    QByteArray out = titles.join(u',').toUtf8() + "\r\n";
    for (const QStringList &r : rows)
        out += r.join(u',').toUtf8() + "\r\n";
    return out;
}

// Closing the write channel after the input lets a program that reads to end of input, such as
// iconv, finish. The call waits up to 60 s and counts as success only on a normal exit with code
// 0.
bool run(const QString &program, const QStringList &args, const QByteArray &input = {}, QByteArray *output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return false;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Numbers as numbers and the first date as a date cell, as a spreadsheet program saves them.
void writeXlsx(const QString &path)
{
    // Columns 5 to 7 (visits, balance, points) go in as numeric cells, the first row's issue date
    // as a formatted date-time cell, and everything else as strings. Empty values are skipped, so
    // those cells are absent rather than empty strings.
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
    for (int c = 0; c < kTitles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kTitles[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < kRows.size(); ++r)
        for (int c = 0; c < kRows[r].size(); ++c) {
            const QString v = kRows[r][c];
            const lxw_row_t row = lxw_row_t(r + 1);
            if (v.isEmpty())
                continue;
            if (kTitles[c] == QStringLiteral("办卡日期") && r == 0) {
                lxw_datetime dt { 2024, 3, 5, 9, 30, 0 };
                worksheet_write_datetime(sheet, row, lxw_col_t(c), &dt, date);
            } else if (c >= 5 && c <= 7) {
                worksheet_write_number(sheet, row, lxw_col_t(c), v.toDouble(), nullptr);
            } else {
                worksheet_write_string(sheet, row, lxw_col_t(c), v.toUtf8().constData(), nullptr);
            }
        }
    // The file is written only when the workbook is closed, so its result shows whether the XLSX
    // exists on disk.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

void writeXls(const QString &path)
{
    // This builds a Python program that mirrors writeXlsx: titles as a list of double-quoted
    // literals, numbers bare, and the first row's issue date as a datetime with a number format.
    // String values are wrapped in single quotes, so they must hold no single quote or backslash.
    QString script = QStringLiteral("import sys, xlwt, datetime\n"
                                    "book = xlwt.Workbook(encoding='utf-8')\n"
                                    "sheet = book.add_sheet('会员')\n"
                                    "style = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')\n");
    script += QStringLiteral("titles = %1\n").arg(u'[' + (u'"' + kTitles.join(QStringLiteral("\",\"")) + u'"') + u']');
    script += QStringLiteral("for c, t in enumerate(titles): sheet.write(0, c, t)\n");
    for (int r = 0; r < kRows.size(); ++r)
        for (int c = 0; c < kRows[r].size(); ++c) {
            const QString v = kRows[r][c];
            if (v.isEmpty())
                continue;
            // Column 9 is the issue-date column in kTitles.
            if (c == 9 && r == 0)
                script += QStringLiteral("sheet.write(%1, %2, datetime.datetime(2024,3,5,9,30,0), style)\n")
                              .arg(r + 1)
                              .arg(c);
            else if (c >= 5 && c <= 7)
                script += QStringLiteral("sheet.write(%1, %2, %3)\n").arg(r + 1).arg(c).arg(v);
            else
                script += QStringLiteral("sheet.write(%1, %2, '%3')\n").arg(r + 1).arg(c).arg(v);
        }
    script += QStringLiteral("book.save(sys.argv[1])\n");
    // Debian's python3-xlwt serves the system interpreter.
    QVERIFY2(run(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, path }),
        "python3-xlwt could not write the file");
}

// This gives one line per card in card-number order, with eleven fields joined by |. The password
// is left out. The balance and points go through Money::fromDbOrZero, so a NULL shows as 0.
QString cardsAsText()
{
    QStringList out;
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from hyda order by hykh")))
        out << QStringList { r["hykh"].toString(), r["xm"].toString(), r["sj"].toString(), r["cx"].toString(),
            r["cphm"].toString(), r["sycs"].toString(), Money::fromDbOrZero(r["ye"]).toPlainString(),
            Money::fromDbOrZero(r["jf"]).toPlainString(), r["klx"].toString(), r["bkrq"].toString(),
            r["zt"].toString() }
                   .join(u'|');
    return out.join(u'\n');
}

// These are the four tables an import writes to. An unchanged total after a refused or cancelled
// run shows nothing was written.
int written() { return rowCount("hyda") + rowCount("hyczjl") + rowCount("czrz") + rowCount("cxda"); }

} // namespace

class MemberImportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

    QString path(const QString &name) const { return QDir(db_->dir()).filePath(name); }

    // open, then preview, then run. An empty Outcome comes back when preview gives no Preview.
    Outcome importAll(const QString &file, Mode mode = Mode::LeaveOutProblems)
    {
        const Layout layout = MemberImport::open(file);
        const std::optional<Preview> checked = preview(layout);
        if (!checked)
            return {};
        return MemberImport::run(layout, *checked, mode);
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        Clock::set([] { return kNow; });
        dm().setOperatorName(QStringLiteral("管理员"));
    }
    void cleanup()
    {
        // Clearing the clock function after each test keeps the fixed time from reaching other
        // test classes.
        Clock::set({});
        db_.reset();
    }

    void readsEveryFormat_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("encoding");
        // Each row gives the encoding open must detect. The two workbook formats report UTF-8.
        QTest::newRow("UTF-8 CSV with a byte-order mark") << "bom" << int(TextEncoding::Utf8);
        QTest::newRow("UTF-8 CSV") << "utf8" << int(TextEncoding::Utf8);
        QTest::newRow("GBK CSV") << "gbk" << int(TextEncoding::Gb18030);
        QTest::newRow("XLSX") << "xlsx" << int(TextEncoding::Utf8);
        QTest::newRow("XLS") << "xls" << int(TextEncoding::Utf8);
    }
    void readsEveryFormat()
    {
        QFETCH(QString, kind);
        QFETCH(int, encoding);
        const QByteArray csv = csvOf(kTitles, kRows);
        QString file = path(QStringLiteral("members.csv"));
        if (kind == QLatin1String("bom")) {
            writeFile(file, "\xEF\xBB\xBF" + csv);
        } else if (kind == QLatin1String("utf8")) {
            writeFile(file, csv);
        } else if (kind == QLatin1String("gbk")) {
            QByteArray gbk;
            // The titles and names are not ASCII, so the GBK bytes must differ from the UTF-8
            // ones; otherwise the row would only test UTF-8 again.
            QVERIFY(run(QStringLiteral("iconv"), { "-f", "UTF-8", "-t", "GBK" }, csv, &gbk));
            QVERIFY(gbk != csv);
            writeFile(file, gbk);
        } else if (kind == QLatin1String("xlsx")) {
            file = path(QStringLiteral("members.xlsx"));
            writeXlsx(file);
        } else {
            file = path(QStringLiteral("members.xls"));
            writeXls(file);
        }
        // A failure inside one of the file-writing helpers only returned from that helper, so the
        // test stops here.
        if (QTest::currentTestFailed())
            return;
        const Layout layout = MemberImport::open(file);
        // Every title in kTitles must map to its field in column order, including the alternative
        // titles such as the one for remaining visits.
        QCOMPARE(int(layout.encoding), encoding);
        QCOMPARE(layout.fields,
            (QList<Field> { Field::CardNo, Field::Name, Field::Mobile, Field::CarModel, Field::Plate, Field::Visits,
                Field::Balance, Field::Points, Field::CardType, Field::IssuedOn, Field::Status, Field::Password }));
        const std::optional<Preview> checked = preview(layout);
        QVERIFY(checked);
        QCOMPARE(checked->problems.size(), 0);
        QCOMPARE(checked->cards, 3);
        // The total visits are 10 + 0 + 3 = 13, and the money is 100.5 + 0 + blank = 100.5.
        QCOMPARE(checked->visits, 13);
        QCOMPARE(checked->money.toPlainString(), QStringLiteral("100.5"));

        const Outcome out = MemberImport::run(layout, *checked, Mode::RefuseFile);
        QCOMPARE(out.cards, 3);
        // The second card's slash date gains zero padding and a midnight time. The third card's
        // blank issue date becomes kNow, its blank status becomes the default, and its blank money
        // becomes 0.
        QCOMPARE(cardsAsText(),
            QStringLiteral("A001|张三|13800000001|轿车|京A12345|10|100.5|20|金卡|2024-03-05 09:30:00|正常\n"
                           "A002|李四|13800000002|越野车|沪B2|0|0|0||2023-12-01 00:00:00|挂失\n"
                           "A003|王五||轿车||3|0|0||2026-03-02 10:00:00|正常"));
        // The password is stored as a hash that verifies against the typed value, while an empty
        // password stays empty.
        const QString hash = rowOf(QStringLiteral("select xfmm from hyda where hykh='A001'"))["xfmm"].toString();
        QVERIFY(hash != QStringLiteral("1234"));
        QVERIFY(Password::verify(hash, QStringLiteral("1234")));
        QCOMPARE(rowOf(QStringLiteral("select xfmm from hyda where hykh='A002'"))["xfmm"].toString(), QString());
    }

    void problemsAreListedAndRefuseTheFile_data()
    {
        QTest::addColumn<QString>("row"); // the third card, on line 4
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<int>("goodCards");
        // A duplicate within the file lists both rows, each naming the other's line. Only G2 is
        // left without a problem, so goodCards is 1.
        QTest::newRow("card number twice in the file")
            << "G1,赵六,1,5,正常," << QStringList { "2:卡号在文件中重复（第4行）", "4:卡号在文件中重复（第2行）" } << 1;
        // S1 is the card seeded before the import, so this row collides with the shop's records
        // rather than with the file.
        QTest::newRow("card number in the shop") << "S1,赵六,1,5,正常," << QStringList { "4:卡号已在会员档案中" } << 2;
        QTest::newRow("amount that does not read")
            << "B1,赵六,1,12元,正常," << QStringList { "4:余额不是有效的数字：12元" } << 2;
        QTest::newRow("count that does not read")
            << "B1,赵六,五,5,正常," << QStringList { "4:可用次数不是有效的数字：五" } << 2;
        QTest::newRow("date that does not read")
            << "B1,赵六,1,5,正常,明天" << QStringList { "4:办卡日期不是有效的日期：明天" } << 2;
        // The name is 21 characters, one past the 20 allowed.
        QTest::newRow("text over its column")
            << "B1,赵六赵六赵六赵六赵六赵六赵六赵六赵六赵六赵,1,5,正常," << QStringList { "4:姓名超过20个字符" } << 2;
        QTest::newRow("unknown status") << "B1,赵六,1,5,停用," << QStringList { "4:未知的状态：停用" } << 2;
        QTest::newRow("negative count") << "B1,赵六,-3,5,正常," << QStringList { "4:可用次数不能为负数" } << 2;
        QTest::newRow("no card number") << ",赵六,1,5,正常," << QStringList { "4:卡号为空" } << 2;
    }
    void problemsAreListedAndRefuseTheFile()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, problems);
        QFETCH(int, goodCards);
        seedCard({ .hykh = "S1", .xm = "老会员", .zt = "正常", .sycs = 1, .ye = 0, .jf = 0 });
        const QString file = path(QStringLiteral("members.csv"));
        writeFile(file,
            csvOf({ "会员卡号", "姓名", "可用次数", "余额", "状态", "办卡日期" },
                { { "G1", "甲", "2", "10", "正常", "2024-01-02" }, { "G2", "乙", "3", "20.25", "挂失", "" },
                    row.split(u',') }));
        const Layout layout = MemberImport::open(file);
        const std::optional<Preview> checked = preview(layout);
        QVERIFY(checked);
        QStringList listed;
        for (const Problem &p : checked->problems)
            listed << QString::number(p.line) + u':' + p.text;
        QCOMPARE(listed, problems);
        // rows counts every data row, while cards counts only the rows without a problem.
        QCOMPARE(checked->rows, 3);
        QCOMPARE(checked->cards, goodCards);

        const int before = written();
        // RefuseFile throws with the number of problems in its text, and written() shows nothing
        // was stored.
        QCOMPARE(refusalOf([&] { MemberImport::run(layout, *checked, Mode::RefuseFile); }),
            QStringLiteral("文件中有%1处问题，整个文件未导入。").arg(problems.size()));
        QCOMPARE(written(), before);

        // The same Preview is then written in LeaveOutProblems mode. The good cards are stored and
        // the rest counted in leftOut. G2 is always stored, B1 never, and the seeded S1 stays a
        // single row.
        const Outcome out = MemberImport::run(layout, *checked, Mode::LeaveOutProblems);
        QCOMPARE(out.cards, goodCards);
        QCOMPARE(out.leftOut, 3 - goodCards);
        QCOMPARE(rowCount("hyda"), goodCards + 1);
        QCOMPARE(rowCount("hyda", QStringLiteral("hykh='G2'")), 1);
        QCOMPARE(rowCount("hyda", QStringLiteral("hykh='B1'")), 0);
        QCOMPARE(rowCount("hyda", QStringLiteral("hykh='S1'")), 1);
    }

    // What the shop changed between the preview and the writing is found again while writing.
    void aCardIssuedAfterThePreviewRefusesTheFile()
    {
        const QString file = path(QStringLiteral("members.csv"));
        writeFile(file, csvOf({ "会员卡号", "可用次数" }, { { "G1", "2" }, { "G2", "3" } }));
        const Layout layout = MemberImport::open(file);
        const std::optional<Preview> checked = preview(layout);
        QVERIFY(checked && !checked->hasProblems());
        seedCard({ .hykh = "G2", .zt = "正常", .sycs = 0, .ye = 0, .jf = 0 });
        const int before = written();
        QCOMPARE(refusalOf([&] { MemberImport::run(layout, *checked, Mode::RefuseFile); }),
            QStringLiteral("第3行：卡号已在会员档案中，整个文件未导入。"));
        QCOMPARE(written(), before);
    }

    void openingValuesAreRecordedAndTrailed()
    {
        // The first car model already exists; the second is only named in the file.
        dm().exec(QStringLiteral("insert into cxda(cx)values('轿车')"));
        const QString file = path(QStringLiteral("开业会员.csv"));
        writeFile(file,
            csvOf({ "会员卡号", "姓名", "车型", "可用次数", "余额", "积分", "卡类型" },
                { { "K1", "甲", "轿车", "5", "300", "12.5", "次卡" }, { "K2", "乙", "商务车", "0", "88.8", "", "" },
                    { "K3", "丙", "商务车", "2", "", "", "" } }));
        const Outcome out = importAll(file);
        QCOMPARE(out.cards, 3);
        // The visits are 5 + 0 + 2 = 7, and the money is 300 + 88.8 + blank = 388.8.
        QCOMPARE(out.visits, 7);
        QCOMPARE(out.money.toPlainString(), QStringLiteral("388.8"));

        const QList<QVariantMap> records = rowsOf(QStringLiteral("select * from hyczjl order by hykh"));
        QCOMPARE(records.size(), 3);
        // Each card gets one recharge record. It is marked as an import, dated kNow, and has an
        // amount and balance equal to the card's balance, a previous balance of 0, and visits
        // equal to the card's visits.
        for (const QVariantMap &r : records) {
            const QVariantMap card = rowOf(QStringLiteral("select * from hyda where hykh=:k"), { { "k", r["hykh"] } });
            QCOMPARE(r["klx"].toString(), QStringLiteral("导入"));
            QCOMPARE(r["rq"].toString(), QStringLiteral("2026-03-02 10:00:00"));
            QCOMPARE(r["czje"].toLongLong(), card["ye"].toLongLong());
            QCOMPARE(r["ye"].toLongLong(), card["ye"].toLongLong());
            QCOMPARE(r["lsye"].toLongLong(), 0);
            QCOMPARE(r["kycs"].toLongLong(), card["sycs"].toLongLong());
            QCOMPARE(r["xm"], card["xm"]);
        }
        // The card keeps the card type given in the file, while its recharge record carries the
        // import type.
        QCOMPARE(
            rowOf(QStringLiteral("select klx from hyda where hykh='K1'"))["klx"].toString(), QStringLiteral("次卡"));

        QStringList trail;
        for (const QVariantMap &r : rowsOf(QStringLiteral("select * from czrz order by id")))
            trail << r["dz"].toString() + u'|' + r["hykh"].toString() + u'|' + r["xgq"].toString() + u'|'
                    + r["xgh"].toString() + u'|' + r["czy"].toString();
        // The trail has one entry per card, with an empty before-value and an after-value listing
        // the opening values (blank points and status shown as 0 and the default). A final summary
        // entry holds the file name and the totals, where the points total 12.5. The operator name
        // comes from init.
        QCOMPARE(trail,
            (QStringList { "导入|K1||可用次数:5；余额:300；积分:12.5；状态:正常|管理员",
                "导入|K2||可用次数:0；余额:88.8；积分:0；状态:正常|管理员",
                "导入|K3||可用次数:2；余额:0；积分:0；状态:正常|管理员",
                "导入会员|||文件:开业会员.csv；卡数:3；次数:7；余额:388.8；积分:12.5|管理员" }));

        QStringList models;
        for (const QVariantMap &r : rowsOf(QStringLiteral("select cx from cxda order by id")))
            models << r["cx"].toString();
        // The model named on two rows is added once, after the one that already existed.
        QCOMPARE(models, (QStringList { "轿车", "商务车" }));
    }

    void issueDatesAsShopsWriteThem_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("stored form") << "2024-03-05 09:30:05"
                                     << "2024-03-05 09:30:05";
        QTest::newRow("slashes, no seconds") << "2024/3/5 9:30"
                                             << "2024-03-05 09:30:00";
        QTest::newRow("points") << "2024.03.05"
                                << "2024-03-05 00:00:00";
        QTest::newRow("Chinese") << "2024年3月5日"
                                 << "2024-03-05 00:00:00";
        QTest::newRow("Chinese with time") << "2024年3月5日 18:00"
                                           << "2024-03-05 18:00:00";
        // A bare number is read as a spreadsheet day serial. Its .75 fraction gives 18:00 on the
        // day the whole part names.
        QTest::newRow("spreadsheet serial") << "45357.75"
                                            << "2024-03-06 18:00:00";
        // The refused rows cover a month or day out of range, a two-digit year, mixed separators,
        // an hour with no minutes, and hour 24.
        QTest::newRow("month 13") << "2024-13-01"
                                  << "";
        QTest::newRow("30 February") << "2024-02-30"
                                     << "";
        QTest::newRow("two-digit year") << "24-3-5"
                                        << "";
        QTest::newRow("mixed separators") << "2024-3/5"
                                          << "";
        QTest::newRow("hour only") << "2024-03-05 09"
                                   << "";
        QTest::newRow("hour 24") << "2024-03-05 24:00"
                                 << "";
    }
    void issueDatesAsShopsWriteThem()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const QString file = path(QStringLiteral("members.csv"));
        writeFile(file, csvOf({ "会员卡号", "办卡日期" }, { { "D1", typed } }));
        const Layout layout = MemberImport::open(file);
        const std::optional<Preview> checked = preview(layout);
        // A refused date must be the first problem listed, with the typed text quoted back.
        if (stored.isEmpty()) {
            QCOMPARE(checked->problems.value(0).text, QStringLiteral("办卡日期不是有效的日期：") + typed);
            return;
        }
        QCOMPARE(checked->problems.size(), 0);
        MemberImport::run(layout, *checked, Mode::RefuseFile);
        QCOMPARE(rowOf(QStringLiteral("select bkrq from hyda where hykh='D1'"))["bkrq"].toString(), stored);
    }

    void titlesCanBeMappedByHand()
    {
        const QString file = path(QStringLiteral("members.csv"));
        writeFile(file, csvOf({ "会员编号", "客户名称", "剩余次数" }, { { "M1", "甲", "4" } }));
        Layout layout = MemberImport::open(file);
        // Titles the importer does not know map to Field::None, so with no card-number column
        // every row reports an empty card number.
        QCOMPARE(layout.fields, (QList<Field> { Field::None, Field::None, Field::Visits }));
        QCOMPARE(preview(layout)->problems.value(0).text, QStringLiteral("卡号为空"));
        // Assigning fields by hand in the Layout is enough for the next preview to read the
        // columns that way.
        layout.fields[0] = Field::CardNo;
        layout.fields[1] = Field::Name;
        const std::optional<Preview> checked = preview(layout);
        QCOMPARE(checked->problems.size(), 0);
        QCOMPARE(MemberImport::run(layout, *checked, Mode::RefuseFile).cards, 1);
        QCOMPARE(rowOf(QStringLiteral("select xm,sycs from hyda where hykh='M1'")),
            (QVariantMap { { "xm", "甲" }, { "sycs", 4 } }));
    }

    // Quotes keep separators, quotes and line ends inside a field, as the export and Excel write them.
    void quotedCsvFields()
    {
        const QString file = path(QStringLiteral("members.csv"));
        // A quoted field keeps its comma, its doubled quotes (which become one quote) and its
        // CRLF. A leading apostrophe on an unquoted field is dropped, as the second row's expected
        // values show.
        writeFile(file,
            "\xEF\xBB\xBF会员卡号,姓名,车牌号码,车型\r\n\"Q1\",\"张,三\",\"京\"\"A\"\"1\",\"轿\r\n车\"\r\nQ2,'-李四,'="
            "B2,\r\n");
        const Layout layout = MemberImport::open(file);
        const std::optional<Preview> checked = preview(layout);
        QCOMPARE(checked->problems.size(), 0);
        QCOMPARE(checked->cards, 2);
        MemberImport::run(layout, *checked, Mode::RefuseFile);
        QStringList rows;
        for (const QVariantMap &r : rowsOf(QStringLiteral("select hykh,xm,cphm,cx from hyda order by hykh")))
            rows << r["hykh"].toString() + u'|' + r["xm"].toString() + u'|' + r["cphm"].toString() + u'|'
                    + r["cx"].toString();
        QCOMPARE(rows, (QStringList { "Q1|张,三|京\"A\"1|轿\r\n车", "Q2|-李四|=B2|" }));
    }

    void unreadableFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        // Neither a non-archive XLSX nor a 4096-byte XLS of filler can be read. A CSV holding only
        // a byte-order mark and blank cells has nothing to import.
        QTest::newRow("XLSX that is no archive") << "a.xlsx" << QByteArray("not a zip file") << "无法读取文件：a.xlsx";
        QTest::newRow("XLS that is no workbook") << "b.xls" << QByteArray(4096, 'x') << "无法读取文件：b.xls";
        QTest::newRow("CSV with nothing in it")
            << "c.csv" << QByteArray("\xEF\xBB\xBF\r\n , \r\n") << "文件中没有可导入的内容：c.csv";
    }
    void unreadableFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        const QString file = path(name);
        writeFile(file, bytes);
        QCOMPARE(refusalOf([&] { MemberImport::open(file); }), refusal);
        // A file that does not exist is refused with the same unreadable-file text, naming only
        // the file's name.
        QCOMPARE(refusalOf([&] { MemberImport::open(path(QStringLiteral("missing.csv"))); }),
            QStringLiteral("无法读取文件：missing.csv"));
    }

    void encodingCanBeChosen()
    {
        const QString file = path(QStringLiteral("members.csv"));
        QByteArray gbk;
        // Detection reads the GBK titles correctly. Forcing UTF-8 misreads them, so neither column
        // is recognized.
        QVERIFY(run(QStringLiteral("iconv"), { "-f", "UTF-8", "-t", "GBK" },
            csvOf({ "卡号", "姓名" }, { { "C1", "张三" } }), &gbk));
        writeFile(file, gbk);
        QCOMPARE(MemberImport::open(file).fields, (QList<Field> { Field::CardNo, Field::Name }));
        // Read as UTF-8 on the operator's word, the titles are no longer known.
        QCOMPARE(MemberImport::open(file, TextEncoding::Utf8).fields, (QList<Field> { Field::None, Field::None }));
    }

    void cancelWritesNothing()
    {
        QList<QStringList> rows;
        // With 2000 rows, the test expects the progress callback to be reached a third time, and
        // that is the call that returns false.
        for (int i = 0; i < 2000; ++i)
            rows << QStringList { QStringLiteral("N%1").arg(i), QStringLiteral("1"), QStringLiteral("5.5") };
        const QString file = path(QStringLiteral("members.csv"));
        writeFile(file, csvOf({ "会员卡号", "可用次数", "余额" }, rows));
        const Layout layout = MemberImport::open(file);
        const std::optional<Preview> checked = preview(layout);
        QCOMPARE(checked->cards, 2000);
        int calls = 0;
        const int before = written();
        const Outcome out
            = MemberImport::run(layout, *checked, Mode::LeaveOutProblems, [&](int) { return ++calls < 3; });
        QVERIFY(out.cancelled);
        QCOMPARE(calls, 3);
        QCOMPARE(written(), before);
        QVERIFY(!preview(layout, [](int) { return false; }));
    }

    // Hashing a password takes a tenth of a second: done before the write begins, so the other
    // desks do not wait through it, with the progress moving (and cancellable) at each one.
    void passwordsAreHashedBeforeTheWriteBegins()
    {
        const QString file = path(QStringLiteral("members.csv"));
        writeFile(file,
            csvOf({ "会员卡号", "可用次数", "密码" },
                { { QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("1111") },
                    { QStringLiteral("P2"), QStringLiteral("1"), QStringLiteral("2222") } }));
        const Layout layout = MemberImport::open(file);
        const std::optional<Preview> checked = preview(layout);
        QCOMPARE(checked->cards, 2);
        const int before = written();
        QList<bool> inWrite;
        // watch(go) returns a progress callback that records whether a transaction is open on the
        // main connection at each call and then returns go.
        const auto watch = [&](bool go) {
            return [&, go](int) {
                inWrite << Transaction::openOn(dm().db());
                return go;
            };
        };
        // Cancelling at the first call stops the run with no transaction ever opened. A full run
        // calls back twice, once per password, both outside a transaction, before storing two
        // cards.
        QVERIFY(MemberImport::run(layout, *checked, Mode::RefuseFile, watch(false)).cancelled);
        QCOMPARE(inWrite, QList<bool> { false });
        QCOMPARE(written(), before);
        inWrite.clear();
        QCOMPARE(MemberImport::run(layout, *checked, Mode::RefuseFile, watch(true)).cards, 2);
        QCOMPARE(inWrite, (QList<bool> { false, false }));
        const QString hash = rowOf(QStringLiteral("select xfmm from hyda where hykh='P2'"))["xfmm"].toString();
        QVERIFY(Password::verify(hash, QStringLiteral("2222")));
    }
};

CARWASH_TEST(MemberImportTest)
#include "test_memberimport.moc"
