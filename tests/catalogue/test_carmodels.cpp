/*
 * Tests the car model screen: a list of names stored in table cxda, one edit box for the current
 * row, and buttons that add, modify, save, cancel, delete and close according to a Browse, Insert
 * or Edit state. Each test gets a fresh TempDb and operator in init, opens the screen through
 * openScreen, and reads the stored names back with storedNames, so the expected lists follow
 * insert order. Text is typed as key events carrying the character, because the edit box reacts to
 * typing by starting an edit or a new row. Cleanup drops the screen before the database.
 */
#include "catalogue/carmodelsdialog.h"
#include "data/dmcode.h"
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

using State = CarModelsDialog::State;
// Registers State with the meta-type system so it can be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(CarModelsDialog::State)

namespace {
QStringList storedNames()
{
    QStringList out;
    // Ordering by id gives the rows in the order the tests inserted them, which the expected lists
    // depend on.
    QSqlQuery q = dm().exec(QStringLiteral("select cx from cxda order by id"));
    while (q.next())
        out << q.value(QStringLiteral("cx")).toString();
    return out;
}

QToolButton *button(CarModelsDialog &frm, const QString &name) { return frm.findChild<QToolButton *>(name); }

// Types text as a keyboard or input method delivers it (keyClicks only knows Latin keys).
void type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // Each character goes as its own press, with no release, through sendEvent, which delivers
        // it at once, so the screen reacts before the next character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}
} // namespace

class TestCarModels : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDb> db_;
    // Declared after db_, so on destruction the screen goes before the database; cleanup resets
    // them in that same order.
    std::unique_ptr<CarModelsDialog> frm_;

    // Two models on file and the screen open on the first.
    void openScreen(bool withRows = true)
    {
        // With rows, the screen opens on 轿车, the first by id; without, it opens on an empty list.
        if (withRows)
            for (const char *name : { "轿车", "越野车" })
                dm().exec(QStringLiteral("insert into cxda(cx) values(:cx)"), { { "cx", QString::fromUtf8(name) } });
        // The dialog is made after the rows are inserted, so it has them when shown.
        frm_ = std::make_unique<CarModelsDialog>();
        frm_->show();
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        dm().setOperatorName(QStringLiteral("管理员"));
    }
    void cleanup()
    {
        frm_.reset();
        db_.reset();
    }

    void commandsActOnlyInTheirStates_data()
    {
        // Each row names a start state and a button, then the state, stored names, edit box text
        // and confirmation questions expected afterwards.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("command");
        QTest::addColumn<State>("after");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("asked");

        const QStringList both = { "轿车", "越野车" };
        // While browsing, only add, modify and delete act; save and cancel leave everything as it
        // was.
        QTest::newRow("browse: add") << "browse"
                                     << "ToolButton1" << State::Insert << both << "" << QStringList();
        QTest::newRow("browse: modify") << "browse"
                                        << "btn_2" << State::Edit << both << "轿车" << QStringList();
        QTest::newRow("browse: save does nothing") << "browse"
                                                   << "btn_1" << State::Browse << both << "轿车" << QStringList();
        QTest::newRow("browse: cancel does nothing") << "browse"
                                                     << "btn_3" << State::Browse << both << "轿车" << QStringList();
        // Deleting the current row 轿车 asks first, then the box shows the row that remains.
        QTest::newRow("browse: delete") << "browse"
                                        << "btn_4" << State::Browse << QStringList { "越野车" } << "越野车"
                                        << QStringList { "确定要删除 轿车 吗？" };
        // With an empty list, only add acts, since there is no row to modify, delete or save.
        QTest::newRow("empty: add") << "empty"
                                    << "ToolButton1" << State::Insert << QStringList() << "" << QStringList();
        QTest::newRow("empty: modify does nothing") << "empty"
                                                    << "btn_2" << State::Browse << QStringList() << "" << QStringList();
        QTest::newRow("empty: delete does nothing") << "empty"
                                                    << "btn_4" << State::Browse << QStringList() << "" << QStringList();
        QTest::newRow("empty: save does nothing") << "empty"
                                                  << "btn_1" << State::Browse << QStringList() << "" << QStringList();
        // While adding or editing, only save and cancel act; the other buttons keep the state and
        // the typed text.
        QTest::newRow("adding: add does nothing")
            << "insert"
            << "ToolButton1" << State::Insert << both << "面包车" << QStringList();
        QTest::newRow("adding: modify does nothing") << "insert"
                                                     << "btn_2" << State::Insert << both << "面包车" << QStringList();
        QTest::newRow("adding: delete does nothing") << "insert"
                                                     << "btn_4" << State::Insert << both << "面包车" << QStringList();
        QTest::newRow("adding: save") << "insert"
                                      << "btn_1" << State::Browse << QStringList { "轿车", "越野车", "面包车" }
                                      << "面包车" << QStringList();
        // Cancel drops the new row, and the box returns to the first row's name.
        QTest::newRow("adding: cancel") << "insert"
                                        << "btn_3" << State::Browse << both << "轿车" << QStringList();
        QTest::newRow("editing: add does nothing") << "edit"
                                                   << "ToolButton1" << State::Edit << both << "跑车" << QStringList();
        QTest::newRow("editing: modify does nothing") << "edit"
                                                      << "btn_2" << State::Edit << both << "跑车" << QStringList();
        QTest::newRow("editing: delete does nothing") << "edit"
                                                      << "btn_4" << State::Edit << both << "跑车" << QStringList();
        // Saving an edit replaces 轿车 in place, so it stays first in id order.
        QTest::newRow("editing: save") << "edit"
                                       << "btn_1" << State::Browse << QStringList { "跑车", "越野车" } << "跑车"
                                       << QStringList();
        QTest::newRow("editing: cancel") << "edit"
                                         << "btn_3" << State::Browse << both << "轿车" << QStringList();
    }

    void commandsActOnlyInTheirStates()
    {
        QFETCH(QString, start);
        QFETCH(QString, command);
        QFETCH(State, after);
        QFETCH(QStringList, stored);
        QFETCH(QString, box);
        QFETCH(QStringList, asked);

        // An empty start opens with no rows; the insert and edit starts put the screen into that
        // state and type text before the command runs.
        openScreen(start != QLatin1String("empty"));
        if (start == QLatin1String("insert")) {
            button(*frm_, "ToolButton1")->click();
            type(frm_->carModelEdit, QStringLiteral("面包车"));
        } else if (start == QLatin1String("edit")) {
            button(*frm_, "btn_2")->click();
            // Selecting all first makes 跑车 replace 轿车 rather than being added to it.
            frm_->carModelEdit->selectAll();
            type(frm_->carModelEdit, QStringLiteral("跑车"));
        }

        ScriptedPrompt prompt;
        // One yes answer is queued for each expected question, and allAnswersUsed below confirms
        // each queued answer was used.
        for (int i = 0; i < asked.size(); ++i)
            prompt.answer(true);
        button(*frm_, command)->click();

        QCOMPARE(frm_->state(), after);
        QCOMPARE(storedNames(), stored);
        QCOMPARE(frm_->carModelEdit->text(), box);
        QCOMPARE(prompt.texts(), asked);
        QVERIFY(prompt.allAnswersUsed());
    }

    void savingChecksTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("stored");

        const QStringList unchanged = { "轿车", "越野车" };
        // A name made only of whitespace (spaces, a tab, a carriage return) counts as empty and is
        // refused; anything else is stored exactly as typed, surrounding blanks and a duplicate
        // included.
        QTest::newRow("nothing") << "" << unchanged;
        QTest::newRow("only blanks") << "   " << unchanged;
        QTest::newRow("blanks and a tab") << " \t \r" << unchanged;
        QTest::newRow("blanks around are kept") << "  SUV  " << QStringList { "轿车", "越野车", "  SUV  " };
        QTest::newRow("same name twice") << "轿车" << QStringList { "轿车", "越野车", "轿车" };
    }

    void savingChecksTheName()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, stored);

        openScreen();
        button(*frm_, "ToolButton1")->click();
        frm_->carModelEdit->setText(typed);
        // Focus is moved to the grid so the check below can show that a refusal sends it back to
        // the edit box.
        frm_->carModelsGrid->setFocus();
        ScriptedPrompt prompt;
        button(*frm_, "btn_1")->click();

        QCOMPARE(storedNames(), stored);
        // Two stored names means nothing was added, which is the case in the refused rows.
        if (stored.size() == 2) {
            QCOMPARE(prompt.shown(), (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Warn, "请填与车型项！" } }));
            QCOMPARE(frm_->state(), State::Insert); // the row stays unsaved
            QCOMPARE(frm_->focusWidget(), frm_->carModelEdit);
        } else {
            QVERIFY(prompt.shown().isEmpty());
            QCOMPARE(frm_->state(), State::Browse);
        }
    }

    void typingIntoTheBoxStartsAnEdit()
    {
        openScreen();
        // Typing while browsing starts an edit on the current row and adds to its name, 轿车
        // becoming 轿车（旧）.
        type(frm_->carModelEdit, QStringLiteral("（旧）"));
        QCOMPARE(frm_->state(), State::Edit);
        button(*frm_, "btn_1")->click();
        QCOMPARE(storedNames(), (QStringList { "轿车（旧）", "越野车" }));
    }

    void typingIntoAnEmptyListStartsANewRow()
    {
        openScreen(false);
        // With no row to edit, typing starts a new row instead and keeps the typed text.
        type(frm_->carModelEdit, QStringLiteral("货车"));
        QCOMPARE(frm_->state(), State::Insert);
        QCOMPARE(frm_->carModelEdit->text(), QStringLiteral("货车"));
        button(*frm_, "btn_1")->click();
        QCOMPARE(storedNames(), QStringList { "货车" });
    }

    void deleteAskedAndCancelled()
    {
        openScreen();
        // Row 1 is 越野车, so the question names it; answering no leaves both rows stored.
        frm_->carModelsGrid->setCurrentRow(1);
        ScriptedPrompt prompt;
        prompt.answer(false);
        button(*frm_, "btn_4")->click();
        QCOMPARE(prompt.shown(), (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Ask, "确定要删除 越野车 吗？" } }));
        QCOMPARE(storedNames(), (QStringList { "轿车", "越野车" }));
    }

    void deleteLeavesOtherTables()
    {
        openScreen();
        // Rows in hyda, cxfwxmjg and yydj refer to 轿车 by name; deleting the model must leave every
        // one of them.
        seedCard({ .hykh = QStringLiteral("A001"), .cx = QStringLiteral("轿车") });
        dm().exec(QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,jg) values('洗车','轿车',200000)"));
        dm().exec(QStringLiteral("insert into yydj(yybh,cx) values('20240101001','轿车')"));
        ScriptedPrompt prompt;
        prompt.answer(true);
        button(*frm_, "btn_4")->click();
        QCOMPARE(storedNames(), QStringList { "越野车" });
        QCOMPARE(rowCount("hyda", "cx='轿车'"), 1);
        QCOMPARE(rowCount("cxfwxmjg", "cx='轿车'"), 1);
        QCOMPARE(rowCount("yydj", "cx='轿车'"), 1);
    }

    void closingWhileAddingDropsTheRow()
    {
        openScreen();
        button(*frm_, "ToolButton1")->click();
        type(frm_->carModelEdit, QStringLiteral("面包车"));
        QCOMPARE(frm_->carModelsGrid->rowCount(), 3); // the new row shows at the end
        // btn_5 closes the screen while the new row is still unsaved.
        button(*frm_, "btn_5")->click();
        QVERIFY(!frm_->isVisible());
        // Showing the screen again reloads it: the unsaved row is gone and the first row is
        // current.
        frm_->show();
        QCOMPARE(frm_->state(), State::Browse);
        QCOMPARE(frm_->carModelsGrid->rowCount(), 2);
        QCOMPARE(frm_->carModelEdit->text(), QStringLiteral("轿车"));
        QCOMPARE(storedNames(), (QStringList { "轿车", "越野车" }));
    }

    void movingToAnotherRowDropsTheChange()
    {
        openScreen();
        button(*frm_, "btn_2")->click();
        type(frm_->carModelEdit, QStringLiteral("X"));
        // Changing the grid's current row during an edit abandons the typed change and shows the
        // new row's name.
        frm_->carModelsGrid->setCurrentRow(1);
        QCOMPARE(frm_->state(), State::Browse);
        QCOMPARE(frm_->carModelEdit->text(), QStringLiteral("越野车"));
        QCOMPARE(storedNames(), (QStringList { "轿车", "越野车" }));
    }

    void showReadsTheListAfresh()
    {
        openScreen();
        frm_->hide();
        // The insert goes straight to the database while the screen is hidden; show must read the
        // list again for the third row to appear.
        dm().exec(QStringLiteral("insert into cxda(cx) values('新能源')"));
        frm_->show();
        QCOMPARE(frm_->carModelsGrid->rowCount(), 3);
        // Row index 2 is the third row in id order, the one just inserted.
        QCOMPARE(frm_->carModelsGrid->displayText(2, "cx"), QStringLiteral("新能源"));
    }
};

CARWASH_TEST(TestCarModels)
#include "test_carmodels.moc"
