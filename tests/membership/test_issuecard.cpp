/*
 * Tests the card issuing dialog (办理会员卡): label buddies, Enter order, the reset on show, the order
 * and wording of refusals, and what an accepted issue writes to hyda, hyczjl and cxda. One dialog
 * is built in initTestCase and kept for the whole run. init therefore reopens it with showScreen
 * against a new TempDb seeded with card 1001. cleanup hides it, drops any fixed clock and removes
 * the database. fill types every Entry field into its control. valid() passes every check, and
 * data rows change one or two of its fields. ScriptedPrompt records each box shown and supplies
 * the queued answers.
 */
#include "cardtyping.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "membership/issuecarddialog.h"
#include "support/scriptedprompt.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <memory>

using namespace cardtest;

namespace {
// Texts as typed for card number, name, mobile, model, plate, password, confirmation, amount and
// visits, in fill's order.
struct Entry {
    QString hykh, xm, sj, cx, cphm, mm, hdmm, czje, kycs;
};
} // namespace
// Registers Entry as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(Entry)

class IssueCardTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    // Because the screen outlives each test, every test relies on show clearing what the previous
    // one typed.
    std::unique_ptr<IssueCardDialog> frm_; // one screen for the whole run, as in the program

    void fill(const Entry &e)
    {
        type(frm_->cardNumberEdit, e.hykh);
        type(frm_->nameEdit, e.xm);
        type(frm_->mobileEdit, e.sj);
        type(frm_->carModelCombo, e.cx);
        type(frm_->plateEdit, e.cphm);
        type(frm_->passwordEdit, e.mm);
        type(frm_->confirmPasswordEdit, e.hdmm);
        type(frm_->amountEdit, e.czje);
        type(frm_->visitsEdit, e.kycs);
    }
    static Entry valid()
    {
        // Model and both passwords are empty; two empty passwords match. The mobile differs from
        // the seeded card's, and amount 100 and visits 10 are valid.
        return { QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("13800000002"), QString(),
            QStringLiteral("B67890"), QString(), QString(), QStringLiteral("100"), QStringLiteral("10") };
    }

private slots:
    void initTestCase() { frm_ = std::make_unique<IssueCardDialog>(); }
    void cleanupTestCase() { frm_.reset(); }
    void init()
    {
        // Each test gets a new database, while the dialog stays the same.
        db_ = std::make_unique<TempDb>();
        // A card already on file, for the duplicate checks.
        seedCard({ .hykh = QStringLiteral("1001"),
            .xm = QStringLiteral("张三"),
            .sj = QStringLiteral("13900000000"),
            .zt = QStringLiteral("正常"),
            .sycs = 3 });
        // A failed show fails the test here, before its body runs.
        QVERIFY(showScreen(*frm_));
    }
    void cleanup()
    {
        frm_->hide();
        // An empty function drops any fixed time a test set.
        Clock::set({});
        db_.reset();
    }

    void labelsNameTheirControls()
    {
        // Each label text paired with the object name of the control it is buddy to.
        const std::pair<const char *, const char *> pairs[] = {
            { "会员卡号：", "edt_hykh" },
            { "卡类型：", "cob_klx" },
            { "姓名：", "edt_xm" },
            { "手机：", "edt_sj" },
            { "车型：", "cob_cx" },
            { "车牌号码：", "edt_cphm" },
            { "密码：", "edt_mm" },
            { "核对密码：", "edt_hdmm" },
            { "充值金额：", "edt_czje" },
            { "可用次数：", "edt_kycs" },
            { "收款方式：", "cob_skfs" },
        };
        for (const auto &[text, control] : pairs)
            QCOMPARE(buddyName(*frm_, text), QString::fromLatin1(control));
        // The & before B and X marks the Alt mnemonic letter.
        QCOMPARE(frm_->issueButton->text(), QStringLiteral("办卡(&B)"));
        QCOMPARE(frm_->cancelButton->text(), QStringLiteral("取消(&X)"));
        QCOMPARE(frm_->windowTitle(), QStringLiteral("办理会员卡"));
        for (QLineEdit *e : { frm_->passwordEdit, frm_->confirmPasswordEdit }) {
            QCOMPARE(e->echoMode(), QLineEdit::Password);
            // Both password edits hide input and draw '*' for each character.
            QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), int('*'));
        }
    }

    void enterMovesThroughTheControlsInOrder()
    {
        // Created before typing so it records any box that Enter might raise.
        ScriptedPrompt prompt;
        fill(valid());
        frm_->cardNumberEdit->setFocus();
        // Focus expected after each Enter, ending on the button after the payment combo.
        const char *order[] = { "cob_klx", "edt_xm", "edt_sj", "cob_cx", "edt_cphm", "edt_mm", "edt_hdmm", "edt_czje",
            "edt_kycs", "cob_skfs", "btn_1" };
        for (const char *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(focusName(*frm_), QString::fromLatin1(next));
        }
        // Enter on the edits only moved on: nothing was asked or written on the way.
        QVERIFY(prompt.shown().isEmpty());
        // Still only the seeded card: Enter on the last edit did not issue.
        QCOMPARE(rowCount(QStringLiteral("hyda")), 1);
        QVERIFY(frm_->isVisible());
    }

    void showStartsEmptyWithFreshModels()
    {
        // Two stored models, so the reopened combo must reload them from cxda.
        dm().exec(QStringLiteral("insert into cxda(cx)values('轿车')"));
        dm().exec(QStringLiteral("insert into cxda(cx)values('越野车')"));
        // Every field gets text, so the empty compares below prove that show clears them.
        fill({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("x"), QStringLiteral("5"),
            QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9") });
        frm_->hide();
        QVERIFY(showScreen(*frm_));
        for (QLineEdit *e : { frm_->cardNumberEdit, frm_->nameEdit, frm_->mobileEdit, frm_->plateEdit,
                 frm_->passwordEdit, frm_->confirmPasswordEdit, frm_->amountEdit, frm_->visitsEdit })
            QCOMPARE(e->text(), QString());
        // The combo holds an empty entry first, then the two stored models, with the empty one
        // selected.
        QCOMPARE(frm_->carModelCombo->count(), 3);
        QCOMPARE(frm_->carModelCombo->itemText(0), QString());
        QCOMPARE(frm_->carModelCombo->itemText(1), QStringLiteral("轿车"));
        QCOMPARE(frm_->carModelCombo->itemText(2), QStringLiteral("越野车"));
        QCOMPARE(frm_->carModelCombo->currentIndex(), 0);
        QCOMPARE(frm_->carModelCombo->currentText(), QString());
        QCOMPARE(focusName(*frm_), QStringLiteral("edt_hykh"));
    }

    void checksRefuse_data()
    {
        // Columns are the entry, the expected warning, the object name that should get focus, and
        // the text expected to be selected there.
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("selected");
        const Entry v = valid();
        // Returns a copy of valid() with one change applied.
        auto with = [&v](auto change) {
            Entry e = v;
            change(e);
            return e;
        };
        QTest::newRow("card number empty")
            << with([](Entry &e) { e.hykh.clear(); }) << QStringLiteral("请填写会员卡号！")
            << QStringLiteral("edt_hykh") << QString();
        // Blanks alone count as empty, so the card number is trimmed before it is checked.
        QTest::newRow("card number of blanks")
            << with([](Entry &e) { e.hykh = QStringLiteral("   "); }) << QStringLiteral("请填写会员卡号！")
            << QStringLiteral("edt_hykh") << QString();
        // The empty-field checks select nothing: the name of a single blank still expects an empty
        // selection.
        QTest::newRow("name of blanks") << with([](Entry &e) { e.xm = QStringLiteral(" "); })
                                        << QStringLiteral("请填写姓名项！") << QStringLiteral("edt_xm") << QString();
        QTest::newRow("mobile empty") << with([](Entry &e) { e.sj.clear(); }) << QStringLiteral("请填写手机项！")
                                      << QStringLiteral("edt_sj") << QString();
        QTest::newRow("amount empty") << with([](Entry &e) { e.czje.clear(); })
                                      << QStringLiteral("请填写充值金额项，注意数字格式！")
                                      << QStringLiteral("edt_czje") << QString();
        // Number-format failures select the whole entry, so 12a is the expected selection.
        QTest::newRow("amount not a number") << with([](Entry &e) { e.czje = QStringLiteral("12a"); })
                                             << QStringLiteral("请填写充值金额项，注意数字格式！")
                                             << QStringLiteral("edt_czje") << QStringLiteral("12a");
        QTest::newRow("visits empty") << with([](Entry &e) { e.kycs.clear(); })
                                      << QStringLiteral("请填写可用次数项，注意数字格式！")
                                      << QStringLiteral("edt_kycs") << QString();
        QTest::newRow("visits with a fraction") << with([](Entry &e) { e.kycs = QStringLiteral("1.5"); })
                                                << QStringLiteral("请填写可用次数项，注意数字格式！")
                                                << QStringLiteral("edt_kycs") << QStringLiteral("1.5");
        // 2147483648 is one past the largest 32-bit signed integer, so it is refused like any
        // other text that is not a number.
        QTest::newRow("visits beyond 32 bits") << with([](Entry &e) { e.kycs = QStringLiteral("2147483648"); })
                                               << QStringLiteral("请填写可用次数项，注意数字格式！")
                                               << QStringLiteral("edt_kycs") << QStringLiteral("2147483648");
        QTest::newRow("amount below zero") << with([](Entry &e) { e.czje = QStringLiteral("-100"); })
                                           << QStringLiteral("充值金额不能为负数！") << QStringLiteral("edt_czje")
                                           << QStringLiteral("-100");
        QTest::newRow("visits below zero") << with([](Entry &e) { e.kycs = QStringLiteral("-5"); })
                                           << QStringLiteral("充值次数不能为负数！") << QStringLiteral("edt_kycs")
                                           << QStringLiteral("-5");
        // The comparison is exact: a trailing blank or another letter case is a mismatch. Focus
        // goes to the password edit, and both edits are emptied.
        QTest::newRow("confirmation with a trailing blank") << with([](Entry &e) {
            e.mm = QStringLiteral("abc");
            e.hdmm = QStringLiteral("abc ");
        }) << QStringLiteral("密码与核对密码不符！") << QStringLiteral("edt_mm")
                                                            << QString();
        QTest::newRow("confirmation in another case") << with([](Entry &e) {
            e.mm = QStringLiteral("abc");
            e.hdmm = QStringLiteral("ABC");
        }) << QStringLiteral("密码与核对密码不符！") << QStringLiteral("edt_mm")
                                                      << QString();
        // The taken-number lookup trims the entry, yet the selection keeps the text as typed.
        QTest::newRow("card number taken, typed with blanks")
            << with([](Entry &e) { e.hykh = QStringLiteral(" 1001  "); }) << QStringLiteral("该会员卡号已经被占用！")
            << QStringLiteral("edt_hykh") << QStringLiteral(" 1001  ");
        QTest::newRow("mobile taken, typed with blanks")
            << with([](Entry &e) { e.sj = QStringLiteral("  13900000000 "); }) << QStringLiteral("该手机号已经被占用！")
            << QStringLiteral("edt_sj") << QStringLiteral("  13900000000 ");
        // The first failing check in the fixed order is the one reported.
        QTest::newRow("name before amount") << with([](Entry &e) {
            e.xm.clear();
            e.czje = QStringLiteral("x");
        }) << QStringLiteral("请填写姓名项！")
                                            << QStringLiteral("edt_xm") << QString();
        QTest::newRow("amount before visits") << with([](Entry &e) {
            e.czje = QStringLiteral("x");
            e.kycs = QStringLiteral("y");
        }) << QStringLiteral("请填写充值金额项，注意数字格式！")
                                              << QStringLiteral("edt_czje") << QStringLiteral("x");
        // Because an empty confirmation differs from a, the password check fires before the taken
        // card number does.
        QTest::newRow("passwords before taken card number") << with([](Entry &e) {
            e.hykh = QStringLiteral("1001");
            e.mm = QStringLiteral("a");
        }) << QStringLiteral("密码与核对密码不符！") << QStringLiteral("edt_mm")
                                                            << QString();
        QTest::newRow("card number before mobile") << with([](Entry &e) {
            e.hykh = QStringLiteral("1001");
            e.sj = QStringLiteral("13900000000");
        }) << QStringLiteral("该会员卡号已经被占用！")
                                                   << QStringLiteral("edt_hykh") << QStringLiteral("1001");
    }
    void checksRefuse()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, selected);
        // A new model, so the empty cxda below shows models are stored only after every check
        // passes.
        entry.cx = QStringLiteral("面包车");
        ScriptedPrompt prompt;
        fill(entry);
        // Focus starts elsewhere, so the focus compare proves the refusal moved it.
        frm_->plateEdit->setFocus(); // anywhere but the field at fault
        QTest::mouseClick(frm_->issueButton, Qt::LeftButton);

        QCOMPARE(prompt.shown(), (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Warn, message } }));
        QCOMPARE(focusName(*frm_), focus);
        // Every expected focus here names a line edit, so the lookup finds one.
        auto *edit = frm_->findChild<QLineEdit *>(focus);
        QCOMPARE(edit->selectedText(), selected);
        QVERIFY(frm_->isVisible());
        QCOMPARE(rowCount(QStringLiteral("hyda")), 1);
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 0);
        QCOMPARE(rowCount(QStringLiteral("cxda")), 0); // the model is added only after every check passed
        // A password mismatch empties both password edits; every other failure keeps the entries.
        const bool passwords = message == QStringLiteral("密码与核对密码不符！");
        QCOMPARE(frm_->passwordEdit->text(), passwords ? QString() : entry.mm);
        QCOMPARE(frm_->confirmPasswordEdit->text(), passwords ? QString() : entry.hdmm);
        QCOMPARE(frm_->cardNumberEdit->text(), entry.hykh);
        QCOMPARE(frm_->amountEdit->text(), entry.czje);
    }

    // The types listed when the screen opens, empty first; the chosen one goes on the card with the
    // expiry its validity gives.
    void issueWithATypeSetsItsExpiry()
    {
        // 月卡 has yxys 1 and 金卡 has 0. Issued on 2026-01-31, 月卡 gives 2026-02-28, one month on,
        // limited to the shorter month's last day.
        dm().exec(QStringLiteral("insert into hyklx(hyklx,zk,lb,yxys,mrxc) values('月卡',10000,'期限卡',1,1),"
                                 "('金卡',8000,'计次卡',0,0)"));
        // Reopened so the type combo reloads from hyklx.
        frm_->hide();
        QVERIFY(showScreen(*frm_));
        QStringList listed;
        for (int i = 0; i < frm_->cardTypeCombo->count(); ++i)
            listed << frm_->cardTypeCombo->itemText(i);
        QCOMPARE(listed, (QStringList { "", "月卡", "金卡" }));
        Clock::set([] { return QDateTime(QDate(2026, 1, 31), QTime(10, 0, 1)); });
        ScriptedPrompt prompt;
        prompt.answer(true);
        // Index 1 is 月卡, because index 0 is the empty entry.
        frm_->cardTypeCombo->setCurrentIndex(1);
        fill(valid());
        QTest::mouseClick(frm_->issueButton, Qt::LeftButton);
        const QVariantMap card = rowOf(QStringLiteral("select * from hyda where hykh='1002'"));
        QCOMPARE(card.value("klx").toString(), QStringLiteral("月卡"));
        QCOMPARE(card.value("yxq").toString(), QStringLiteral("2026-02-28"));
    }

    void issueStoresTrimmedEntries()
    {
        // The fixed time becomes the card's bkrq.
        Clock::set([] { return QDateTime(QDate(2026, 5, 2), QTime(10, 0, 1)); });
        ScriptedPrompt prompt;
        prompt.answer(true);
        // Every entry has blanks. The amount +12.5 and visits +3 carry a plus sign that must still
        // parse.
        fill({ QStringLiteral("  2002 "), QStringLiteral(" 王五 "), QStringLiteral(" 13700000007"),
            QStringLiteral(" 越野车 "), QStringLiteral(" C555 "), QStringLiteral(" pw"), QStringLiteral(" pw"),
            QStringLiteral("+12.5"), QStringLiteral(" +3") });
        QTest::mouseClick(frm_->issueButton, Qt::LeftButton);

        // The question is the only box: no success message.
        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Ask, QStringLiteral("确定要办理此卡吗？") } }));
        // Closing with Accepted is the only sign of success.
        QVERIFY(!frm_->isVisible());
        QCOMPARE(frm_->result(), int(QDialog::Accepted));
        // The seeded card takes id 1, so the new card is id 2.
        const QVariantMap card = rowOf(QStringLiteral("select * from hyda where id=2"));
        QVERIFY(!card.isEmpty());
        QCOMPARE(card.value("hykh").toString(), QStringLiteral("2002"));
        QCOMPARE(card.value("xm").toString(), QStringLiteral("王五"));
        QCOMPARE(card.value("sj").toString(), QStringLiteral("13700000007"));
        QCOMPARE(card.value("cx").toString(), QStringLiteral("越野车"));
        QCOMPARE(card.value("cphm").toString(), QStringLiteral("C555"));
        // The stored value verifies against the trimmed password only.
        QVERIFY(Password::verify(card.value("xfmm").toString(), QStringLiteral("pw")));
        QVERIFY(!Password::verify(card.value("xfmm").toString(), QStringLiteral(" pw")));
        // 12.5 is stored as 125000, ten thousand per unit.
        QCOMPARE(card.value("ye").toLongLong(), 125000);
        QCOMPARE(card.value("sycs").toInt(), 3);
        QCOMPARE(card.value("zt").toString(), QStringLiteral("正常"));
        QCOMPARE(card.value("bkrq").toString(), QStringLiteral("2026-05-02 10:00:01"));
        // The issue also writes one record with the card's amount and visits.
        QCOMPARE(rowCount(QStringLiteral("hyczjl"), QStringLiteral("hykh='2002' and czje=125000 and kycs=3")), 1);
        QCOMPARE(rowCount(QStringLiteral("cxda"), QStringLiteral("cx='越野车'")), 1);
    }

    void emptyModelIsAddedOnce()
    {
        // Two cards with an empty model. Mobiles come from the card number, 13800002001 and
        // 13800002002, so neither is taken.
        for (const char *card : { "2001", "2002" }) {
            ScriptedPrompt prompt;
            prompt.answer(true);
            Entry e = valid();
            e.hykh = QString::fromLatin1(card);
            e.sj = QStringLiteral("1380000") + QString::fromLatin1(card);
            fill(e);
            QTest::mouseClick(frm_->issueButton, Qt::LeftButton);
            QVERIFY(!frm_->isVisible());
            // Reopened for the next pass, and after the last pass for the combo checks below.
            QVERIFY(showScreen(*frm_));
        }
        QCOMPARE(rowCount(QStringLiteral("hyda")), 3);
        // Two issues with an empty model store one empty model, not two.
        QCOMPARE(rowCount(QStringLiteral("cxda")), 1);
        QCOMPARE(rowCount(QStringLiteral("cxda"), QStringLiteral("cx=''")), 1);
        // Its own empty entry and the stored one.
        QCOMPARE(frm_->carModelCombo->count(), 2);
        QCOMPARE(frm_->carModelCombo->itemText(1), QString());
    }

    void newModelStaysAfterCancel()
    {
        ScriptedPrompt prompt;
        // Declines the confirmation.
        prompt.answer(false);
        Entry e = valid();
        e.cx = QStringLiteral("面包车");
        fill(e);
        QTest::mouseClick(frm_->issueButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), QStringList { QStringLiteral("确定要办理此卡吗？") });
        QVERIFY(frm_->isVisible());
        QCOMPARE(frm_->cardNumberEdit->text(), QStringLiteral("1002"));
        QCOMPARE(frm_->carModelCombo->currentText(), QStringLiteral("面包车"));
        QCOMPARE(rowCount(QStringLiteral("hyda")), 1);
        QCOMPARE(rowCount(QStringLiteral("hyczjl")), 0);
        // The model is stored once the checks pass, before the question, so declining keeps it.
        QCOMPARE(rowCount(QStringLiteral("cxda"), QStringLiteral("cx='面包车'")), 1);

        frm_->hide();
        QVERIFY(showScreen(*frm_));
        // After reopening, the new model is listed after the combo's own empty entry.
        QCOMPARE(frm_->carModelCombo->count(), 2);
        QCOMPARE(frm_->carModelCombo->itemText(1), QStringLiteral("面包车"));
    }

    void cancelButtonClosesWithoutWriting()
    {
        ScriptedPrompt prompt;
        fill(valid());
        // Cancel closes as Rejected, with no question and no writing.
        QTest::mouseClick(frm_->cancelButton, Qt::LeftButton);
        QVERIFY(!frm_->isVisible());
        QCOMPARE(frm_->result(), int(QDialog::Rejected));
        QVERIFY(prompt.shown().isEmpty());
        QCOMPARE(rowCount(QStringLiteral("hyda")), 1);
        QCOMPARE(rowCount(QStringLiteral("cxda")), 0);
    }
};

CARWASH_TEST(IssueCardTest)
#include "test_issuecard.moc"
