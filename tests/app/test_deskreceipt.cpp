/*
 * Drives the desk's receipt printing through the real swipe handler. Each test gets a
 * ScreenFixture with a fixed clock, shows the main window until the login dialog has come up, sets
 * usepsw to 0 and seeds card A1001 with 5 visits. A test turns printing on or off with
 * setReceiptPrinting, queues answers on the fixture's scripted prompt and swipes by typing into
 * cardNumberEdit and pressing Return. The printed output is then read back through
 * ReceiptCapture's files, linesOf and pageSizeMm and compared with the text the window shows in
 * receiptMemo and with the counts in the database.
 */
#include "app/mainwindow.h"
#include "data/dmcode.h"
#include "support/receiptcapture.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

using Shown = QList<ScriptedPrompt::Shown>;

// The receipt the desk prints after a visit is taken, through the real swipe handler.
class DeskReceiptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;

    MainWindow *main() const { return screens().mainWindow; }
    // Reads the card's sycs straight from the database, so the check covers what was committed,
    // not what the screen shows.
    static int visitsOf(const QString &no)
    {
        return dm().scalar(QStringLiteral("select sycs from hyda where hykh=:hykh"), { { "hykh", no } }).toInt();
    }
    // The field is cleared first so the typed number is not appended to an earlier one; Return is
    // what sets off the swipe handler.
    void swipe(const QString &no)
    {
        main()->cardNumberEdit->clear();
        QTest::keyClicks(main()->cardNumberEdit, no);
        QTest::keyClick(main()->cardNumberEdit, Qt::Key_Return);
    }
    // These are the receipt lines expected for A1001 with 5 seeded visits at the fixed clock. The
    // name shows only its first character followed by two asterisks, and the count reads 4 once
    // one visit is taken.
    static const QStringList &receiptLines()
    {
        static const QStringList lines { QStringLiteral("会员卡号：A1001"), QStringLiteral("会员称呼：张**"),
            QStringLiteral("登记时间：2024-03-05 14:07:09"), QStringLiteral("可用次数：4") };
        return lines;
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        fx_->setClock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        // The handler captures a local by reference, so it is replaced with one that captures
        // nothing before init returns.
        bool loginShown = false;
        fx_->onModal([&loginShown](QDialog &d) {
            loginShown = loginShown || d.objectName() == QLatin1String("xtdlFrm");
            return 0;
        });
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        QTRY_VERIFY(loginShown); // the login over the window, before any swipe
        fx_->onModal([](QDialog &) { return 0; });
        // With usepsw at 0 the swipe goes straight to the confirmation, with no card-password
        // dialog in between.
        dm().exec(QStringLiteral("update xtcs set usepsw=0"));
        // Five visits, so a single taken swipe leaves the 4 that receiptLines expects.
        seedCard({ .hykh = QStringLiteral("A1001"),
            .xm = QStringLiteral("张三"),
            .sj = QStringLiteral("13800001111"),
            .zt = QStringLiteral("正常"),
            .sycs = 5 });
    }
    void cleanup()
    {
        // Every queued answer must have been used; a leftover one means a question the test
        // expected was never asked.
        QVERIFY(fx_->prompt().allAnswersUsed());
        fx_.reset();
    }

    void printsTheSwipedVisit_data()
    {
        // The width is in millimetres and is compared with the captured page width to within half
        // a millimetre.
        QTest::addColumn<int>("width");
        QTest::newRow("58毫米") << 58;
        QTest::newRow("80毫米") << 80;
    }
    void printsTheSwipedVisit()
    {
        QFETCH(int, width);
        setReceiptPrinting(true, width);
        ReceiptCapture capture;
        // A single yes, for the one confirmation question the swipe asks.
        fx_->prompt().answer(true);

        swipe(QStringLiteral("A1001"));

        QCOMPARE(fx_->prompt().texts(), QStringList { "确定要进行刷卡吗？" });
        QCOMPARE(main()->receiptMemo->toPlainText().split(u'\n'), receiptLines());
        QCOMPARE(capture.files().size(), 1);
        // The printed copy carries a title line ahead of the same four lines the window shows.
        QCOMPARE(ReceiptCapture::linesOf(capture.files().first()), QStringList { "会员消费小票" } + receiptLines());
        const QSizeF paper = ReceiptCapture::pageSizeMm(capture.files().first());
        QVERIFY2(qAbs(paper.width() - width) < 0.5, qPrintable(QString::number(paper.width())));
        // Cut to the text, not a sheet.
        QVERIFY2(paper.height() > 20 && paper.height() < 80, qPrintable(QString::number(paper.height())));
    }

    // Only a visit taken prints: not with printing off, not when the operator cancels, not when
    // the card has no visit left.
    void printsNothingElse_data()
    {
        QTest::addColumn<bool>("printing");
        QTest::addColumn<int>("visits");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("visitsAfter");
        const QStringList ask { "确定要进行刷卡吗？" };
        // With printing off the visit is still taken (5 to 4) but nothing is printed. A cancel
        // takes nothing. A card at 0 gets the question and then the refusal, and stays at 0.
        QTest::newRow("printing off") << false << 5 << true << ask << 4;
        QTest::newRow("cancelled") << true << 5 << false << ask << 5;
        QTest::newRow("no visit left") << true << 0 << true << (ask + QStringList { "此卡可用次数为0，登记失败！" })
                                       << 0;
    }
    void printsNothingElse()
    {
        QFETCH(bool, printing);
        QFETCH(int, visits);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, texts);
        QFETCH(int, visitsAfter);
        // The update has no where clause, so it sets every card; only A1001 is seeded.
        dm().exec(QStringLiteral("update hyda set sycs=:v"), { { "v", visits } });
        setReceiptPrinting(printing, 80);
        ReceiptCapture capture;
        fx_->prompt().answer(confirmed);

        swipe(QStringLiteral("A1001"));

        QCOMPARE(fx_->prompt().texts(), texts);
        QCOMPARE(visitsOf(QStringLiteral("A1001")), visitsAfter);
        QCOMPARE(capture.files(), QStringList());
    }

    // A printer that fails leaves the visit taken and recorded; the warning comes after it.
    void failedPrintKeepsTheVisit_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("warning");
        QTest::newRow("printer not there") << "前台小票机"
                                           << "消费已记录，但小票未能打印：找不到打印机“前台小票机”。";
        QTest::newRow("printer cannot start") << ""
                                              << "消费已记录，但小票未能打印：打印机无法开始打印。";
    }
    void failedPrintKeepsTheVisit()
    {
        QFETCH(QString, printer);
        QFETCH(QString, warning);
        setReceiptPrinting(true, 58, printer);
        // A named printer is looked for among the system's; the other row's printer is there but fails.
        std::unique_ptr<ReceiptCapture> capture;
        // Only the empty-name row installs a capture and breaks it. The named row has no capture,
        // so its warning must come from the name not being found.
        if (printer.isEmpty()) {
            capture = std::make_unique<ReceiptCapture>();
            capture->breakPrinter();
        }
        fx_->prompt().answer(true);

        swipe(QStringLiteral("A1001"));

        // The warning must follow the question and be a Warn rather than an Error, because the
        // visit already stands when the print fails.
        QCOMPARE(fx_->prompt().shown(),
            (Shown { { Prompt::Kind::Ask, "确定要进行刷卡吗？" }, { Prompt::Kind::Warn, warning } }));
        QCOMPARE(visitsOf(QStringLiteral("A1001")), 4);
        // rowOf reads the first row of hyxfjl; the row count of 1 below confirms it is the only
        // one.
        const QVariantMap record = rowOf(QStringLiteral("select * from hyxfjl"));
        QCOMPARE(record.value("hykh").toString(), QStringLiteral("A1001"));
        QCOMPARE(record.value("kycs").toInt(), 4);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1);
        QCOMPARE(main()->receiptMemo->toPlainText().split(u'\n'), receiptLines());
        // An empty card field shows the swipe ran to completion despite the failed print.
        QCOMPARE(main()->cardNumberEdit->text(), QString());

        // The desk goes on: the next swipe takes the next visit.
        fx_->prompt().clear();
        // Clearing the prompt lets the second swipe's checks start fresh, and the new answer
        // covers that swipe's confirmation.
        fx_->prompt().answer(true);
        swipe(QStringLiteral("A1001"));
        // Three shows the second visit was taken from the count the failed print had already
        // reduced.
        QCOMPARE(visitsOf(QStringLiteral("A1001")), 3);
    }
};

CARWASH_TEST(DeskReceiptTest)
#include "test_deskreceipt.moc"
