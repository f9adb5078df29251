/*
 * Drives the sign-in dialog against a temporary database the way an operator would: it picks a
 * name in the combo box, types a password, and submits with Enter or the sign-in button. It then
 * checks the error prompts, the operator name the data module records, whether the dialog stays
 * open, and how many times quitting was requested. A quit hook installed before each test counts
 * quit requests instead of ending the process, and it is removed afterwards. The last test goes
 * through the main window, whose modal login is answered by a fixture callback, and checks the
 * status bar and a permission lookup.
 */
#include "app/mainwindow.h"
#include "app/signindialog.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "support/screenfixture.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {
// Only Password::hash of the password is stored, so the dialog must hash what is typed the same
// way to match. The name goes in exactly as given, blanks included.
void addOperator(const QString &name, const QString &password)
{
    dm().exec(
        "insert into userk(username,pwd,bz) values(:u,:p,'')", { { "u", name }, { "p", Password::hash(password) } });
}

// Collects the entry texts in display order so a whole list can be compared at once; an empty box
// gives an empty list.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}
} // namespace

class LoginTest : public QObject {
    Q_OBJECT
    int quits = 0;

private slots:
    // Runs before every data row as well as every test. Zeroing the count and resetting the quit
    // request keeps one row's quit out of the next, and clearing the operator name makes each row
    // start logged out.
    void init()
    {
        quits = 0;
        resetQuitRequest();
        setQuitHook([this](int) { ++quits; });
        dm().setOperatorName(QString());
    }
    // Removes the hook so quit requests made after this test are no longer counted into quits.
    void cleanup() { setQuitHook({}); }

    // A successful row expects no prompt and no quit. Every wrong password expects exactly one
    // error prompt and one quit, and submitting with nothing picked expects neither.
    void login_data()
    {
        QTest::addColumn<QString>("pick"); // the entry picked; empty picks nothing
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("operatorName"); // empty: no login
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("quit");
        QTest::newRow("administrator") << "管理员"
                                       << "52093716" << false << "管理员" << QStringList() << false;
        QTest::newRow("enter in the password") << "管理员"
                                               << "52093716" << true << "管理员" << QStringList() << false;
        // The stored password is "abc " with a trailing blank. This row and the next two show that
        // the typed text is compared as is, neither trimmed nor case-folded.
        QTest::newRow("password kept with its blank") << "张三"
                                                      << "abc " << false << "张三" << QStringList() << false;
        QTest::newRow("password without the blank") << "张三"
                                                    << "abc" << false << "" << QStringList({ "密码错误！" }) << true;
        QTest::newRow("password in other case") << "张三"
                                                << "ABC " << true << "" << QStringList({ "密码错误！" }) << true;
        QTest::newRow("wrong password") << "管理员"
                                        << "12345678" << false << "" << QStringList({ "密码错误！" }) << true;
        QTest::newRow("blanks around the name are trimmed")
            << " 李四 "
            << "pw" << false << "" << QStringList({ "密码错误！" }) << true;
        // With no entry picked, the submit is ignored: no prompt, no quit, and the dialog stays
        // open.
        QTest::newRow("nothing picked") << ""
                                        << "52093716" << false << "" << QStringList() << false;
    }
    void login()
    {
        QFETCH(QString, pick);
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, operatorName);
        QFETCH(QStringList, messages);
        QFETCH(bool, quit);
        TempDb db;
        addOperator("张三", "abc ");
        addOperator(" 李四 ", "pw"); // stored with blanks: the trimmed name finds no row
        // Records each prompt the dialog shows, read back below through texts() and shown().
        ScriptedPrompt prompt;
        SignInDialog dlg;
        dlg.show();
        // The dialog opens with nothing selected, so the row that picks nothing really submits
        // without a name.
        QCOMPARE(dlg.userNameCombo->currentIndex(), -1);
        if (!pick.isEmpty())
            dlg.userNameCombo->setCurrentIndex(dlg.userNameCombo->findText(pick));
        QTest::keyClicks(dlg.passwordEdit, typed);
        if (byEnter)
            QTest::keyClick(dlg.passwordEdit, Qt::Key_Return);
        else
            QTest::mouseClick(dlg.signInButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), messages);
        // Every prompt shown must be an error; with no prompts the loop checks nothing.
        for (const auto &s : prompt.shown())
            QCOMPARE(s.kind, Prompt::Kind::Error);
        QCOMPARE(dm().operatorName(), operatorName);
        QCOMPARE(dlg.LoggedIn, !operatorName.isEmpty());
        QCOMPARE(dlg.isVisible(), operatorName.isEmpty()); // a failed login ends the program instead
        // A failed login must request quitting exactly once; every other row must not request it
        // at all.
        QCOMPARE(quits, quit ? 1 : 0);
    }

    // Operators are listed in table order, not sorted, with the administrator first. The list
    // starts with nothing picked and the keyboard focus on the combo.
    void userListInTableOrderNothingPicked()
    {
        TempDb db;
        addOperator("周", "1");
        addOperator("阿", "1");
        SignInDialog dlg;
        dlg.show();
        QCOMPARE(items(dlg.userNameCombo), QStringList({ "管理员", "周", "阿" }));
        QCOMPARE(dlg.userNameCombo->currentIndex(), -1);
        QCOMPARE(dlg.focusWidget(), dlg.userNameCombo);
    }

    void pickingANameMovesToThePassword()
    {
        TempDb db;
        SignInDialog dlg;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        dlg.userNameCombo->setFocus();
        QTest::keyClick(dlg.userNameCombo, Qt::Key_Down); // picks the first entry as the operator would
        QCOMPARE(dlg.userNameCombo->currentText(), QString("管理员"));
        QVERIFY(dlg.passwordEdit->hasFocus());
    }

    // Neither close() nor Escape gets past the dialog while nobody has logged in, and neither
    // requests a quit.
    void closeIsRefusedUntilLoggedIn()
    {
        TempDb db;
        SignInDialog dlg;
        dlg.show();
        QVERIFY(!dlg.close());
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QCOMPARE(quits, 0);
    }

    // With an empty operator table, the sign-in button shows nothing and changes nothing; only the
    // exit button ends the program, through the quit hook.
    void emptyOperatorTableLeavesOnlyExit()
    {
        TempDb db;
        dm().exec("delete from userk");
        ScriptedPrompt prompt;
        SignInDialog dlg;
        dlg.show();
        QCOMPARE(dlg.userNameCombo->count(), 0);
        QMetaObject::invokeMethod(dlg.signInButton, "click");
        QVERIFY(prompt.shown().isEmpty());
        QVERIFY(dlg.isVisible());
        QCOMPARE(quits, 0);
        QMetaObject::invokeMethod(dlg.exitButton, "click");
        QCOMPARE(quits, 1);
    }

    void successWritesTheStatusBarAndAnswersRights()
    {
        ScreenFixture fx;
        // The login the main window shows over itself, typed into as an operator would.
        fx.onModal([](QDialog &d) {
            // Any other modal dialog is answered with 0 at once; the login returns its own result
            // after being typed into.
            auto *dlg = qobject_cast<SignInDialog *>(&d);
            if (!dlg)
                return 0;
            dlg->show();
            // Index 0 is the administrator, listed first as the table-order test shows.
            // Qt::Key_Enter here, unlike Return in the data rows, must also submit.
            dlg->userNameCombo->setCurrentIndex(0);
            QTest::keyClicks(dlg->passwordEdit, "52093716");
            QTest::keyClick(dlg->passwordEdit, Qt::Key_Enter);
            dlg->hide();
            return dlg->result();
        });
        screens().mainWindow->show();
        // Polls, because the status bar can only be filled after the modal login has been
        // answered.
        QTRY_COMPARE(screens().mainWindow->operatorPanelText(), QString("操作员：管理员"));
        QVERIFY(dm().HasRight("清除资料"));
        QVERIFY(fx.prompt().shown().isEmpty());
    }
};

CARWASH_TEST(LoginTest)
#include "test_login.moc"
