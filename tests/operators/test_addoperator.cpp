/*
 * Tests the add-operator dialog in three ways. Each refusal shows one warning, moves focus and
 * clears certain fields, while the dialog stays open and no row is added. A successful add from
 * the operator list stores a trimmed name, a hashed trimmed password, the remark and a rootk row
 * with every right 0, then selects the new operator. An operator lacking the right never sees the
 * dialog.
 */
#include "operatorfixture.h"
#include "support/testmain.h"

#include "data/dmcode.h"
#include "data/password.h"
#include "operators/addoperatordialog.h"
#include "operators/operatorsdialog.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>

using Kind = Prompt::Kind;

class AddOperatorTest : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void addsTrimmedNameHashedPasswordAndNoRights();
    void refusedWithoutRight();
};

void AddOperatorTest::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("after"); // name, password, confirmation, remark

    // A name of blanks and a tab counts as empty; nothing is cleared and focus goes to the name
    // edit.
    QTest::newRow("empty name") << " \t "
                                << "abc"
                                << "abc"
                                << "用户名项未填，请填好！"
                                << "edt_yhm" << QStringList { " \t ", "abc", "abc", "前台" };
    // Blanks alone count as an empty password, checked only after the name passes.
    QTest::newRow("empty password") << "李四"
                                    << "   "
                                    << "abc"
                                    << "密码项未填，请填好！"
                                    << "edt_mm" << QStringList { "李四", "   ", "abc", "前台" };
    // Passwords are compared case-sensitively; a mismatch clears both password edits but keeps the
    // name.
    QTest::newRow("letter case") << "李四"
                                 << "Abc"
                                 << "abc"
                                 << "密码与核对密码不符！"
                                 << "edt_mm" << QStringList { "李四", "", "", "前台" };
    // The name is trimmed before the duplicate check, so it matches the administrator; all three
    // edits are cleared and only the remark stays.
    QTest::newRow("existing name") << "  管理员 "
                                   << "abc"
                                   << "abc"
                                   << "对不起该用户已经存在！"
                                   << "edt_yhm" << QStringList { "", "", "", "前台" };
}

void AddOperatorTest::refusals()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, after);

    OperatorFixture f;
    AddOperatorDialog *dialog = screens().addOperatorDialog;
    dialog->show();
    dialog->userNameEdit->setText(name);
    dialog->passwordEdit->setText(password);
    dialog->confirmPasswordEdit->setText(confirm);
    dialog->remarkEdit->setPlainText(QStringLiteral("前台"));
    dialog->addButton->click();

    // Exactly one warning, of the expected text, is shown per refusal.
    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, message } }));
    QVERIFY(dialog->focusWidget());
    QCOMPARE(dialog->focusWidget()->objectName(), focus);
    QCOMPARE((QStringList { dialog->userNameEdit->text(), dialog->passwordEdit->text(),
                 dialog->confirmPasswordEdit->text(), dialog->remarkEdit->toPlainText() }),
        after);
    QVERIFY(dialog->isVisible());
    // Only the administrator's rows remain in userk and rootk, so nothing was written.
    QCOMPARE(rowCount("userk"), 1);
    QCOMPARE(rowCount("rootk"), 1);
}

void AddOperatorTest::addsTrimmedNameHashedPasswordAndNoRights()
{
    OperatorFixture f;
    AddOperatorDialog *dialog = screens().addOperatorDialog;
    // What the last use left behind is cleared before the dialog shows.
    dialog->userNameEdit->setText(QStringLiteral("旧名字"));
    dialog->passwordEdit->setText(QStringLiteral("x"));
    dialog->confirmPasswordEdit->setText(QStringLiteral("y"));
    dialog->remarkEdit->setPlainText(QStringLiteral("旧备注"));
    QStringList seen;
    onModal([&](QDialog &d) {
        // The hook must be handed the add dialog itself, opened by the list's add button.
        QCOMPARE(&d, static_cast<QDialog *>(dialog));
        seen = { dialog->userNameEdit->text(), dialog->passwordEdit->text(), dialog->confirmPasswordEdit->text(),
            dialog->remarkEdit->toPlainText() };
        dialog->userNameEdit->insert(QStringLiteral("  王五 ")); // typed through an input method
        // The password keeps its blanks here and the confirmation has none. The add still succeeds
        // because both are trimmed, as the verify checks below show.
        QTest::keyClicks(dialog->passwordEdit, QStringLiteral(" s3cret "));
        QTest::keyClicks(dialog->confirmPasswordEdit, QStringLiteral("s3cret"));
        dialog->remarkEdit->setPlainText(QStringLiteral("晚班\n收银"));
        QTest::mouseClick(dialog->addButton, Qt::LeftButton);
    });
    QTest::mouseClick(f.list()->addOperatorButton, Qt::LeftButton);

    // The stale values set before showing are all cleared.
    QCOMPARE(seen, (QStringList { "", "", "", "" }));
    // The success message quotes the name as typed, blanks included, while the stored name is
    // trimmed.
    QCOMPARE(
        f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, "用户名  王五 已经成功加入数据库！" } }));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));

    // id 1 is the administrator's row, the only one present before the add.
    const QList<QVariantMap> users = rowsOf(QStringLiteral("select * from userk where id<>1"));
    QCOMPARE(users.size(), 1);
    QCOMPARE(users[0].value("username").toString(), QStringLiteral("王五"));
    const QString stored = users[0].value("pwd").toString();
    QVERIFY(stored != QStringLiteral("s3cret"));
    QVERIFY(Password::verify(stored, QStringLiteral("s3cret")));
    QVERIFY(!Password::verify(stored, QStringLiteral(" s3cret ")));
    QCOMPARE(users[0].value("bz").toString(), QStringLiteral("晚班\n收银"));

    QSqlQuery rights = dm().exec(QStringLiteral("select * from rootk where username='王五'"));
    QVERIFY(rights.next());
    const QSqlRecord rec = rights.record();
    // A server's rootk also carries its rowid, last.
    QCOMPARE(rec.count(), testOnServer() ? 25 : 24);
    // Columns 1 to 23 are the rights after the user name; each must be a stored 0, not NULL.
    for (int i = 1; i < 24; ++i) {
        QVERIFY2(!rights.value(i).isNull() && rights.value(i).toInt() == 0, qPrintable(rec.fieldName(i)));
    }
    QVERIFY(!rights.next());

    // The list shows the new operator, selected; never a password.
    QCOMPARE(f.list()->selectedUserName(), QStringLiteral("王五"));
    QCOMPARE(f.list()->operatorsGrid->displayText(f.list()->operatorsGrid->currentRow(), "bz"),
        QStringLiteral("晚班\n收银"));
    // The grid's model carries no pwd column, so its value is invalid.
    QVERIFY(!f.list()->operatorsGrid->value(QStringLiteral("pwd")).isValid());
}

void AddOperatorTest::refusedWithoutRight()
{
    OperatorFixture f;
    // This operator holds a single right, not the one the add button needs.
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("修改密码") });
    dm().setOperatorName(QStringLiteral("张三"));
    bool opened = false;
    onModal([&](QDialog &) { opened = true; });
    f.list()->addOperatorButton->click();
    // The refusal comes before the dialog opens: the hook is never called and one warning is
    // shown.
    QVERIFY(!opened);
    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, "对不起您没有此操作权限！" } }));
}

CARWASH_TEST(AddOperatorTest)
#include "test_addoperator.moc"
