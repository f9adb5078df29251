/*
 * Drives the SMS log dialog through its filter widgets and reads the grid back to check which
 * seeded message rows a query lists, and in what order. Each test builds a fresh ScreenFixture
 * with the clock at 2024-03-15 10:00, inserts seven rows A–G into dxfsjl and shows the dialog. The
 * query helper types the dates, kind and status and clicks the query button. The labels helper
 * loads every remaining batch and then reads each row's dxnr. The other tests check what reshowing
 * resets, the error on an unreadable date, the two-line grid, label buddies, and that the main
 * window opens the dialog modally.
 */
#include "app/mainwindow.h"
#include "catalogue/smslogdialog.h"
#include "data/dmcode.h"
#include "support/screenfixture.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/maskeddateedit.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {
// Each row carries its label as its message text, so the grid's order can be read back.
void message(const char *label, const char *when, const char *kind, const char *status)
{
    dm().exec(QStringLiteral("insert into dxfsjl(dxlb,dxnr,mbsjh,mbs,nrkd,hjts,rq,fszt)"
                             "values(:dxlb,:dxnr,'13800000000',1,1,1,:rq,:fszt)"),
        { { "dxlb", QString::fromUtf8(kind) }, { "dxnr", QString::fromUtf8(label) }, { "rq", when },
            { "fszt", QString::fromUtf8(status) } });
}

QStringList labels(SmsLogDialog &s)
{
    // Loops on fetchMore while canFetchMore is true, so rowCount covers every matching row and not
    // only the first loaded batch. Otherwise a long result would compare short against its
    // expected list.
    FooterGrid &g = *s.messagesGrid;
    while (g.model()->canFetchMore())
        g.model()->fetchMore();
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.value(r, QStringLiteral("dxnr")).toString();
    return out;
}

// Sets the filter as the operator types it and presses 查询.
void query(SmsLogDialog &s, const QString &from, const QString &to, const QString &kind, const QString &status)
{
    // The text goes straight into the edits and the combos' line edits, so padded or unlisted
    // values reach the dialog exactly as typed. The "typed with blanks" and "unknown texts" rows
    // rely on this.
    s.fromDateEdit->setText(from);
    s.toDateEdit->setText(to);
    s.kindCombo->lineEdit()->setText(kind);
    s.statusCombo->lineEdit()->setText(status);
    QTest::mouseClick(s.queryButton, Qt::LeftButton);
}
} // namespace

class SmsLogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;

    // Every test uses the one dialog held by screens() rather than building its own.
    SmsLogDialog &screen() { return *screens().smsLogDialog; }

private slots:
    void init()
    {
        // The fixture is made first because the clock and dm() act on it. A clock at 10:00 on the
        // 15th gives the dialog its default dates, 2024-03-15 to 2024-03-15.
        fx_ = std::make_unique<ScreenFixture>();
        fx_->setClock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        // A and F sit one second before and exactly at the midnights around the 15th, and B and E
        // at its first and last second, so the date bounds are checked at their edges.
        message("A", "2024-03-14 23:59:59", "消费", "1.发送成功");
        message("B", "2024-03-15 00:00:00", "兑换", "未发送");
        message("C", "2024-03-15 09:00:00", "消费", "2.发送失败：HTTP 500");
        message("D", "2024-03-15 12:00:00", "消费", "1.发送成功");
        message("E", "2024-03-15 23:59:59", "兑换", "2.发送结果未知：发送程序中断");
        message("F", "2024-03-16 00:00:00", "消费", "未发送");
        // Successful by its text, yet not exactly the success status.
        message("G", "2024-03-15 12:00:00", "兑换", "1.发送成功（重试后）");
        // Shown only after seeding; the first showing still lists nothing until a query runs.
        screen().show();
    }
    void cleanup() { fx_.reset(); }

    void filters_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("expected");

        // Newest first: E at 23:59:59, then G and D at 12:00 with G ahead of D, then C at 09:00
        // and B at 00:00.
        const QStringList today { "E", "G", "D", "C", "B" };
        const QString d = QStringLiteral("2024-03-15");
        QTest::newRow("today, everything") << d << d << "全部"
                                           << "全部" << today;
        // A also carries the success text but lies outside the day, so only G and D remain.
        QTest::newRow("成功: contains the success text") << d << d << "全部"
                                                         << "成功" << QStringList { "G", "D" };
        // D is the only row of the day whose status is exactly "1.发送成功", so it is the one left
        // out.
        QTest::newRow("失败: anything but exact success, unsent too") << d << d << "全部"
                                                                      << "失败" << QStringList { "E", "G", "C", "B" };
        QTest::newRow("未发送 lists as 全部") << d << d << "全部"
                                              << "未发送" << today;
        QTest::newRow("充值 finds none") << d << d << "充值"
                                         << "全部" << QStringList {};
        QTest::newRow("消费") << d << d << "消费"
                              << "全部" << QStringList { "D", "C" };
        QTest::newRow("兑换 and 失败") << d << d << "兑换"
                                       << "失败" << QStringList { "E", "G", "B" };
        // The blanks are trimmed. Consumption rows that day are D and C, and of those only D has
        // the success text.
        QTest::newRow("typed with blanks") << d << d << " 消费 "
                                           << " 成功 " << QStringList { "D" };
        QTest::newRow("unknown texts add nothing") << d << d << "其他"
                                                   << "发送" << today;
        // Whole-day bounds pull in A at 14 23:59:59 and F at 16 00:00:00, giving all seven rows.
        QTest::newRow("bounds are whole days, both included")
            << "2024-03-14"
            << "2024-03-16"
            << "全部"
            << "全部" << QStringList { "F", "E", "G", "D", "C", "B", "A" };
        QTest::newRow("one day before") << "2024-03-14"
                                        << "2024-03-14"
                                        << "全部"
                                        << "全部" << QStringList { "A" };
        // Over the three days only A and D are exact successes, so they are the two dropped.
        QTest::newRow("range with unsent across days") << "2024-03-14"
                                                       << "2024-03-16"
                                                       << "全部"
                                                       << "失败" << QStringList { "F", "E", "G", "C", "B" };
        QTest::newRow("end before start") << "2024-03-16"
                                          << "2024-03-14"
                                          << "全部"
                                          << "全部" << QStringList {};
    }
    void filters()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QStringList, expected);
        query(screen(), from, to, kind, status);
        QCOMPARE(labels(screen()), expected);
        // No row of the table, not even an empty result, may raise a prompt.
        QCOMPARE(fx_->prompt().texts(), QStringList());
    }

    void showResetsFiltersButKeepsTheRows()
    {
        SmsLogDialog &s = screen();
        // The first showing lists nothing until 查询, under the grid's titles.
        QCOMPARE(s.messagesGrid->rowCount(), 0);
        QTableView *v = s.messagesGrid->view();
        QStringList titles;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            titles << v->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({ "日期", "短信类别", "目标手机号", "发送状态" }));
        QCOMPARE(s.fromDateEdit->text(), QStringLiteral("2024-03-15"));
        QCOMPARE(s.toDateEdit->text(), QStringLiteral("2024-03-15"));
        // Narrows the grid to F, the 16th's unsent consumption row, before hiding. After the
        // reshow the dates follow the new clock and both combos return to 全部, yet the grid still
        // holds F.
        query(s, "2024-03-16", "2024-03-16", "消费", "未发送");
        s.hide();
        fx_->setClock(QDateTime(QDate(2024, 3, 16), QTime(8, 0)));
        s.show();
        QCOMPARE(s.fromDateEdit->text(), QStringLiteral("2024-03-16"));
        QCOMPARE(s.kindCombo->currentText(), QStringLiteral("全部"));
        QCOMPARE(s.statusCombo->currentText(), QStringLiteral("全部"));
        QCOMPARE(labels(s), QStringList { "F" });
    }

    void unreadableDateReportsAndEmpties()
    {
        SmsLogDialog &s = screen();
        query(s, "2024-03-15", "2024-03-15", "全部", "全部");
        QVERIFY(s.messagesGrid->rowCount() > 0);
        // The start text is not a date and the end is 30 February. The grid, filled by the query
        // at 160, must close and empty, with exactly one Error prompt.
        query(s, "2024-03-15' or ''='", "2024-02-30", "全部", "全部");
        QCOMPARE(fx_->prompt().shown().size(), 1);
        QCOMPARE(fx_->prompt().shown()[0].kind, Prompt::Kind::Error);
        QVERIFY(!s.messagesGrid->isOpen());
        QCOMPARE(s.messagesGrid->rowCount(), 0);
    }

    void twoLineGrid()
    {
        SmsLogDialog &s = screen();
        query(s, "2024-03-15", "2024-03-15", "全部", "全部");
        QTableView *v = s.messagesGrid->view();
        QStringList titles;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            titles << v->model()->headerData(c, Qt::Horizontal).toString();
        // The message is the second line of each row, not a column of its own.
        QCOMPARE(titles, QStringList({ "日期", "短信类别", "目标手机号", "发送状态" }));
        // Rows and the header must be at least two text lines high to hold the message line under
        // each row.
        QVERIFY(v->rowHeight(0) >= 2 * v->fontMetrics().height());
        QVERIFY(v->horizontalHeader()->height() >= 2 * v->horizontalHeader()->fontMetrics().height());
        // Row 0 is E, whose status is not a success, and its status cell, column 3, is red.
        QCOMPARE(v->model()->data(v->model()->index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // The time to the minute.
        QCOMPARE(s.messagesGrid->displayText(0, QStringLiteral("rq")), QStringLiteral("2024-03-15 23:59"));
    }

    void labelsNameTheirFields_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        QTest::newRow("start") << "开始日期："
                               << "edt_ksrq";
        QTest::newRow("end") << "截止日期："
                             << "edt_jzrq";
        QTest::newRow("kind") << "短信类别："
                              << "cob_dxlb";
        QTest::newRow("status") << "发送状态："
                                << "cob_fszt";
    }
    void labelsNameTheirFields()
    {
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QLabel *found = nullptr;
        // If several labels share the caption, the last one found is checked; a caption with no
        // label fails at QVERIFY.
        for (QLabel *l : screen().findChildren<QLabel *>())
            if (l->text() == caption)
                found = l;
        QVERIFY(found);
        QVERIFY(found->buddy());
        QCOMPARE(found->buddy()->objectName(), field);
    }

    void mainWindowOpensIt()
    {
        screen().hide();
        QDialog *opened = nullptr;
        // The hook receives the dialog the main window runs modally and returns 0 as its result,
        // so openSmsLog returns without waiting for a user.
        fx_->onModal([&](QDialog &d) {
            opened = &d;
            return 0;
        });
        screens().mainWindow->openSmsLog();
        QCOMPARE(opened, static_cast<QDialog *>(&screen()));
        QCOMPARE(opened->windowTitle(), QStringLiteral("短信发送记录"));
        // Compared as exact pixels, so any change to the dialog's size fails here.
        QCOMPARE(opened->size(), QSize(1022, 737));
        QCOMPARE(fx_->prompt().texts(), QStringList());
    }
};

CARWASH_TEST(SmsLogTest)
#include "test_smslog.moc"
