/*
 * Checks the receipt renderer through ReceiptCapture, which collects each printed receipt as a
 * file. The tests read back each file's lines and page size in millimetres. printReceipt returns
 * an empty string on success. The options' third field is the roll width: 58 for the narrow roll
 * and 80 for the wide one.
 */
#include "support/receiptcapture.h"
#include "support/testmain.h"
#include "ui/receipt.h"

#include <QRegularExpression>
#include <QTest>

// The renderer alone: what does not fit the roll wraps and is printed whole, and the paper is as
// long as the text.
class ReceiptRendererTest : public QObject {
    Q_OBJECT

    static QString withoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

private slots:
    void longLinesWrapWholeOnTheNarrowRoll()
    {
        // Too long for either roll's line; no blank to break at in the card number.
        const Receipt receipt { QStringLiteral("会员消费小票"),
            { QStringLiteral("会员卡号：") + QString(40, u'8') + QStringLiteral("12"),
                QStringLiteral("备注：精洗车、打蜡、抛光、镀膜、内饰清洁、轮毂翻新、玻璃镀晶，全部完成后请到前台结帐"),
                QStringLiteral("可用次数：4") } };
        ReceiptCapture capture;
        QCOMPARE(printReceipt(receipt, { true, {}, 58 }), QString());
        QCOMPARE(printReceipt(receipt, { true, {}, 80 }), QString());
        QCOMPARE(capture.files().size(), 2);
        const QStringList narrow = ReceiptCapture::linesOf(capture.files().at(0));
        const QStringList wide = ReceiptCapture::linesOf(capture.files().at(1));
        // Blanks are stripped on both sides because wrapping may move or add them. What must hold
        // is that every other character is printed once, in order.
        const QString whole = withoutBlanks(receipt.title + receipt.lines.join(QString()));
        QCOMPARE(withoutBlanks(narrow.join(QString())), whole);
        QCOMPARE(withoutBlanks(wide.join(QString())), whole);
        // The narrow roll wraps into more lines, so its paper must also come out longer.
        QVERIFY2(narrow.size() > wide.size(), qPrintable(narrow.join(u'\n')));
        QVERIFY(ReceiptCapture::pageSizeMm(capture.files().at(0)).height()
            > ReceiptCapture::pageSizeMm(capture.files().at(1)).height());
    }

    void paperGrowsWithTheLines()
    {
        QStringList many;
        for (int i = 1; i <= 40; ++i)
            many << QStringLiteral("第%1行").arg(i);
        ReceiptCapture capture;
        QCOMPARE(printReceipt({ QStringLiteral("会员消费小票"), many.mid(0, 4) }, { true, {}, 80 }), QString());
        QCOMPARE(printReceipt({ QStringLiteral("会员消费小票"), many }, { true, {}, 80 }), QString());
        // Short lines print one to a line after the title, with nothing wrapped or dropped.
        QCOMPARE(ReceiptCapture::linesOf(capture.files().at(1)), QStringList { "会员消费小票" } + many);
        const qreal shortPaper = ReceiptCapture::pageSizeMm(capture.files().at(0)).height();
        const qreal longPaper = ReceiptCapture::pageSizeMm(capture.files().at(1)).height();
        // 36 more lines of 9 points: well over 36 × 3 mm.
        QVERIFY2(longPaper - shortPaper > 36 * 3, qPrintable(QStringLiteral("%1 %2").arg(shortPaper).arg(longPaper)));
    }
};

CARWASH_TEST(ReceiptRendererTest)
#include "test_receipt.moc"
