/*
 * Tests the change-password dialog, opened from the operator list for the selected operator. Its
 * checks run in a fixed order: an empty new password first, then the old password against the
 * selected operator only, then the new password against the confirmation. Each refusal keeps the
 * dialog open with one warning and leaves the stored hash untouched. A success rehashes only the
 * selected operator's password, after which the old password fails at the login dialog and the new
 * one signs in. With no operators at all, the empty name and old password still end in the
 * wrong-old-password warning.
 */
#include "operatorfixture.h"
#include "support/testmain.h"

#include "data/dmcode.h"
#include "data/password.h"
#include "operators/changepassworddialog.h"
#include "operators/operatorsdialog.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using Kind = Prompt::Kind;

class ChangePasswordTest : public QObject {
    Q_OBJECT
private slots:
    void checksInOrder_data();
    void checksInOrder();
    void changesOnlyTheSelectedOperator();
    void oldPasswordNoLongerLogsIn();
    void emptyListReportsWrongOldPassword();
};

void ChangePasswordTest::checksInOrder_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("after"); // old, new, confirmation

    // Blanks and a tab count as an empty new password, found before the old one is checked;
    // nothing is cleared and focus goes to the new-password edit.
    QTest::newRow("empty new") << "zs-old"
                               << " \t"
                               << ""
                               << "新密码项未填，请填好！"
                               << "edt_xmm" << QStringList { "zs-old", " \t", "" };
    // The old password is checked case-sensitively and before the new ones are compared; only the
    // old edit is cleared.
    QTest::newRow("wrong old, new ones differ") << "ZS-OLD"
                                                << "n1"
                                                << "n2"
                                                << "旧密码不正确！"
                                                << "edt_jmm" << QStringList { "", "n1", "n2" };
    // A correct password of another operator still fails, since only the selected operator's is
    // checked.
    QTest::newRow("another operator's password") << "ls-pw"
                                                 << "n1"
                                                 << "n1"
                                                 << "旧密码不正确！"
                                                 << "edt_jmm" << QStringList { "", "n1", "n1" };
    // The mismatch shows only once the old password passes, clearing all three edits and focusing
    // the old one.
    QTest::newRow("new ones differ") << "zs-old"
                                     << "new1"
                                     << "New1"
                                     << "新密码与核对密码不符！"
                                     << "edt_jmm" << QStringList { "", "", "" };
}

void ChangePasswordTest::checksInOrder()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, after);

    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("zs-old"));
    seedOperator(QStringLiteral("李四"), QStringLiteral("ls-pw"));
    // Reloads the list so the seeded operators can be selected.
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    const QString before = storedPassword(QStringLiteral("张三"));

    ChangePasswordDialog *dialog = screens().changePasswordDialog;
    onModal([&](QDialog &) {
        dialog->oldPasswordEdit->setText(oldPassword);
        dialog->newPasswordEdit->setText(newPassword);
        dialog->confirmPasswordEdit->setText(confirm);
        dialog->changeButton->click();
        // Checked inside the hook, before the fixture hides the dialog again.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->focusWidget());
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
    });
    f.list()->changePasswordButton->click();

    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, message } }));
    QCOMPARE((QStringList { dialog->oldPasswordEdit->text(), dialog->newPasswordEdit->text(),
                 dialog->confirmPasswordEdit->text() }),
        after);
    // A refusal leaves the stored hash as it was.
    QCOMPARE(storedPassword(QStringLiteral("张三")), before);
}

void ChangePasswordTest::changesOnlyTheSelectedOperator()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("zs-old"));
    seedOperator(QStringLiteral("李四"), QStringLiteral("ls-pw"));
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    const QString adminBefore = storedPassword(QStringLiteral("管理员"));
    const QString otherBefore = storedPassword(QStringLiteral("李四"));

    ChangePasswordDialog *dialog = screens().changePasswordDialog;
    // Stale text from an earlier use, which the dialog must clear on show.
    dialog->oldPasswordEdit->setText(QStringLiteral("left"));
    dialog->newPasswordEdit->setText(QStringLiteral("over"));
    dialog->confirmPasswordEdit->setText(QStringLiteral("text"));
    QStringList seen;
    onModal([&](QDialog &) {
        seen = { dialog->userNameEdit->text(), dialog->oldPasswordEdit->text(), dialog->newPasswordEdit->text(),
            dialog->confirmPasswordEdit->text() };
        QVERIFY(dialog->userNameEdit->isReadOnly());
        // Blanks around the old password and before the confirmation are accepted, because both
        // sides are trimmed before checking.
        QTest::keyClicks(dialog->oldPasswordEdit, QStringLiteral(" zs-old "));
        QTest::keyClicks(dialog->newPasswordEdit, QStringLiteral("zs-new"));
        QTest::keyClicks(dialog->confirmPasswordEdit, QStringLiteral(" zs-new"));
        QTest::mouseClick(dialog->changeButton, Qt::LeftButton);
    });
    f.list()->changePasswordButton->click();

    // The read-only name edit shows the selected operator, and the three password edits start
    // empty.
    QCOMPARE(seen, (QStringList { "张三", "", "", "" }));
    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, "密码更改成功！" } }));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const QString stored = storedPassword(QStringLiteral("张三"));
    QVERIFY(Password::verify(stored, QStringLiteral("zs-new")));
    QVERIFY(!Password::verify(stored, QStringLiteral("zs-old")));
    // What is stored is a hash, not the new password itself.
    QVERIFY(stored != QStringLiteral("zs-new"));
    QCOMPARE(storedPassword(QStringLiteral("李四")), otherBefore);
    QCOMPARE(storedPassword(QStringLiteral("管理员")), adminBefore);
    QCOMPARE(f.list()->selectedUserName(), QStringLiteral("张三"));
}

void ChangePasswordTest::oldPasswordNoLongerLogsIn()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("zs-old"));
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    ChangePasswordDialog *dialog = screens().changePasswordDialog;
    onModal([&](QDialog &) {
        dialog->oldPasswordEdit->setText(QStringLiteral("zs-old"));
        dialog->newPasswordEdit->setText(QStringLiteral("zs-new"));
        dialog->confirmPasswordEdit->setText(QStringLiteral("zs-new"));
        dialog->changeButton->click();
    });
    f.list()->changePasswordButton->click();
    // The hook is removed so no later modal dialog runs the change-password script again.
    setShowModalHook({});
    f.prompt().clear();

    QVERIFY(!loginThroughDialog(QStringLiteral("张三"), QStringLiteral("zs-old")));
    // A wrong password shows one error and asks the application to quit; the quit flag is reset
    // before the next attempt.
    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Error, "密码错误！" } }));
    QVERIFY(quitRequested());
    resetQuitRequest();
    f.prompt().clear();

    QVERIFY(loginThroughDialog(QStringLiteral("张三"), QStringLiteral("zs-new")));
    // The successful login makes this operator current without any prompt.
    QCOMPARE(dm().operatorName(), QStringLiteral("张三"));
    QVERIFY(f.prompt().shown().isEmpty());
    QVERIFY(!quitRequested());
}

void ChangePasswordTest::emptyListReportsWrongOldPassword()
{
    OperatorFixture f;
    // Every userk row is deleted, the administrator's too, so the list has no operator to select.
    dm().exec(QStringLiteral("delete from userk"));
    f.list()->prepareForShow();
    ChangePasswordDialog *dialog = screens().changePasswordDialog;
    // Starts as non-empty text, so the check below proves the dialog set an empty name.
    QString shownName = QStringLiteral("unset");
    onModal([&](QDialog &) {
        shownName = dialog->userNameEdit->text();
        dialog->oldPasswordEdit->setText(QStringLiteral(""));
        dialog->newPasswordEdit->setText(QStringLiteral("n"));
        dialog->confirmPasswordEdit->setText(QStringLiteral("n"));
        dialog->changeButton->click();
    });
    f.list()->changePasswordButton->click();
    QCOMPARE(shownName, QString());
    // With no operator to check against, even an empty old password is reported wrong, and no row
    // is written.
    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, "旧密码不正确！" } }));
    QCOMPARE(rowCount("userk"), 0);
}

CARWASH_TEST(ChangePasswordTest)
#include "test_changepassword.moc"
