/*
 * Drives the member checkout dialog through its widgets against a seeded database. Each test opens
 * the dialog for one unsettled 越野车 order of 35 and looks a member up by card number, by mobile or
 * through the member browser. It then either settles or checks that the dialog refuses. A lookup
 * fills the member fields and proposes a discounted total. Settling runs its checks in a fixed
 * order, asks for confirmation, then writes the order status, the card's balance and points, a
 * consumption row and a message row. Modal dialogs are answered by handlers registered on the
 * fixture before the click that opens them, and prompts are answered in advance; cleanup requires
 * every queued answer to be used.
 */
#include "core/checkout.h"
#include "membership/memberbrowser.h"
#include "orders/checkoutdialog.h"
#include "orderscreens.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using Shown = QList<ScriptedPrompt::Shown>;
using Kind = Prompt::Kind;

namespace {

// Dereferences the parse result without a check, so every literal passed here must be a valid
// amount.
Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

void seedMember(const char *hykh, const char *klx, const char *sj, const char *ye, const char *zt = "正常")
{
    // The member's name is 张 followed by the card number and points start at zero. The balance
    // goes through Money, so "27.6" is stored exactly and is not rounded.
    seedCard({ .hykh = hykh,
        .klx = klx,
        .xm = QStringLiteral("张") + hykh,
        .sj = sj,
        .zt = zt,
        .ye = money(ye).raw(),
        .jf = 0 });
}

QString cardOf(const char *hykh)
{
    const QVariantMap r = rowOf(QStringLiteral("select ye,jf from hyda where hykh=:h"), { { "h", hykh } });
    // Renders the stored balance and points as "balance/points". For example, card 1001 paying 28
    // of its 100 at half a point per unit reads "72/14". Missing values read as zero.
    return Money::fromDbOrZero(r["ye"]).toPlainString() + u'/' + Money::fromDbOrZero(r["jf"]).toPlainString();
}

// The control a label announces, as a screen reader finds it.
template <typename T> T *byLabel(QWidget &screen, const QString &caption)
{
    // Returns the first label whose text matches exactly, cast to T. It returns null when no label
    // matches or when that label's buddy is not a T.
    for (QLabel *label : screen.findChildren<QLabel *>())
        if (label->text() == caption)
            return qobject_cast<T *>(label->buddy());
    return nullptr;
}

void enter(QLineEdit *edit, const QString &text)
{
    // Clearing first makes the typed text replace the old contents. The final Return is what the
    // tests rely on to start the field's lookup.
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestCheckout : public QObject {
    Q_OBJECT
    std::unique_ptr<OrderScreens> s_;
    QString yybh_;

    // The dialog is reached through screens() rather than s_, which is why cleanup closes it
    // explicitly before resetting the fixture.
    CheckoutDialog &checkout() { return *screens().checkoutDialog; }
    QString shownMember()
    {
        // Joins eight fields in a fixed order: card, mobile, type, name, balance, discount, total,
        // discounted total. An empty field shows as an empty slot, e.g. "1004||||||35|35".
        return QStringList { checkout().cardNumberEdit->text(), checkout().mobileEdit->text(),
            checkout().cardTypeEdit->text(), checkout().nameEdit->text(), checkout().balanceEdit->text(),
            checkout().discountEdit->text(), checkout().totalEdit->text(), checkout().discountedTotalEdit->text() }
            .join(u'|');
    }
    // The checkout as the business entry screen opens it for the order of total 35.
    void showCheckout()
    {
        // Sets the fields the entry screen would set before opening. With no member looked up, the
        // proposed discounted total equals the total.
        checkout().orderNumber = yybh_;
        checkout().totalEdit->setText(QStringLiteral("35"));
        checkout().discountedTotalEdit->setText(QStringLiteral("35"));
        checkout().show();
    }
    void verifyNothingSettled()
    {
        // The order is still unsettled at 35/35, and no consumption row (hyxfjl) or message row
        // (dxfsjl) was written.
        QCOMPARE(OrderScreens::orders(), QStringList { yybh_ + "|越野车||35|35|未结算" });
        QCOMPARE(rowCount("hyxfjl"), 0);
        QCOMPARE(rowCount("dxfsjl"), 0);
    }

private slots:
    void init()
    {
        s_ = std::make_unique<OrderScreens>();
        dm().setOperatorName(QStringLiteral("管理员")); // 查找会员 asks for 会员档案
        yybh_ = OrderScreens::seedOrder("越野车", "", { { "洗车", 35 } }).yybh;
        // Discounts are stored in ten-thousandths, as the lookup rows show: 8000 displays as 0.80
        // and 9000 as 0.90.
        OrderScreens::exec("insert into hyklx(hyklx,zk) values('金卡',8000),('银卡',9000)");
        // jfl 5000 gives half a point per unit paid, so 28 earns 14. xfsendmsg turns on the
        // settlement message, whose placeholders become card, amount, balance and points.
        OrderScreens::exec("update xtcs set jfl=5000,xfsendmsg=1,xfmsg='[CardNO.] [ConsumeAmount] [Blance] [Points]'");
        seedMember("1001", "金卡", "13800000001", "100");
        // 1002's balance of 27.6 displays as 28 but is short of 28. 1003 has no card type, so its
        // discount is 1.00.
        seedMember("1002", "银卡", "13800000002", "27.6");
        seedMember("1003", "", "13800000003", "50");
        // 1004 is reported lost. 2001 and 2002 share one mobile, so a lookup by that mobile is
        // ambiguous.
        seedMember("1004", "金卡", "13800000004", "50", "挂失");
        seedMember("2001", "金卡", "13900000009", "50");
        seedMember("2002", "银卡", "13900000009", "50");
    }
    void cleanup()
    {
        // Fails when a test queued an answer for a prompt that never appeared.
        QVERIFY(s_->prompt().allAnswersUsed());
        checkout().close();
        s_.reset();
    }

    void lookupsFillTheDiscountedTotal_data()
    {
        QTest::addColumn<QString>("by");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // 35 × 0.80 proposes 28. 35 × 0.90 is 31.5, shown as 32, just as the balance 27.6 shows as
        // 28. Blanks typed around a card number stay in the field, yet card 1002 is still found.
        QTest::newRow("card, 0.8") << "card"
                                   << "1001"
                                   << "1001|13800000001|金卡|张1001|100|0.80|35|28";
        QTest::newRow("card blanks, 0.9") << "card"
                                          << " 1002 "
                                          << " 1002 |13800000002|银卡|张1002|28|0.90|35|32";
        QTest::newRow("mobile, no type") << "mobile"
                                         << "13800000003"
                                         << "1003|13800000003||张1003|50|1.00|35|35";
        QTest::newRow("picked in the browser") << "browser"
                                               << "1001"
                                               << "1001|13800000001|金卡|张1001|100|0.80|35|28";
    }
    void lookupsFillTheDiscountedTotal()
    {
        QFETCH(QString, by);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QStringList opened;
        // The handler stands in for the member browser: it selects the typed card in the grid and
        // picks it, then returns 0. For the "browser" row this is the only way a member gets
        // filled.
        s_->fx().onModal([&](QDialog &d) {
            opened << d.objectName();
            auto &browser = static_cast<MemberBrowser &>(d);
            d.show();
            if (browser.membersGrid->selectWhere("hykh", typed))
                browser.pickCard();
            return 0;
        });
        showCheckout();
        if (by == "card")
            enter(checkout().cardNumberEdit, typed);
        else if (by == "mobile")
            enter(checkout().mobileEdit, typed);
        else
            QTest::mouseClick(checkout().findMemberButton, Qt::LeftButton);
        QCOMPARE(shownMember(), shown);
        // After every successful lookup, focus lands on the discounted total with its whole text
        // selected, ready to be overwritten.
        QCOMPARE(checkout().focusWidget(), checkout().discountedTotalEdit);
        QCOMPARE(checkout().discountedTotalEdit->selectedText(), checkout().discountedTotalEdit->text());
        // The browser opens only when the find button is clicked. It ends hidden, with callerName
        // cleared.
        QCOMPARE(opened, by == "browser" ? QStringList { "hydaFrm" } : QStringList());
        QVERIFY(!screens().memberBrowser->isVisible());
        QCOMPARE(screens().memberBrowser->callerName, QString());
        QCOMPARE(s_->prompt().shown(), Shown {});
    }

    void lookupsThatFillNothing()
    {
        QStringList opened;
        s_->fx().onModal([&](QDialog &d) {
            opened << d.objectName() + u':' + static_cast<MemberBrowser &>(d).callerName;
            return 0;
        });
        showCheckout();
        // A lost card warns once and fills nothing. The typed number and the focus stay in the
        // card field.
        enter(checkout().cardNumberEdit, "1004");
        QCOMPARE(s_->prompt().texts(), QStringList { "卡号1004状态为挂失" });
        QCOMPARE(shownMember(), "1004||||||35|35");
        QCOMPARE(checkout().focusWidget(), checkout().cardNumberEdit);

        // Two matches open the browser with caller jzFrm. The handler returns without picking, so
        // nothing is filled.
        enter(checkout().mobileEdit, "13900000009"); // two members
        QCOMPARE(opened, QStringList { "hydaFrm:jzFrm" });
        enter(checkout().mobileEdit, "13999999999"); // none: the mobile field is cleared too
        QCOMPARE(shownMember(), "||||||35|35");
        // An unknown card number fills nothing and does not warn. The one prompt counted below is
        // the lost-card warning.
        enter(checkout().cardNumberEdit, "9999");
        QCOMPARE(shownMember(), "9999||||||35|35");
        QCOMPARE(s_->prompt().shown().size(), 1);
    }

    void settleChecksInOrder_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("hykh"); // put over the looked-up card number; "-" keeps it
        QTest::addColumn<QString>("sj");
        QTest::addColumn<QString>("zhje");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("focus");
        // Rows follow the order of the checks: each row passes every earlier check and fails just
        // one. The focus column names the widget the failing check leaves focused.
        QTest::newRow("no member") << ""
                                   << "-"
                                   << "-"
                                   << "-" << Shown { { Kind::Warn, "请刷会员卡！" } } << "edt_hykh";
        QTest::newRow("no card number") << "1001"
                                        << ""
                                        << "-"
                                        << "-" << Shown { { Kind::Warn, "会员卡号项未填，请填好！" } } << "edt_hykh";
        QTest::newRow("no mobile") << "1001"
                                   << "-"
                                   << ""
                                   << "-" << Shown { { Kind::Warn, "手机项未填，请填好！" } } << "edt_sj";
        QTest::newRow("unknown card") << "1001"
                                      << "9999"
                                      << "-"
                                      << "-" << Shown { { Kind::Warn, "没有些会员卡号！" } } << "edt_hykh";
        QTest::newRow("not an amount") << "1001"
                                       << "-"
                                       << "-"
                                       << "abc" << Shown { { Kind::Warn, "请按格式输入折后金额！" } } << "edt_zhje";
        // The displayed balance is 28, but the check uses the stored 27.6, so paying 28 is
        // refused.
        QTest::newRow("stored 27.6 shown as 28") << "1002"
                                                 << "-"
                                                 << "-"
                                                 << "28" << Shown { { Kind::Warn, "该会员卡余额不足！" } } << "btn_1";
        // Every check passes, and the confirmation is answered no.
        QTest::newRow("cancelled") << "1001"
                                   << "-"
                                   << "-"
                                   << "-" << Shown { { Kind::Ask, "确定要对此单据进行结帐操作吗？" } } << "btn_1";
    }
    void settleChecksInOrder()
    {
        QFETCH(QString, card);
        QFETCH(QString, hykh);
        QFETCH(QString, sj);
        QFETCH(QString, zhje);
        QFETCH(Shown, shown);
        QFETCH(QString, focus);
        showCheckout();
        if (!card.isEmpty())
            enter(checkout().cardNumberEdit, card);
        // A value other than "-" is put over the looked-up one without Return, so no new lookup
        // runs.
        if (hykh != "-")
            checkout().cardNumberEdit->setText(hykh);
        if (sj != "-")
            checkout().mobileEdit->setText(sj);
        if (zhje != "-")
            checkout().discountedTotalEdit->setText(zhje);
        // Only the confirmation row needs a queued answer. Answering false cancels the settlement.
        if (shown.last().kind == Kind::Ask)
            s_->prompt().answer(false);
        // Focus is placed on the settle button first, so rows whose check moves no focus expect it
        // to stay on that button.
        checkout().settleButton->setFocus();
        QTest::mouseClick(checkout().settleButton, Qt::LeftButton);
        QCOMPARE(s_->prompt().shown(), shown);
        QCOMPARE(checkout().focusWidget()->objectName(), focus);
        QVERIFY(checkout().isVisible());
        verifyNothingSettled();
    }

    void editedCardNumberMustBeLookedUpAgain()
    {
        showCheckout();
        enter(checkout().cardNumberEdit, "1001");
        // Editing a looked-up number clears type, name, balance and discount but keeps the mobile
        // and the proposed 28. Settling then treats the member as never looked up.
        QTest::keyClick(checkout().cardNumberEdit, Qt::Key_Backspace);
        QTest::keyClicks(checkout().cardNumberEdit, "2");
        QCOMPARE(shownMember(), "1002|13800000001|||||35|28");
        QTest::mouseClick(checkout().settleButton, Qt::LeftButton);
        QCOMPARE(s_->prompt().texts(), QStringList { "请刷会员卡！" });
        verifyNothingSettled();
    }

    void settlesFromTheBusinessEntryScreen_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("zhje"); // typed over the proposal; empty keeps it
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        // 28 = 35 × 0.80 leaves 100 − 28 = 72 and earns 14 points. Typing 30 leaves 70 and earns
        // 15. Card 1003 pays exactly its balance of 50, leaving 0 with 25 points, so an equal
        // amount is allowed.
        QTest::newRow("proposed 28") << "1001"
                                     << ""
                                     << "72/14"
                                     << "1001 28 72 14";
        QTest::newRow("overwritten 30") << "1001"
                                        << "30"
                                        << "70/15"
                                        << "1001 30 70 15";
        QTest::newRow("equal to the stored balance") << "1003"
                                                     << "50"
                                                     << "0/25"
                                                     << "1003 50 0 25";
    }
    void settlesFromTheBusinessEntryScreen()
    {
        QFETCH(QString, card);
        QFETCH(QString, zhje);
        QFETCH(QString, after);
        QFETCH(QString, message);
        QString handed;
        // Runs when the entry screen's settle button opens the checkout. It records the total,
        // proposal and order number handed over, settles with the confirmation answered yes, and
        // checks that the dialog closed.
        s_->show([&](QDialog &d) {
            auto *checkout = qobject_cast<CheckoutDialog *>(&d);
            QVERIFY(checkout);
            handed = checkout->totalEdit->text() + u'|' + checkout->discountedTotalEdit->text() + u'|'
                + checkout->orderNumber;
            enter(checkout->cardNumberEdit, card);
            if (!zhje.isEmpty()) {
                // Selecting all first makes the typed amount replace the proposal rather than
                // append to it.
                checkout->discountedTotalEdit->selectAll();
                QTest::keyClicks(checkout->discountedTotalEdit, zhje);
            }
            s_->prompt().answer(true);
            QTest::mouseClick(checkout->settleButton, Qt::LeftButton);
            QVERIFY(!checkout->isVisible());
        });
        QCOMPARE(s_->frm()->ordersGrid->rowCount(), 1);
        QTest::mouseClick(s_->frm()->settleButton, Qt::LeftButton);
        QCOMPARE(handed, "35|35|" + yybh_);
        QCOMPARE(s_->prompt().texts(), QStringList { "确定要对此单据进行结帐操作吗？" });
        const QString paid = zhje.isEmpty() ? QStringLiteral("28") : zhje;
        QCOMPARE(OrderScreens::orders(), QStringList { yybh_ + "|越野车||35|" + paid + "|已结算" });
        QCOMPARE(cardOf(card.toLatin1().constData()), after);
        // The message fills the template set in init with card, amount paid, balance left and
        // points.
        QCOMPARE(rowOf("select dxnr from dxfsjl")["dxnr"].toString(), message);
        // After settling, the entry screen's list holds no unsettled order, and so shows no lines.
        QCOMPARE(s_->frm()->ordersGrid->rowCount(), 0); // the settled order left the list
        QCOMPARE(s_->frm()->linesGrid->rowCount(), 0); // and its lines with it
    }

    void walkInFromTheBusinessEntryScreen_data()
    {
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("paid");
        QTest::newRow("四舍五入到元") << "四舍五入到元"
                                      << "121"
                                      << "121";
        QTest::newRow("不取整") << "不取整"
                                << "120.50"
                                << "120.5";
        QTest::newRow("抹零") << "抹零"
                              << "120"
                              << "120";
    }
    void walkInFromTheBusinessEntryScreen()
    {
        QFETCH(QString, rounding);
        QFETCH(QString, shown);
        QFETCH(QString, paid);
        // Finds the rounding mode by its display name and sets it.
        for (Checkout::Rounding r : Checkout::roundings())
            if (Checkout::roundingName(r) == rounding)
                Checkout::SetRounding(r);
        // 1205000 is stored for 120.5, so the three rows round it to 121, show it unrounded as
        // 120.50, or drop the fraction to 120.
        dm().exec(QStringLiteral("update yydj set hjje=1205000,ssje=1205000"));
        QString handed;
        QStringList methods;
        s_->show([&](QDialog &d) {
            auto *checkout = qobject_cast<CheckoutDialog *>(&d);
            QVERIFY(checkout);
            handed = checkout->totalEdit->text();
            // The method combo starts on 现金 and is switched to 支付宝. The confirmation text then
            // names the chosen method.
            auto *method = byLabel<QComboBox>(*checkout, QStringLiteral("收款方式："));
            QVERIFY(method);
            for (int i = 0; i < method->count(); ++i)
                methods << method->itemText(i);
            QCOMPARE(method->currentText(), QStringLiteral("现金"));
            method->setCurrentIndex(method->findText(QStringLiteral("支付宝")));
            s_->prompt().answer(true);
            QTest::mouseClick(checkout->walkInButton, Qt::LeftButton);
            QVERIFY(!checkout->isVisible());
        });
        QTest::mouseClick(s_->frm()->settleButton, Qt::LeftButton);
        QCOMPARE(handed, shown);
        QCOMPARE(methods, (QStringList { "现金", "微信", "支付宝", "银行卡" }));
        QCOMPARE(s_->prompt().texts(), QStringList { "确定要对此单据进行散客结帐吗？收款方式：支付宝" });
        QCOMPARE(OrderScreens::orders(), QStringList { yybh_ + "|越野车||120.5|" + paid + "|已结算" });
        QCOMPARE(rowCount("hyxfjl"), 0);
        // The walk-in writes one payment row with the method, the amount paid, category 散客 and the
        // operator set in init. It writes no consumption row because there is no member.
        const QVariantMap pay = rowOf("select f.mc,p.je,p.lb,p.czy from skjl p join skfs f on f.id=p.fsid");
        QCOMPARE(QStringList({ pay["mc"].toString(), Money::fromDbOrZero(pay["je"]).toPlainString(),
                                 pay["lb"].toString(), pay["czy"].toString() })
                     .join(u'|'),
            "支付宝|" + paid + "|散客|管理员");
        QCOMPARE(s_->frm()->ordersGrid->rowCount(), 0);
    }

    void walkInRefusedWhenTheOrderChangedMeanwhile()
    {
        showCheckout();
        // A line added at another desk after the screen showed the total.
        dm().exec(QStringLiteral("update yydj set hjje=400000"));
        s_->prompt().answer(true);
        // The confirmation is answered yes, and only then does the re-check of the stored total
        // refuse. The dialog stays open and no payment row is written.
        QTest::mouseClick(checkout().walkInButton, Qt::LeftButton);
        QCOMPARE(s_->prompt().texts(),
            (QStringList { "确定要对此单据进行散客结帐吗？收款方式：现金", "单据金额已改变，请重新结帐！" }));
        QVERIFY(checkout().isVisible());
        QCOMPARE(rowCount("skjl"), 0);
        // Puts the stored total back to 35.
        dm().exec(QStringLiteral("update yydj set hjje=350000"));
    }
};

CARWASH_TEST(TestCheckout)
#include "test_checkout.moc"
