/*
 * Drives CardTypesDialog against a temporary database seeded with two hyklx rows, checking what
 * its save, change, cancel and delete buttons write and which warnings or questions they raise.
 * ScriptedPrompt records every message the dialog shows and hands out queued answers, so each test
 * compares the recorded list and cleanup checks that no queued answer was left unused. storedTypes
 * reads the table back as "name|zk" strings. The seed's raw zk 8000 reads back as "0.8", and the
 * grid shows it as "0.80".
 */
#include "data/dmcode.h"
#include "data/money.h"
#include "membership/cardtypesdialog.h"
#include "support/scriptedprompt.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

using Shown = QList<ScriptedPrompt::Shown>;
using Kind = Prompt::Kind;

namespace {

// Lists every hyklx row in id order, so the seeded rows come first and a newly saved one is last;
// a zk that cannot be read counts as zero.
QStringList storedTypes()
{
    QStringList out;
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from hyklx order by id")))
        out << r["hyklx"].toString() + u'|' + Money::fromDbOrZero(r["zk"]).toPlainString();
    return out;
}

// Types text as a keyboard or input method delivers it (keyClicks only knows Latin keys).
void type(QWidget *w, const QString &text)
{
    // Sends one key press per character, with no key code and no release, so the edit inserts the
    // event's text; this lets Chinese names reach cardTypeEdit.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

} // namespace

class TestCardTypes : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    std::unique_ptr<ScriptedPrompt> prompt_;
    std::unique_ptr<CardTypesDialog> frm_;

    void click(QToolButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        prompt_ = std::make_unique<ScriptedPrompt>();
        // Rows are inserted before the dialog is built and shown, so the grid lists both of them
        // from the start.
        dm().exec(QStringLiteral("insert into hyklx(hyklx,zk) values('金卡',8000),('银卡',9000)"));
        frm_ = std::make_unique<CardTypesDialog>();
        frm_->show();
    }
    void cleanup()
    {
        // Fails the test function if a queued answer was never asked for, such as a delete
        // confirmation that did not happen.
        QVERIFY(prompt_->allAnswersUsed());
        frm_.reset();
        prompt_.reset();
        db_.reset();
    }

    // Rows hold a name and a zk text, the expected warning (empty when the save must pass), the
    // objectName that should get focus, and the text expected to be selected in discountEdit
    // afterwards.
    void saveChecksTheDiscount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("zk");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("selected");
        QTest::newRow("0") << "钻石卡"
                           << "0"
                           << "请填写折扣项，格式如：0.8 即八折！"
                           << "edt_zk"
                           << "0";
        // Values outside the accepted range keep the typed text selected in discountEdit so it can
        // be overtyped; "0" and "8" are refused the same way.
        QTest::newRow("1.2") << "钻石卡"
                             << "1.2"
                             << "请填写折扣项，格式如：0.8 即八折！"
                             << "edt_zk"
                             << "1.2";
        QTest::newRow("8 meant as 八折") << "钻石卡"
                                         << "8"
                                         << "请填写折扣项，格式如：0.8 即八折！"
                                         << "edt_zk"
                                         << "8";
        // Text that is not a plain number is refused, but nothing is left selected, unlike the
        // out-of-range rows.
        QTest::newRow("comma") << "钻石卡"
                               << "0,8"
                               << "请填写折扣项，格式如：0.8 即八折！"
                               << "edt_zk"
                               << "";
        QTest::newRow("empty") << "钻石卡"
                               << ""
                               << "请填写折扣项，格式如：0.8 即八折！"
                               << "edt_zk"
                               << "";
        // A name of spaces only counts as empty, and the name check happens before the zk check
        // although "0.8" would pass.
        QTest::newRow("no name") << "  "
                                 << "0.8"
                                 << "请填写会员卡类型项！"
                                 << "edt_hyklx"
                                 << "";
        QTest::newRow("1") << "钻石卡"
                           << "1"
                           << ""
                           << ""
                           << "";
        // The upper bound 1 is accepted, and so is a very small value such as 0.0001.
        QTest::newRow("0.0001") << "钻石卡"
                                << "0.0001"
                                << ""
                                << ""
                                << "";
    }
    void saveChecksTheDiscount()
    {
        QFETCH(QString, name);
        QFETCH(QString, zk);
        QFETCH(QString, refusal);
        QFETCH(QString, focus);
        QFETCH(QString, selected);
        click(frm_->addButton);
        QCOMPARE(frm_->state(), CardTypesDialog::State::Insert);
        // The name goes in through key events, but only Latin digits are typed into discountEdit,
        // so keyClicks suffices there.
        type(frm_->cardTypeEdit, name);
        frm_->discountEdit->setFocus();
        QTest::keyClicks(frm_->discountEdit, zk);
        click(frm_->saveButton);
        if (refusal.isEmpty()) {
            QCOMPARE(prompt_->shown(), Shown {});
            // On success the new row is stored third, with zk read back exactly as typed ("1" or
            // "0.0001").
            QCOMPARE(storedTypes(), (QStringList { "金卡|0.8", "银卡|0.9", name + u'|' + zk }));
            QCOMPARE(frm_->state(), CardTypesDialog::State::Browse);
            // The grid's third row shows the same value through Money's two-decimal format, e.g.
            // "1" as "1.00".
            QCOMPARE(frm_->cardTypesGrid->displayText(2, "zk"), Money::parse(zk)->format00());
            return;
        }
        QCOMPARE(prompt_->shown(), (Shown { { Kind::Warn, refusal } }));
        QCOMPARE(frm_->focusWidget()->objectName(), focus);
        QCOMPARE(frm_->discountEdit->selectedText(), selected);
        // A refused save stays in Insert and writes nothing.
        QCOMPARE(frm_->state(), CardTypesDialog::State::Insert);
        QCOMPARE(storedTypes(), (QStringList { "金卡|0.8", "银卡|0.9" }));
    }

    void changeCancelAndDelete()
    {
        QCOMPARE(frm_->cardTypesGrid->displayText(0, "zk"), QStringLiteral("0.80"));
        QVERIFY(frm_->cardTypesGrid->selectWhere("hyklx", QStringLiteral("银卡")));
        // Save with nothing pending raises no message; the empty prompt queue and cleanup's check
        // would catch one.
        click(frm_->saveButton); // nothing pending: nothing happens
        click(frm_->changeButton);
        frm_->discountEdit->setText(QStringLiteral("0.85"));
        click(frm_->cancelButton);
        // Cancel drops the typed 0.85 and restores the stored "0.9" into the edit.
        QCOMPARE(frm_->discountEdit->text(), QStringLiteral("0.9"));
        click(frm_->changeButton);
        frm_->discountEdit->setText(QStringLiteral("0.85"));
        click(frm_->saveButton);
        QCOMPARE(storedTypes(), (QStringList { "金卡|0.8", "银卡|0.85" }));

        QVERIFY(frm_->cardTypesGrid->selectWhere("hyklx", QStringLiteral("金卡")));
        // Queues "no" for the first delete question and "yes" for the second; the first press
        // keeps both rows and only the second removes 金卡.
        prompt_->answer(false).answer(true);
        click(frm_->deleteButton);
        QCOMPARE(storedTypes().size(), 2);
        click(frm_->deleteButton);
        QCOMPARE(
            prompt_->shown(), (Shown { { Kind::Ask, "确定要删除 金卡 吗？" }, { Kind::Ask, "确定要删除 金卡 吗？" } }));
        QCOMPARE(storedTypes(), QStringList { "银卡|0.85" });
    }

    void aPendingAddIsDroppedAtTheNextShow()
    {
        click(frm_->addButton);
        QCOMPARE(frm_->cardTypesGrid->rowCount(), 3);
        // While a new row is pending, delete asks nothing and removes nothing.
        click(frm_->deleteButton); // not in browse: no question
        frm_->close();
        // Showing the dialog again drops the pending row and returns to Browse, so the grid is
        // back to the two stored rows.
        frm_->show();
        QCOMPARE(frm_->state(), CardTypesDialog::State::Browse);
        QCOMPARE(frm_->cardTypesGrid->rowCount(), 2);
        QCOMPARE(prompt_->shown(), Shown {});
    }
};

CARWASH_TEST(TestCardTypes)
#include "test_cardtypes.moc"
