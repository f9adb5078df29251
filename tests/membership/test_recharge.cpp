/*
 * Tests the recharge dialog (会员充值) on its own, then an issue followed by a recharge through the
 * main window. RechargeTest keeps one dialog for the run and seeds two cards in init: a normal
 * card 1001 with balance 1000000 and 3 visits, and LOST7 with status 挂失. lookUp types a number and
 * presses Enter, which fills the display fields from hyda. The recharge button asks, then writes
 * an hyczjl record and adds the amount and visits to the card. CardRoundTripTest drives each
 * dialog from a ScreenFixture modal handler as the main window opens it.
 */
#include "app/mainwindow.h"
#include "cardtyping.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "membership/issuecarddialog.h"
#include "membership/rechargedialog.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace cardtest;

class RechargeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    std::unique_ptr<RechargeDialog> frm_; // one screen for the whole run, as in the program

    // Enter in the card number edit is what triggers the lookup.
    void lookUp(const QString &cardNo)
    {
        type(frm_->cardNumberEdit, cardNo);
        QTest::keyClick(frm_->cardNumberEdit, Qt::Key_Return);
    }
    // Reads one card's visits; with no such row the empty QVariant gives 0.
    static int sycs(const char *card)
    {
        return dm()
            .scalar(QStringLiteral("select sycs from hyda where hykh=:h"), { { "h", QString::fromLatin1(card) } })
            .toInt();
    }

private slots:
    void initTestCase() { frm_ = std::make_unique<RechargeDialog>(); }
    void cleanupTestCase() { frm_.reset(); }
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // 1000000 is 100 at ten thousand per unit, the scale that 12.5 → 125000 shows below.
        seedCard({ .hykh = QStringLiteral("1001"),
            .xm = QStringLiteral("张三"),
            .sj = QStringLiteral("13800000001"),
            .cx = QStringLiteral("轿车"),
            .cphm = QStringLiteral("A12345"),
            .zt = QStringLiteral("正常"),
            .sycs = 3,
            .ye = 1000000 });
        // A lost card with one visit and no balance, used to show recharging ignores the status.
        seedCard({ .hykh = QStringLiteral("LOST7"),
            .xm = QStringLiteral("李四"),
            .sj = QStringLiteral("13800000002"),
            .cx = QStringLiteral("越野车"),
            .cphm = QStringLiteral("B1"),
            .zt = QStringLiteral("挂失"),
            .sycs = 1,
            .ye = 0 });
        QVERIFY(showScreen(*frm_));
    }
    void cleanup()
    {
        frm_->hide();
        Clock::set({});
        db_.reset();
    }

    void labelsNameTheirControls()
    {
        const std::pair<const char *, const char *> pairs[] = {
            { "会员卡号：", "edt_hykh" },
            { "姓名：", "edt_xm" },
            { "手机：", "edt_sj" },
            { "车型：", "cob_cx" },
            { "车牌号码：", "edt_cphm" },
            { "充值金额：", "edt_czje" },
            { "可用次数：", "edt_kycs" },
            { "收款方式：", "cob_skfs" },
        };
        for (const auto &[text, control] : pairs)
            QCOMPARE(buddyName(*frm_, text), QString::fromLatin1(control));
        QCOMPARE(frm_->windowTitle(), QStringLiteral("会员充值"));
        QCOMPARE(frm_->rechargeButton->text(), QStringLiteral("充值"));
        QCOMPARE(frm_->cancelButton->text(), QStringLiteral("取消"));
        // The display fields are skipped: Tab goes from the card number to the amount.
        for (QWidget *w : { static_cast<QWidget *>(frm_->nameEdit), static_cast<QWidget *>(frm_->mobileEdit),
                 static_cast<QWidget *>(frm_->carModelCombo), static_cast<QWidget *>(frm_->plateEdit) })
            QVERIFY(!w->isEnabled());
        // Tab from the card number skips the disabled display fields.
        frm_->cardNumberEdit->setFocus();
        QTest::keyClick(frm_->cardNumberEdit, Qt::Key_Tab);
        QCOMPARE(focusName(*frm_), QStringLiteral("edt_czje"));
    }

    void lookupFillsTheCard()
    {
        ScriptedPrompt prompt;
        // Amount and visits are typed first, so the lookup is seen clearing them.
        type(frm_->amountEdit, QStringLiteral("9"));
        type(frm_->visitsEdit, QStringLiteral("9"));
        // The padded number is found, so the lookup trims it.
        lookUp(QStringLiteral(" 1001 "));
        QVERIFY(prompt.shown().isEmpty());
        QCOMPARE(frm_->nameEdit->text(), QStringLiteral("张三"));
        QCOMPARE(frm_->mobileEdit->text(), QStringLiteral("13800000001"));
        QCOMPARE(frm_->carModelCombo->currentText(), QStringLiteral("轿车"));
        // The combo holds no items; the lookup sets the model only as its text.
        QCOMPARE(frm_->carModelCombo->count(), 0);
        QCOMPARE(frm_->plateEdit->text(), QStringLiteral("A12345"));
        QCOMPARE(frm_->amountEdit->text(), QString());
        QCOMPARE(frm_->visitsEdit->text(), QString());
        // After a lookup, focus moves on to the amount.
        QCOMPARE(focusName(*frm_), QStringLiteral("edt_czje"));
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 0);

        // A change of the number clears name and mobile, not model and plate.
        QTest::keyClick(frm_->cardNumberEdit, Qt::Key_Backspace);
        QCOMPARE(frm_->nameEdit->text(), QString());
        QCOMPARE(frm_->mobileEdit->text(), QString());
        QCOMPARE(frm_->carModelCombo->currentText(), QStringLiteral("轿车"));
        QCOMPARE(frm_->plateEdit->text(), QStringLiteral("A12345"));

        // The next show starts empty.
        frm_->hide();
        QVERIFY(showScreen(*frm_));
        // After reopening, every edit and the model text are empty.
        for (QLineEdit *e : { frm_->cardNumberEdit, frm_->nameEdit, frm_->mobileEdit, frm_->plateEdit, frm_->amountEdit,
                 frm_->visitsEdit })
            QCOMPARE(e->text(), QString());
        QCOMPARE(frm_->carModelCombo->currentText(), QString());
        QCOMPARE(focusName(*frm_), QStringLiteral("edt_hykh"));
    }

    void lookupOfUnknownCard()
    {
        ScriptedPrompt prompt;
        // An unknown card warns, then puts focus back on the number and selects it for retyping.
        lookUp(QStringLiteral("9999"));
        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Warn, QStringLiteral("该会员卡号不存在！") } }));
        QCOMPARE(focusName(*frm_), QStringLiteral("edt_hykh"));
        QCOMPARE(frm_->cardNumberEdit->selectedText(), QStringLiteral("9999"));
        QCOMPARE(frm_->nameEdit->text(), QString());

        // Enter on a blank number does nothing at all.
        prompt.clear();
        frm_->cardNumberEdit->clear();
        // A blank number raises no box, so nothing is looked up.
        lookUp(QStringLiteral("  "));
        QVERIFY(prompt.shown().isEmpty());
        QVERIFY(frm_->isVisible());
    }

    void digitFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Only digits are kept, so 12.5 becomes 125 and -3a7 becomes 37.
        QTest::newRow("decimal point") << QStringLiteral("12.5") << QStringLiteral("125");
        QTest::newRow("minus sign and letters") << QStringLiteral("-3a7 ") << QStringLiteral("37");
        QTest::newRow("digits") << QStringLiteral("0123456789") << QStringLiteral("0123456789");
    }
    void digitFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        for (QLineEdit *e : { frm_->amountEdit, frm_->visitsEdit }) {
            type(e, typed);
            QCOMPARE(e->text(), kept);
            // Backspace then removes the last kept digit.
            QTest::keyClick(e, Qt::Key_Backspace);
            QCOMPARE(e->text(), kept.chopped(1));
        }
    }

    void rechargeWithoutLookupWritesEmptyName()
    {
        Clock::set([] { return QDateTime(QDate(2026, 6, 1), QTime(8, 0, 0)); });
        ScriptedPrompt prompt;
        prompt.answer(true);
        type(frm_->cardNumberEdit, QStringLiteral("1001"));
        // Typed 12.5 keeps 125, stored as 1250000. The balance goes from 1000000 to 2250000 and
        // the visits from 3 to 8.
        type(frm_->amountEdit, QStringLiteral("12.5"));
        type(frm_->visitsEdit, QStringLiteral("5"));
        QTest::mouseClick(frm_->rechargeButton, Qt::LeftButton);

        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Ask, QStringLiteral("确定要进行充值操作吗？") },
                { Prompt::Kind::Warn, QStringLiteral("充值成功！") } }));
        QVERIFY(!frm_->isVisible());
        QCOMPARE(frm_->result(), int(QDialog::Accepted));
        const QList<QVariantMap> recs = rowsOf(QStringLiteral("select * from hyczjl"));
        QCOMPARE(recs.size(), 1);
        const QVariantMap &rec = recs.first();
        QCOMPARE(rec.value("rq").toString(), QStringLiteral("2026-06-01 08:00:00"));
        QCOMPARE(rec.value("hykh").toString(), QStringLiteral("1001"));
        // Without a lookup the record's name is an empty string, not NULL, and the card's own name
        // is left untouched.
        QVERIFY(!rec.value("xm").isNull());
        QCOMPARE(rec.value("xm").toString(), QString());
        QCOMPARE(rec.value("lsye").toLongLong(), 1000000);
        QCOMPARE(rec.value("czje").toLongLong(), 1250000); // 12.5 typed is 125
        QCOMPARE(rec.value("ye").toLongLong(), 2250000);
        QCOMPARE(rec.value("kycs").toInt(), 5);
        QCOMPARE(sycs("1001"), 8);
        QCOMPARE(
            dm().scalar(QStringLiteral("select xm from hyda where hykh='1001'")).toString(), QStringLiteral("张三"));
    }

    void thePaymentMethodChosenIsStoredWithTheRecharge_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: as preselected
        QTest::addColumn<QString>("stored");
        QTest::newRow("preselected") << QString() << "现金";
        QTest::newRow("微信") << "微信"
                              << "微信";
    }
    void thePaymentMethodChosenIsStoredWithTheRecharge()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        // Found through its label's buddy rather than a member pointer.
        auto *method = frm_->findChild<QComboBox *>(buddyName(*frm_, "收款方式："));
        QVERIFY(method);
        QCOMPARE(method->currentText(), QStringLiteral("现金"));
        if (!chosen.isEmpty())
            method->setCurrentIndex(method->findText(chosen));
        // The current operator is stored on the payment as czy.
        dm().setOperatorName(QStringLiteral("小李"));
        ScriptedPrompt prompt;
        prompt.answer(true);
        lookUp(QStringLiteral("1001"));
        type(frm_->amountEdit, QStringLiteral("30"));
        type(frm_->visitsEdit, QStringLiteral("1"));
        QTest::mouseClick(frm_->rechargeButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), (QStringList { "确定要进行充值操作吗？", "充值成功！" }));
        // The join to hyczjl has no condition; with one recharge record, it pairs the payment with
        // that record so glid can be compared with its id.
        const QVariantMap pay = rowOf(QStringLiteral(
            "select f.mc,p.je,p.lb,p.czy,p.glid,r.id as rid from skjl p join skfs f on f.id=p.fsid, hyczjl r"));
        QCOMPARE(rowCount(QStringLiteral("skjl")), 1);
        QCOMPARE(pay["mc"].toString(), stored);
        // 30 is stored as 300000.
        QCOMPARE(pay["je"].toLongLong(), 300000);
        QCOMPARE(pay["lb"].toString(), QStringLiteral("充值"));
        QCOMPARE(pay["czy"].toString(), QStringLiteral("小李"));
        QCOMPARE(pay["glid"].toLongLong(), pay["rid"].toLongLong());
        // The next showing starts from cash again.
        frm_->hide();
        // Reopening resets the method to cash whatever was chosen.
        QVERIFY(showScreen(*frm_));
        QCOMPARE(method->currentText(), QStringLiteral("现金"));
    }

    void lostCardCanBeRecharged()
    {
        ScriptedPrompt prompt;
        prompt.answer(true);
        lookUp(QStringLiteral("LOST7"));
        // Zero amount and zero visits are accepted.
        type(frm_->amountEdit, QStringLiteral("0"));
        type(frm_->visitsEdit, QStringLiteral("0"));
        QTest::mouseClick(frm_->rechargeButton, Qt::LeftButton);
        QCOMPARE(
            prompt.texts(), (QStringList { QStringLiteral("确定要进行充值操作吗？"), QStringLiteral("充值成功！") }));
        QCOMPARE(
            rowCount(QStringLiteral("hyczjl"), QStringLiteral("hykh='LOST7' and xm='李四' and czje=0 and kycs=0")), 1);
        // The lost card keeps its single visit and its 挂失 status.
        QCOMPARE(sycs("LOST7"), 1);
        QCOMPARE(
            dm().scalar(QStringLiteral("select zt from hyda where hykh='LOST7'")).toString(), QStringLiteral("挂失"));
    }

    void refusedRecharges_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("visits");
        QTest::addColumn<bool>("confirm");
        // Every box expected, in order; kind and text must both match.
        QTest::addColumn<QList<ScriptedPrompt::Shown>>("boxes");
        using S = ScriptedPrompt::Shown;
        const S ask { Prompt::Kind::Ask, QStringLiteral("确定要进行充值操作吗？") };
        // An unknown card is refused with a warning before any question.
        QTest::newRow("unknown card") << QStringLiteral("9999") << QStringLiteral("50") << QStringLiteral("5") << true
                                      << QList<S> { { Prompt::Kind::Warn, QStringLiteral("该会员卡不存在！") } };
        QTest::newRow("cancelled") << QStringLiteral("1001") << QStringLiteral("50") << QStringLiteral("5") << false
                                   << QList<S> { ask };
        // Empty amount or visits are reported as errors only after the question is answered yes.
        QTest::newRow("empty amount") << QStringLiteral("1001") << QString() << QStringLiteral("5") << true
                                      << QList<S> { ask,
                                             { Prompt::Kind::Error, QStringLiteral("充值金额不是有效的数字！") } };
        QTest::newRow("empty visits") << QStringLiteral("1001") << QStringLiteral("50") << QString() << true
                                      << QList<S> { ask,
                                             { Prompt::Kind::Error, QStringLiteral("可用次数不是有效的整数！") } };
        // 99999999999 does not fit a 32-bit integer, so it is refused as not a valid integer.
        QTest::newRow("visits beyond 32 bits")
            << QStringLiteral("1001") << QStringLiteral("50") << QStringLiteral("99999999999") << true
            << QList<S> { ask, { Prompt::Kind::Error, QStringLiteral("可用次数不是有效的整数！") } };
    }
    void refusedRecharges()
    {
        QFETCH(QString, card);
        QFETCH(QString, amount);
        QFETCH(QString, visits);
        QFETCH(bool, confirm);
        QFETCH(QList<ScriptedPrompt::Shown>, boxes);
        ScriptedPrompt prompt;
        // An answer is queued only for card 1001, because the unknown card never asks.
        if (card == QStringLiteral("1001"))
            prompt.answer(confirm);
        type(frm_->cardNumberEdit, card);
        type(frm_->amountEdit, amount);
        type(frm_->visitsEdit, visits);
        // Focus starts on the amount, so the unknown-card case proves focus returns to the number.
        frm_->amountEdit->setFocus();
        QTest::mouseClick(frm_->rechargeButton, Qt::LeftButton);
        QCOMPARE(prompt.shown(), boxes);
        QVERIFY(frm_->isVisible());
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 0);
        QCOMPARE(sycs("1001"), 3);
        // A refusal keeps the amount as typed.
        QCOMPARE(frm_->amountEdit->text(), amount);
        if (card == QStringLiteral("9999")) {
            QCOMPARE(focusName(*frm_), QStringLiteral("edt_hykh"));
            QCOMPARE(frm_->cardNumberEdit->selectedText(), card);
        }
    }

    void pastedDecimalAmountConverts()
    {
        ScriptedPrompt prompt;
        prompt.answer(true);
        lookUp(QStringLiteral("1001"));
        // setText skips the key filter, so the point stays: 12.5 is stored as 125000.
        frm_->amountEdit->setText(QStringLiteral("12.5")); // as a paste puts it there
        type(frm_->visitsEdit, QStringLiteral("1"));
        QTest::mouseClick(frm_->rechargeButton, Qt::LeftButton);
        QCOMPARE(dm().scalar(QStringLiteral("select czje from hyczjl")).toLongLong(), 125000);
    }

    void cancelButtonClosesWithoutWriting()
    {
        ScriptedPrompt prompt;
        // Cancel after a lookup and an amount still writes nothing.
        lookUp(QStringLiteral("1001"));
        type(frm_->amountEdit, QStringLiteral("50"));
        QTest::mouseClick(frm_->cancelButton, Qt::LeftButton);
        QVERIFY(!frm_->isVisible());
        QVERIFY(prompt.shown().isEmpty());
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 0);
    }
};

// Issue a card and recharge it through the program's own screens, opened from the main window's entries.
class CardRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void issueThenRecharge()
    {
        // The fixture supplies the program's screens, main window and shared prompt for this test.
        ScreenFixture fx;
        dm().setOperatorName(QStringLiteral("管理员"));
        ScriptedPrompt &prompt = fx.prompt();
        // One yes for issuing and one for recharging; allAnswersUsed below checks that both were
        // taken.
        prompt.answer(true).answer(true);

        fx.setClock(QDateTime(QDate(2026, 7, 1), QTime(9, 0, 0)));
        QStringList opened;
        // Records each modal's object name and drives only the issue dialog; any other dialog
        // returns -1 at once.
        fx.onModal([&opened](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() != QStringLiteral("blhykFrm"))
                return -1;
            auto &frm = static_cast<IssueCardDialog &>(d);
            // The handler shows the screen itself before typing and gives up with -1 if the show
            // fails.
            if (!showScreen(frm))
                return -1;
            type(frm.cardNumberEdit, QStringLiteral("8001"));
            type(frm.nameEdit, QStringLiteral("周七"));
            type(frm.mobileEdit, QStringLiteral("13600000008"));
            type(frm.carModelCombo, QStringLiteral("轿车"));
            type(frm.plateEdit, QStringLiteral("D888"));
            type(frm.amountEdit, QStringLiteral("100"));
            type(frm.visitsEdit, QStringLiteral("10"));
            QTest::mouseClick(frm.issueButton, Qt::LeftButton);
            return frm.result();
        });
        // The main window's issue entry opens the dialog, and the handler above runs it.
        screens().mainWindow->openIssueCard(); // 办理会员卡
        QCOMPARE(screens().issueCardDialog->result(), int(QDialog::Accepted));

        // A later time, so the two records get different dates.
        fx.setClock(QDateTime(QDate(2026, 7, 2), QTime(17, 30, 0)));
        // Replaces the handler: now only the recharge dialog is driven.
        fx.onModal([&opened](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() != QStringLiteral("hyczFrm"))
                return -1;
            auto &frm = static_cast<RechargeDialog &>(d);
            if (!showScreen(frm))
                return -1;
            type(frm.cardNumberEdit, QStringLiteral("8001"));
            QTest::keyClick(frm.cardNumberEdit, Qt::Key_Return);
            type(frm.amountEdit, QStringLiteral("50"));
            type(frm.visitsEdit, QStringLiteral("5"));
            QTest::mouseClick(frm.rechargeButton, Qt::LeftButton);
            return frm.result();
        });
        screens().mainWindow->openRecharge(); // 充值
        QCOMPARE(screens().rechargeDialog->result(), int(QDialog::Accepted));
        QCOMPARE(opened, (QStringList { QStringLiteral("blhykFrm"), QStringLiteral("hyczFrm") }));

        // Issuing shows no success box but recharging does, so three texts appear.
        QCOMPARE(prompt.texts(),
            (QStringList { QStringLiteral("确定要办理此卡吗？"), QStringLiteral("确定要进行充值操作吗？"),
                QStringLiteral("充值成功！") }));
        QVERIFY(prompt.allAnswersUsed());
        const QList<QVariantMap> cards = rowsOf(QStringLiteral("select * from hyda where hykh='8001'"));
        QCOMPARE(cards.size(), 1);
        // Visits are 10 + 5 = 15, and the balance is 100 + 50 = 150 at ten thousand per unit.
        QCOMPARE(cards[0].value("sycs").toInt(), 15);
        QCOMPARE(cards[0].value("ye").toLongLong(), 1500000);
        const QList<QVariantMap> recs = rowsOf(QStringLiteral("select * from hyczjl where hykh='8001' order by id"));
        QCOMPARE(recs.size(), 2);
        QCOMPARE(recs[0].value("rq").toString(), QStringLiteral("2026-07-01 09:00:00"));
        QCOMPARE(recs[0].value("xm").toString(), QStringLiteral("周七"));
        // The issue record starts from a previous balance of 0.
        QCOMPARE(recs[0].value("lsye").toLongLong(), 0);
        QCOMPARE(recs[0].value("czje").toLongLong(), 1000000);
        QCOMPARE(recs[0].value("ye").toLongLong(), 1000000);
        QCOMPARE(recs[0].value("kycs").toInt(), 10);
        QCOMPARE(recs[1].value("rq").toString(), QStringLiteral("2026-07-02 17:30:00"));
        QCOMPARE(recs[1].value("xm").toString(), QStringLiteral("周七"));
        // The recharge record's previous balance equals the issue record's balance, 1000000.
        QCOMPARE(recs[1].value("lsye").toLongLong(), 1000000);
        QCOMPARE(recs[1].value("czje").toLongLong(), 500000);
        QCOMPARE(recs[1].value("ye").toLongLong(), 1500000);
        QCOMPARE(recs[1].value("kycs").toInt(), 5);
    }
};

CARWASH_TEST(RechargeTest)
CARWASH_TEST(CardRoundTripTest)
#include "test_recharge.moc"
