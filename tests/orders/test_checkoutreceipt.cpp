/*
 * Checks the receipt printed after a member settlement, and checks that a printing failure never
 * undoes the settlement. settle() opens the checkout for the seeded order, looks card 1001 up and
 * confirms. A ReceiptCapture created before it collects any printed files, which are read back as
 * lines and page size. settled() condenses the stored outcome into one string, so each case
 * compares the same settlement.
 */
#include "orders/checkoutdialog.h"
#include "orderscreens.h"
#include "support/receiptcapture.h"
#include "support/testmain.h"

#include <QLineEdit>
#include <QPushButton>

using Shown = QList<ScriptedPrompt::Shown>;

// The receipt the checkout prints once an order is settled: card 1001 (金卡, 0.8) with 100 on it
// and 3 points pays the order of 35 with 28, at half a point per unit.
class CheckoutReceiptTest : public QObject {
    Q_OBJECT
    std::unique_ptr<OrderScreens> s_;
    QString yybh_;

    CheckoutDialog &checkout() { return *screens().checkoutDialog; }
    void settle()
    {
        // Typing the number and pressing Return runs the lookup. The test checks that 35 × 0.80
        // proposed 28 before it confirms.
        checkout().orderNumber = yybh_;
        checkout().totalEdit->setText(QStringLiteral("35"));
        checkout().discountedTotalEdit->setText(QStringLiteral("35"));
        checkout().show();
        checkout().cardNumberEdit->setText(QStringLiteral("1001"));
        QTest::keyClick(checkout().cardNumberEdit, Qt::Key_Return);
        QCOMPARE(checkout().discountedTotalEdit->text(), QStringLiteral("28"));
        s_->prompt().answer(true);
        QTest::mouseClick(checkout().settleButton, Qt::LeftButton);
    }
    // The settlement as stored: the order, the card's balance and points, the consumption records.
    QString settled() const
    {
        const QVariantMap card = rowOf(QStringLiteral("select ye,jf from hyda where hykh='1001'"));
        // Builds "orders|balance/points|consumption rows". For example, 72/17 is 100 − 28 and 3 +
        // 14.
        return OrderScreens::orders().join(u';') + u'|' + Money::fromDbOrZero(card["ye"]).toPlainString() + u'/'
            + Money::fromDbOrZero(card["jf"]).toPlainString() + u'|' + QString::number(rowCount("hyxfjl"));
    }

private slots:
    void init()
    {
        s_ = std::make_unique<OrderScreens>();
        yybh_ = OrderScreens::seedOrder("越野车", "", { { "洗车", 35 } }).yybh;
        OrderScreens::exec("insert into hyklx(hyklx,zk) values('金卡',8000)");
        // Half a point per unit paid, so 28 earns 14. Messages are off.
        OrderScreens::exec("update xtcs set jfl=5000,xfsendmsg=0");
        seedCard({ .hykh = "1001",
            .klx = "金卡",
            .xm = QStringLiteral("王小明"),
            .sj = "13800000001",
            .zt = QStringLiteral("正常"),
            .ye = Money::fromUnits(100).raw(),
            .jf = Money::fromUnits(3).raw() });
    }
    void cleanup()
    {
        QVERIFY(s_->prompt().allAnswersUsed());
        checkout().close();
        s_.reset();
    }

    void printsTheSettlement_data()
    {
        QTest::addColumn<int>("width"); // 0: printing off
        QTest::newRow("58毫米") << 58;
        QTest::newRow("80毫米") << 80;
        QTest::newRow("printing off") << 0;
    }
    void printsTheSettlement()
    {
        QFETCH(int, width);
        // A width of 0 turns printing off and passes 58 as the width.
        setReceiptPrinting(width != 0, width == 0 ? 58 : width);
        ReceiptCapture capture;

        settle();

        QCOMPARE(s_->prompt().texts(), QStringList { "确定要对此单据进行结帐操作吗？" });
        QVERIFY(!checkout().isVisible());
        QCOMPARE(settled(), yybh_ + "|越野车||35|28|已结算|72/17|1");
        if (width == 0) {
            QCOMPARE(capture.files(), QStringList());
            return;
        }
        QCOMPARE(capture.files().size(), 1);
        QCOMPARE(ReceiptCapture::linesOf(capture.files().first()),
            (QStringList { "会员结帐小票", "会员卡号：1001", "会员称呼：王**", "单据编号：" + yybh_, "消费金额：28.00",
                "卡内余额：72.00", "本次积分：14", "剩余积分：17", "结帐时间：2024-03-05 10:00:00" }));
        const QSizeF paper = ReceiptCapture::pageSizeMm(capture.files().first());
        // The page width must lie within half a millimetre of the chosen paper width.
        QVERIFY2(qAbs(paper.width() - width) < 0.5, qPrintable(QString::number(paper.width())));
    }

    // The printer fails: the order stays settled and charged, and the warning comes after.
    void failedPrintKeepsTheSettlement()
    {
        // Names a printer that cannot be found, so printing fails after the settlement has been
        // stored.
        setReceiptPrinting(true, 80, QStringLiteral("前台小票机"));

        settle();

        // The failure warning comes after the confirmation, and the settlement below is unchanged.
        QCOMPARE(s_->prompt().shown(),
            (Shown { { Prompt::Kind::Ask, "确定要对此单据进行结帐操作吗？" },
                { Prompt::Kind::Warn, "结帐已完成，但小票未能打印：找不到打印机“前台小票机”。" } }));
        QVERIFY(!checkout().isVisible());
        QCOMPARE(settled(), yybh_ + "|越野车||35|28|已结算|72/17|1");
    }
};

CARWASH_TEST(CheckoutReceiptTest)
#include "test_checkoutreceipt.moc"
