/*
 * Covers RedeemPointsDialog, which looks up a member from the number typed into cardNumberEdit
 * followed by Return, proposes how many points to redeem, and on redeem takes them off hyda.jf and
 * queues a dxfsjl row. ScreenFixture supplies the dialog through screens(), a scripted prompt and
 * a fixed clock; init turns on dhjfsendmsg with kTemplate so every successful redemption writes
 * one message. Each test seeds card 1001 with points, enters the number, then clicks redeem and
 * checks the notice, the remaining points, whether the dialog closed and how many messages were
 * queued.
 */
#include "data/dmcode.h"
#include "data/money.h"
#include "membership/redeempointsdialog.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using Shown = QList<ScriptedPrompt::Shown>;
using Kind = Prompt::Kind;

namespace {

// Its bracketed placeholders are replaced on redeem with the card number, the clock's date and
// time, the gift, the redeemed points and the balance, as theQueuedMessage checks.
const QString kTemplate = QStringLiteral(
    "您的卡号[CardNO.]于[Date]在我店用积分兑换礼品[Gift]，所用积分[Points]，积分余额[PointsBlance]，欢迎惠顾！");

QString storedPoints()
{
    // Reads card 1001's jf as plain text, so 114.5 comes back as "114.5" and zero as "0".
    return Money::fromDbOrZero(rowOf(QStringLiteral("select jf from hyda where hykh='1001'"))["jf"]).toPlainString();
}

void enter(QLineEdit *edit, const QString &text)
{
    // Clears first so a fresh number replaces the old one; Return is what starts the lookup.
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestRedemption : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;

    RedeemPointsDialog &frm() { return *screens().redeemPointsDialog; }
    QString shown()
    {
        // Joins card type, name, mobile, pointsEdit, redeemedPointsEdit and giftEdit with "|", so
        // an empty field shows as nothing between two bars.
        return QStringList { frm().cardTypeCombo->currentText(), frm().nameEdit->text(), frm().mobileEdit->text(),
            frm().pointsEdit->text(), frm().redeemedPointsEdit->text(), frm().giftEdit->text() }
            .join(u'|');
    }

    void seedPoints(const char *points)
    {
        // Card 1001 is seeded with zt 挂失, yet the redeem rows that expect success still go through
        // for it.
        seedCard({ .hykh = "1001",
            .klx = "金卡",
            .xm = "张三",
            .sj = "13800000001",
            .zt = "挂失",
            .ye = 0,
            .jf = Money::parse(QString::fromLatin1(points))->raw() });
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        // A fixed clock makes the [Date] text in the queued message predictable.
        fx_->setClock(QDateTime(QDate(2024, 3, 5), QTime(12, 30, 5)));
        dm().exec(QStringLiteral("update xtcs set dhjfsendmsg=1,dhjfmsg=:m"), { { "m", kTemplate } });
        frm().show();
    }
    void cleanup()
    {
        QVERIFY(fx_->prompt().allAnswersUsed());
        frm().close();
        fx_.reset();
    }

    void redeem_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("proposed");
        // proposed is pointsEdit and redeemedPointsEdit as shown after the lookup; left is card
        // 1001's jf after the click.
        QTest::addColumn<QString>("typed"); // over the proposal; empty keeps it
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("left");
        QTest::newRow("all of 120") << "120"
                                    << "120|120"
                                    << ""
                                    << "积分已兑换！"
                                    << "0";
        // One point more than the balance is refused and leaves the points untouched.
        QTest::newRow("121 of 120") << "120"
                                    << "120|120"
                                    << "121"
                                    << "兑换的积分超出剩余积分！"
                                    << "120";
        // Redeeming 0 counts as done and still queues a message, though no points are taken.
        QTest::newRow("0 passes") << "120"
                                  << "120|120"
                                  << "0"
                                  << "积分已兑换！"
                                  << "120";
        // Fractions are kept: 120 less 5.5 leaves 114.5.
        QTest::newRow("5.5") << "120"
                             << "120|120"
                             << "5.5"
                             << "积分已兑换！"
                             << "114.5";
        // With 10.6 stored, pointsEdit shows 11 but the proposal is 10.6, and typing the shown 11
        // is refused as more than remains.
        QTest::newRow("10.6 shown as 11 refuses 11") << "10.6"
                                                     << "11|10.6"
                                                     << "11"
                                                     << "兑换的积分超出剩余积分！"
                                                     << "10.6";
        // Keeping the exact 10.6 proposal empties the balance to 0.
        QTest::newRow("10.6 proposed passes") << "10.6"
                                              << "11|10.6"
                                              << ""
                                              << "积分已兑换！"
                                              << "0";
        QTest::newRow("not a number") << "120"
                                      << "120|120"
                                      << "abc"
                                      << "请按格式输入兑换积分！"
                                      << "120";
    }
    void redeem()
    {
        QFETCH(QString, stored);
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        QFETCH(QString, left);
        // Money::parse is fed the row's Latin text, so every stored value here must parse.
        seedPoints(stored.toLatin1().constData());
        enter(frm().cardNumberEdit, "1001");
        QCOMPARE(shown(), "金卡|张三|13800000001|" + proposed + "|");
        // After a good lookup focus moves to giftEdit, which is why "towel" is typed there
        // directly.
        QCOMPARE(frm().focusWidget(), frm().giftEdit);
        QTest::keyClicks(frm().giftEdit, "towel");
        if (!typed.isEmpty()) {
            // Selecting all first makes the typed value replace the proposal rather than extend
            // it.
            frm().redeemedPointsEdit->selectAll();
            QTest::keyClicks(frm().redeemedPointsEdit, typed);
        }
        QTest::mouseClick(frm().redeemButton, Qt::LeftButton);
        QCOMPARE(fx_->prompt().shown(), (Shown { { Kind::Warn, notice } }));
        QCOMPARE(storedPoints(), left);
        const bool done = notice == QStringLiteral("积分已兑换！");
        // A redemption that succeeds closes the dialog and queues exactly one message; a refused
        // one leaves it open with none.
        QCOMPARE(frm().isVisible(), !done);
        QCOMPARE(rowCount("dxfsjl"), done ? 1 : 0);
        if (!done) {
            QCOMPARE(frm().focusWidget(), frm().redeemedPointsEdit);
            // On refusal the redeemed points are focused and wholly selected so they can be
            // retyped.
            QCOMPARE(frm().redeemedPointsEdit->selectedText(), frm().redeemedPointsEdit->text());
        }
    }

    void theQueuedMessage()
    {
        seedPoints("120");
        enter(frm().cardNumberEdit, "1001");
        frm().giftEdit->setText(QStringLiteral(" 毛巾 "));
        frm().redeemedPointsEdit->setText(QStringLiteral("20"));
        QTest::mouseClick(frm().redeemButton, Qt::LeftButton);
        const QVariantMap sms = rowOf(QStringLiteral("select * from dxfsjl"));
        // The gift is trimmed to 毛巾 in the message, and the balance is 120 less 20, i.e. 100; the
        // date follows the fixed clock as yyyy-MM-dd hh:mm:ss.
        QCOMPARE(sms["dxnr"].toString(),
            QStringLiteral(
                "您的卡号1001于2024-03-05 12:30:05在我店用积分兑换礼品毛巾，所用积分20，积分余额100，欢迎惠顾！"));
        QCOMPARE(sms["dxlb"].toString(), QStringLiteral("兑换"));
        QCOMPARE(sms["mbsjh"].toString(), QStringLiteral("13800000001"));
        // Only the success notice is shown; writing the message raises no prompt of its own.
        QCOMPARE(fx_->prompt().texts(), QStringList { "积分已兑换！" });
    }

    void changingTheCardNumberStopsAtTheFirstStep()
    {
        seedPoints("120");
        // Card 1002 exists, so the refusal below comes from the number being changed without
        // Return, not from an unknown card.
        seedCard({ .hykh = "1002", .xm = "李四", .jf = 500000 });
        enter(frm().cardNumberEdit, "1001");
        QTest::keyClick(frm().cardNumberEdit, Qt::Key_Backspace);
        QTest::keyClicks(frm().cardNumberEdit, "2");
        // Editing the number clears the looked-up fields but leaves the old proposal of 120 in
        // redeemedPointsEdit.
        QCOMPARE(shown(), "||||120|");
        QTest::mouseClick(frm().redeemButton, Qt::LeftButton);
        // Redeem then stops at its first check, asking for the card, and puts focus back on
        // cardNumberEdit.
        QCOMPARE(fx_->prompt().texts(), QStringList { "请刷会员卡！" });
        QCOMPARE(frm().focusWidget(), frm().cardNumberEdit);
        QCOMPARE(storedPoints(), QStringLiteral("120"));
        QCOMPARE(rowCount("dxfsjl"), 0);
    }

    void unknownCardAndCancel()
    {
        enter(frm().cardNumberEdit, "9999");
        QCOMPARE(fx_->prompt().texts(), QStringList { "该会员卡号不存在！" });
        // An unknown number is reported and left selected so the next swipe overwrites it.
        QCOMPARE(frm().cardNumberEdit->selectedText(), QStringLiteral("9999"));
        QTest::mouseClick(frm().cancelButton, Qt::LeftButton);
        QVERIFY(!frm().isVisible());
        frm().show();
        // Showing the dialog again starts with an empty card number.
        QCOMPARE(frm().cardNumberEdit->text(), QString());
    }
};

CARWASH_TEST(TestRedemption)
#include "test_dhjf.moc"
