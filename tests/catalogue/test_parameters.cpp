/*
 * Tests the system parameters screen, which edits the row of table xtcs and named settings in
 * table xtsz and writes them only when save is clicked. A ScreenFixture is made in init and
 * dropped in cleanup, and the dialog is taken from screens() after it is made. The key file used
 * by Secret points into a temporary folder for the whole test case and is cleared afterwards.
 * Helpers read a stored xtcs column, compare receipt settings as shown with those stored, and find
 * which control a label is buddy of. Covered are the points rate conversion, discarding on close,
 * receipt printing, payment methods and rounding, the card password switch, template placeholders,
 * and the sealed SMS password.
 */
#include "app/mainwindow.h"
#include "catalogue/parametersdialog.h"
#include "core/cleardata.h"
#include "core/settings.h"
#include "data/dmcode.h"
#include "data/secret.h"
#include "support/screenfixture.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <memory>

class TestSystemParameters : public QObject {
    Q_OBJECT

    QTemporaryDir keys_;
    std::unique_ptr<ScreenFixture> fx_;
    // Taken from screens() in init, so it is re-read after each new fixture.
    ParametersDialog *frm_ = nullptr;

    QVariant stored(const char *field)
    {
        // Reads the value from the first row; the field name is pasted into the SQL text, so
        // callers pass fixed column names.
        return dm().scalar(QStringLiteral("select ") + QLatin1String(field) + QStringLiteral(" from xtcs"));
    }
    void clickSave() { QTest::mouseClick(frm_->saveButton, Qt::LeftButton); }
    // Closing then showing makes the screen load its values from the database again, which is how
    // the tests see what was saved.
    void reopen()
    {
        frm_->close();
        frm_->show();
    }
    // The receipt settings as the screen shows them: ticked, printer, width.
    QString receiptShown() const
    {
        // The three parts are joined with | so one compare checks them all; the checkbox shows as
        // 打印 or 不打印.
        return QStringList { frm_->printReceiptCheck->isChecked() ? "打印" : "不打印",
            frm_->printerCombo->currentText(), frm_->paperWidthCombo->currentText() }
            .join(u'|');
    }
    static QString receiptStored()
    {
        QStringList values;
        for (const char *name : { "printreceipt", "printer", "paperwidth" })
            values
                << dm().scalar(QStringLiteral("select csz from xtsz where csm=:csm"), { { "csm", name } }).toString();
        return values.join(u'|');
    }
    QString buddyOf(const QString &label) const
    {
        // The first label with this exact text and a buddy wins; an empty name means no label
        // matched.
        for (QLabel *l : frm_->findChildren<QLabel *>())
            if (l->text() == label && l->buddy())
                return l->buddy()->objectName();
        return {};
    }

private slots:
    // Points Secret at a key file inside a temporary folder for this whole test case;
    // cleanupTestCase clears the path again.
    void initTestCase() { Secret::setKeyPath(keys_.filePath(QStringLiteral("secret.key"))); }
    void cleanupTestCase() { Secret::setKeyPath(QString()); }

    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        dm().setOperatorName(QStringLiteral("管理员"));
        frm_ = screens().parametersDialog;
    }
    void cleanup() { fx_.reset(); }

    void saveStoresThePointsRate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("stored"); // ten-thousandths; -1: refused
        QTest::addColumn<QString>("shown");

        // Blank input counts as 1; a decimal rate is kept to ten-thousandths, so 1.5 becomes 15000
        // and 0.0001 becomes 1; a non-number is refused and the old 30000 is kept.
        QTest::newRow("empty is 1") << "" << qint64(10000) << "1";
        QTest::newRow("blanks are 1") << "   " << qint64(10000) << "1";
        QTest::newRow("decimal") << "1.5" << qint64(15000) << "1.5";
        QTest::newRow("blanks around") << " 2 " << qint64(20000) << "2";
        QTest::newRow("smallest step") << "0.0001" << qint64(1) << "0.0001";
        QTest::newRow("not a number") << "abc" << qint64(-1) << "abc";
    }

    void saveStoresThePointsRate()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, stored);
        QFETCH(QString, shown);

        // A stored 30000 shows as 3, confirming the reverse conversion before anything is typed.
        dm().exec(QStringLiteral("update xtcs set jfl=30000"));
        frm_->show();
        QCOMPARE(frm_->pointsRateEdit->text(), QStringLiteral("3"));
        frm_->pointsRateEdit->setText(typed);
        ScriptedPrompt prompt;
        clickSave();

        // A refusal gives exactly one error prompt and keeps the old value; a save gives only the
        // saved notice.
        if (stored < 0) {
            QCOMPARE(prompt.shown().size(), 1);
            QCOMPARE(prompt.shown().first().kind, Prompt::Kind::Error);
            QCOMPARE(this->stored("jfl").toLongLong(), qint64(30000));
        } else {
            QCOMPARE(
                prompt.shown(), (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Warn, "系统参数已经被保存了！" } }));
            QCOMPARE(this->stored("jfl").toLongLong(), stored);
        }
        QVERIFY(frm_->isVisible()); // the screen stays open and editing goes on
        // The box keeps what was typed, except that a blank or padded entry is replaced by its
        // normalised value: an empty entry shows 1, and " 2 " shows 2.
        QCOMPARE(frm_->pointsRateEdit->text(), shown);
    }

    void closeDiscardsWhatWasNotSaved()
    {
        frm_->show();
        // Every kind of control is changed but save is never clicked before close.
        frm_->pointsRateEdit->setText(QStringLiteral("5"));
        frm_->cardPasswordCheck->setChecked(false);
        frm_->smsAccountEdit->setText(QStringLiteral("shop01"));
        frm_->rechargeTemplateEdit->setPlainText(QStringLiteral("改过的模板"));
        frm_->printReceiptCheck->setChecked(true);
        frm_->paperWidthCombo->setCurrentIndex(1);
        QTest::mouseClick(frm_->closeButton, Qt::LeftButton);
        QVERIFY(!frm_->isVisible());

        // These are the values the fixture's database starts with: a rate of 10000 shown as 1, the
        // card password on, no SMS account and the default recharge template.
        QCOMPARE(stored("jfl").toLongLong(), qint64(10000));
        QCOMPARE(stored("usepsw").toInt(), 1);
        QCOMPARE(stored("dxzhanghao").toString(), QString());
        QCOMPARE(stored("czmsg").toString(),
            QStringLiteral("您的卡号[CardNO.]于[Date]在我店充值[RechargeAmount]，卡内余额为[Blance]元，欢迎惠顾！"));
        frm_->show();
        QCOMPARE(frm_->pointsRateEdit->text(), QStringLiteral("1"));
        QVERIFY(frm_->cardPasswordCheck->isChecked());
        QCOMPARE(frm_->smsAccountEdit->text(), QString());
        QCOMPARE(receiptShown(), QStringLiteral("不打印|（系统默认打印机）|58毫米"));
    }

    void receiptSettingsAreSavedWithTheRest()
    {
        frm_->show();
        QVERIFY(frm_->receiptGroup->isVisible());
        QCOMPARE(frm_->receiptGroup->title(), QStringLiteral("小票打印"));
        QCOMPARE(frm_->printReceiptCheck->text(), QStringLiteral("打印小票"));
        QCOMPARE(buddyOf(QStringLiteral("打印机：")), QStringLiteral("cob_dyj"));
        QCOMPARE(buddyOf(QStringLiteral("纸宽：")), QStringLiteral("cob_zk"));
        QCOMPARE(receiptShown(), QStringLiteral("不打印|（系统默认打印机）|58毫米"));
        // Two paper widths are offered, 58毫米 and 80毫米.
        QCOMPARE(frm_->paperWidthCombo->count(), 2);

        frm_->printReceiptCheck->setChecked(true);
        frm_->paperWidthCombo->setCurrentText(QStringLiteral("80毫米"));
        frm_->pointsRateEdit->setText(QStringLiteral("2"));
        ScriptedPrompt prompt;
        clickSave();
        QCOMPARE(prompt.texts(), QStringList { "系统参数已经被保存了！" });
        // The default printer entry is stored as empty text and the width as its bare number.
        QCOMPARE(receiptStored(), QStringLiteral("1||80"));
        QCOMPARE(stored("jfl").toLongLong(), qint64(20000));
        reopen();
        QCOMPARE(receiptShown(), QStringLiteral("打印|（系统默认打印机）|80毫米"));

        // A printer this machine does not list today stays chosen until the operator changes it.
        dm().exec(QStringLiteral("update xtsz set csz='前台小票机' where csm='printer'"));
        // The name set in the database is not one the printer list offers, yet reopening shows it.
        reopen();
        QCOMPARE(receiptShown(), QStringLiteral("打印|前台小票机|80毫米"));
        frm_->printReceiptCheck->setChecked(false);
        clickSave();
        // Saving with printing unticked keeps the unlisted printer as stored.
        QCOMPARE(receiptStored(), QStringLiteral("0|前台小票机|80"));
        // Index 0 is the default printer entry, which stores empty text again.
        frm_->printerCombo->setCurrentIndex(0);
        clickSave();
        QCOMPARE(receiptStored(), QStringLiteral("0||80"));
    }

    void paymentMethodsAndRoundingBesideThem()
    {
        frm_->show();
        QCOMPARE(frm_->tillGroup->title(), QStringLiteral("收款方式与金额取整"));
        QCOMPARE(buddyOf(QStringLiteral("名称：")), QStringLiteral("edt_skfs"));
        QCOMPARE(buddyOf(QStringLiteral("金额取整：")), QStringLiteral("cob_jeqz"));
        const auto listed = [this] {
            QStringList out;
            for (int i = 0; i < frm_->methodList->count(); ++i)
                out << frm_->methodList->item(i)->text();
            return out;
        };
        const auto select = [this](const QString &name) {
            // value(0) yields null rather than failing when the name is not listed.
            frm_->methodList->setCurrentItem(frm_->methodList->findItems(name, Qt::MatchExactly).value(0));
        };
        QCOMPARE(listed(), (QStringList { "现金", "微信", "支付宝", "银行卡" }));
        QStringList roundings;
        for (int i = 0; i < frm_->roundingCombo->count(); ++i)
            roundings << frm_->roundingCombo->itemText(i);
        QCOMPARE(roundings, (QStringList { "四舍五入到元", "不取整", "抹零" }));
        QCOMPARE(frm_->roundingCombo->currentText(), QStringLiteral("四舍五入到元"));

        ScriptedPrompt prompt;
        // The sequence adds 美团, renames 微信 to 微信支付, removes 支付宝 after a yes, tries to remove 现金,
        // which is refused after its question, and tries to add 银行卡, which already exists; new
        // methods go to the end.
        frm_->methodNameEdit->setText(QStringLiteral("美团"));
        QTest::mouseClick(frm_->addMethodButton, Qt::LeftButton);
        select(QStringLiteral("微信"));
        QCOMPARE(frm_->methodNameEdit->text(), QStringLiteral("微信"));
        frm_->methodNameEdit->setText(QStringLiteral("微信支付"));
        QTest::mouseClick(frm_->renameMethodButton, Qt::LeftButton);
        select(QStringLiteral("支付宝"));
        prompt.answer(true);
        QTest::mouseClick(frm_->removeMethodButton, Qt::LeftButton);
        select(QStringLiteral("现金"));
        prompt.answer(true);
        QTest::mouseClick(frm_->removeMethodButton, Qt::LeftButton);
        frm_->methodNameEdit->setText(QStringLiteral("银行卡"));
        QTest::mouseClick(frm_->addMethodButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(),
            (QStringList { "确定要删除收款方式“支付宝”吗？", "确定要删除收款方式“现金”吗？", "现金不能删除！",
                "收款方式“银行卡”已存在！" }));
        QCOMPARE(listed(), (QStringList { "现金", "微信支付", "银行卡", "美团" }));

        // The rounding is saved with the rest, and only then.
        frm_->roundingCombo->setCurrentText(QStringLiteral("抹零"));
        // Reopening without a save drops 抹零 back to the default 四舍五入到元.
        reopen();
        QCOMPARE(frm_->roundingCombo->currentText(), QStringLiteral("四舍五入到元"));
        frm_->roundingCombo->setCurrentText(QStringLiteral("不取整"));
        ScriptedPrompt saved;
        clickSave();
        QCOMPARE(saved.texts(), QStringList { "系统参数已经被保存了！" });
        // The rounding is stored in xtsz under csm jeqz as the option's text.
        QCOMPARE(
            dm().scalar(QStringLiteral("select csz from xtsz where csm='jeqz'")).toString(), QStringLiteral("不取整"));
        reopen();
        QCOMPARE(frm_->roundingCombo->currentText(), QStringLiteral("不取整"));
        QCOMPARE(listed(), (QStringList { "现金", "微信支付", "银行卡", "美团" }));
    }

    void clearingTheParametersResetsReceiptPrinting()
    {
        frm_->show();
        frm_->printReceiptCheck->setChecked(true);
        frm_->paperWidthCombo->setCurrentIndex(1);
        ScriptedPrompt prompt;
        clickSave();
        QCOMPARE(receiptStored(), QStringLiteral("1||80"));
        frm_->close();

        // Clearing the parameters group resets the stored receipt settings, so Settings::receipt()
        // reads printing as off straight after.
        ClearData::clearGroup(Schema::Group::Parameters, QStringLiteral("系统参数"));

        QVERIFY(!Settings::receipt().print);
        frm_->show();
        QCOMPARE(receiptShown(), QStringLiteral("不打印|（系统默认打印机）|58毫米"));
    }

    void deskPasswordSwitchTakesEffectAtOnce()
    {
        // ReadUsePsw on the main window follows the saved switch as soon as save returns, with the
        // screen still open.
        QVERIFY(screens().mainWindow->ReadUsePsw());
        frm_->show();
        QVERIFY(frm_->cardPasswordCheck->isChecked());
        frm_->cardPasswordCheck->setChecked(false);
        ScriptedPrompt prompt;
        clickSave();
        QVERIFY(frm_->isVisible());
        QVERIFY(!screens().mainWindow->ReadUsePsw());

        frm_->cardPasswordCheck->setChecked(true);
        clickSave();
        QVERIFY(screens().mainWindow->ReadUsePsw());
    }

    void emptyTableGetsItsRowOnSave()
    {
        // With xtcs emptied, the screen shows a blank rate; save inserts one row with the rate
        // defaulted to 1, stored as 10000, and unticked boxes as 0.
        dm().exec(QStringLiteral("delete from xtcs"));
        frm_->show();
        QCOMPARE(frm_->pointsRateEdit->text(), QString());
        frm_->smsAccountEdit->setText(QStringLiteral("shop01"));
        ScriptedPrompt prompt;
        clickSave();
        QCOMPARE(rowCount("xtcs"), 1);
        QCOMPARE(stored("jfl").toLongLong(), qint64(10000));
        QCOMPARE(stored("dxzhanghao").toString(), QStringLiteral("shop01"));
        QCOMPARE(stored("usepsw").toInt(), 0); // an unticked box stores false
        QCOMPARE(stored("czsendmsg").toInt(), 0);

        frm_->pointsRateEdit->setText(QStringLiteral("2"));
        clickSave();
        QCOMPARE(rowCount("xtcs"), 1); // the second save changes the same row
        QCOMPARE(stored("jfl").toLongLong(), qint64(20000));
    }

    void placeholderButtonsAppendAtTheEnd_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("placeholder");

        // Each row pairs a button with the template box, the column it is saved to and the
        // placeholder it adds; button names do not follow placeholder order, so ToolButton4 adds
        // the recharge amount and ToolButton3 the balance.
        QTest::newRow("czmsg 插入卡号") << "ToolButton1"
                                        << "memo_czmsg"
                                        << "czmsg"
                                        << "[CardNO.]";
        QTest::newRow("czmsg 插入日期") << "ToolButton2"
                                        << "memo_czmsg"
                                        << "czmsg"
                                        << "[Date]";
        QTest::newRow("czmsg 充值金额") << "ToolButton4"
                                        << "memo_czmsg"
                                        << "czmsg"
                                        << "[RechargeAmount]";
        QTest::newRow("czmsg 卡内余额") << "ToolButton3"
                                        << "memo_czmsg"
                                        << "czmsg"
                                        << "[Blance]";
        QTest::newRow("xfmsg 插入卡号") << "ToolButton5"
                                        << "memo_xfmsg"
                                        << "xfmsg"
                                        << "[CardNO.]";
        QTest::newRow("xfmsg 插入日期") << "btn_2"
                                        << "memo_xfmsg"
                                        << "xfmsg"
                                        << "[Date]";
        QTest::newRow("xfmsg 消费金额") << "btn_3"
                                        << "memo_xfmsg"
                                        << "xfmsg"
                                        << "[ConsumeAmount]";
        QTest::newRow("xfmsg 卡内余额") << "btn_4"
                                        << "memo_xfmsg"
                                        << "xfmsg"
                                        << "[Blance]";
        QTest::newRow("xfmsg 插入积分") << "btn_5"
                                        << "memo_xfmsg"
                                        << "xfmsg"
                                        << "[Points]";
        QTest::newRow("xfmsg 剩余积分") << "btn_6"
                                        << "memo_xfmsg"
                                        << "xfmsg"
                                        << "[PointsBlance]";
        QTest::newRow("dhjfmsg 插入卡号") << "ToolButton6"
                                          << "memo_dhjfmsg"
                                          << "dhjfmsg"
                                          << "[CardNO.]";
        QTest::newRow("dhjfmsg 插入日期") << "ToolButton7"
                                          << "memo_dhjfmsg"
                                          << "dhjfmsg"
                                          << "[Date]";
        QTest::newRow("dhjfmsg 插入礼品") << "ToolButton8"
                                          << "memo_dhjfmsg"
                                          << "dhjfmsg"
                                          << "[Gift]";
        QTest::newRow("dhjfmsg 插入积分") << "ToolButton10"
                                          << "memo_dhjfmsg"
                                          << "dhjfmsg"
                                          << "[Points]";
        QTest::newRow("dhjfmsg 剩余积分") << "ToolButton11"
                                          << "memo_dhjfmsg"
                                          << "dhjfmsg"
                                          << "[PointsBlance]";
    }

    void placeholderButtonsAppendAtTheEnd()
    {
        QFETCH(QString, button);
        QFETCH(QString, memo);
        QFETCH(QString, field);
        QFETCH(QString, placeholder);

        frm_->show();
        auto *box = frm_->findChild<QPlainTextEdit *>(memo);
        auto *b = frm_->findChild<QToolButton *>(button);
        QVERIFY(box && b);
        // Both have a parent widget, so they sit on the screen rather than standing loose.
        QVERIFY(box->parentWidget() && b->parentWidget());
        box->setPlainText(QStringLiteral("模板"));
        box->moveCursor(QTextCursor::Start); // the caret does not matter
        // Two clicks add the placeholder twice, both at the end of the text.
        b->click();
        b->click();
        QCOMPARE(box->toPlainText(), QStringLiteral("模板") + placeholder + placeholder);
        QVERIFY(stored(field.toLatin1().constData()).toString() != box->toPlainText()); // written on save only

        ScriptedPrompt prompt;
        clickSave();
        // After save the column holds the template with both placeholders.
        QCOMPARE(stored(field.toLatin1().constData()).toString(), QStringLiteral("模板") + placeholder + placeholder);
    }

    void templatesAndSwitchesAreHiddenOutside()
    {
        frm_->show();
        for (const char *name :
            { "chk_czsendmsg", "chk_xfsendmsg", "chk_dhjfsendmsg", "sGroupBox1", "sGroupBox2", "sGroupBox3" }) {
            auto *w = frm_->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(w, name);
            QVERIFY2(!w->isVisible(), name);
            QVERIFY2(!frm_->rect().intersects(w->geometry()), name);
        }
        for (QWidget *w : std::initializer_list<QWidget *> { frm_->pointsRateEdit, frm_->cardPasswordCheck,
                 frm_->smsAccountEdit, frm_->smsPasswordEdit, frm_->saveButton, frm_->closeButton })
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        // The hidden switches still carry and save their field.
        QVERIFY(frm_->consumeSmsCheck->isChecked());
        frm_->consumeSmsCheck->setChecked(false);
        ScriptedPrompt prompt;
        clickSave();
        // Only the changed switch is written as off; the untouched recharge switch stays 1.
        QCOMPARE(stored("xfsendmsg").toInt(), 0);
        QCOMPARE(stored("czsendmsg").toInt(), 1);
    }

    void smsPasswordIsSealedAndMasked()
    {
        frm_->show();
        // The typed password shows one star per character, and save stores it sealed so
        // Secret::open recovers the typed text.
        QTest::keyClicks(frm_->smsPasswordEdit, QStringLiteral("s3cret"));
        QCOMPARE(frm_->smsPasswordEdit->displayText(), QStringLiteral("******"));
        ScriptedPrompt prompt;
        clickSave();
        const QString sealed = stored("dxmm").toString();
        QVERIFY(!sealed.contains(QStringLiteral("s3cret")));
        QCOMPARE(Secret::open(sealed), std::optional<QString>(QStringLiteral("s3cret")));

        // Shown again masked; saving without a change keeps the stored value as it is.
        frm_->close();
        frm_->show();
        QCOMPARE(frm_->smsPasswordEdit->text(), QStringLiteral("s3cret"));
        QCOMPARE(frm_->smsPasswordEdit->displayText(), QStringLiteral("******"));
        // Saving the unchanged password keeps the exact sealed text stored before.
        clickSave();
        QCOMPARE(stored("dxmm").toString(), sealed);

        // Clearing the box and saving stores empty text, not NULL.
        frm_->smsPasswordEdit->clear();
        clickSave();
        QVERIFY(!stored("dxmm").isNull());
        QCOMPARE(stored("dxmm").toString(), QString()); // an empty password stays empty text
    }

    // A password put into the table in clear is sealed by the next save, even when left as it is.
    void clearPasswordIsSealedOnSave()
    {
        // The clear password is written straight into the table; the screen shows it masked, nine
        // stars for nine characters.
        dm().exec(QStringLiteral("update xtcs set dxmm='legacy-pw'"));
        frm_->show();
        QCOMPARE(frm_->smsPasswordEdit->text(), QStringLiteral("legacy-pw"));
        QCOMPARE(frm_->smsPasswordEdit->displayText(), QStringLiteral("*********"));
        ScriptedPrompt prompt;
        clickSave();
        const QString stored = this->stored("dxmm").toString();
        QVERIFY(!stored.contains(QStringLiteral("legacy-pw")));
        QCOMPARE(Secret::open(stored), std::optional<QString>(QStringLiteral("legacy-pw")));
    }

    void tooLongIsNotStored()
    {
        frm_->show();
        // A 101-character account is refused with one error prompt, and the stored account stays
        // empty.
        frm_->smsAccountEdit->setText(QString(101, u'a'));
        ScriptedPrompt prompt;
        clickSave();
        QCOMPARE(prompt.shown().size(), 1);
        QCOMPARE(prompt.shown().first().kind, Prompt::Kind::Error);
        QCOMPARE(stored("dxzhanghao").toString(), QString());
    }
};

CARWASH_TEST(TestSystemParameters)
#include "test_parameters.moc"
