/*
 * Drives the operators list through its delete button, then checks the userk and rootk tables, the
 * prompt and the grid selection. Each test builds an OperatorFixture and seeds operators. It calls
 * prepareForShow so the grid is filled before select() picks a row, queues the prompt's answer,
 * and only then clicks delete. The data-driven test renames or adds users with raw SQL, so
 * protection is checked both by id 1 and by name. The last test deletes a name and adds it again
 * to show that rights are not carried over.
 */
#include "operatorfixture.h"
#include "support/testmain.h"

#include "data/dmcode.h"
#include "operators/addoperatordialog.h"
#include "operators/operatorsdialog.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using Kind = Prompt::Kind;

class DeleteOperatorTest : public QObject {
    Q_OBJECT
private slots:
    void protectedRows_data();
    void protectedRows();
    void deletesOperatorWithItsRights();
    void cancelKeepsOperator();
    void nameAddedAgainStartsWithoutRights();
};

// Each row gives semicolon-separated SQL to run before the list loads, empty for none, and the
// name to select; every row expects the delete to be refused without a prompt.
void DeleteOperatorTest::protectedRows_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("selected");

    QTest::newRow("administrator") << QString() << "管理员";
    // Id 1 renamed, so the refusal cannot rest on the administrator name alone.
    QTest::newRow("id 1 under another name") << "update userk set username='老板' where id=1"
                                             << "老板";
    // Two statements: id 1 takes another name and a new row takes the administrator name, so that
    // name sits at a later id.
    QTest::newRow("administrator not in row 1")
        << "update userk set username='店长' where id=1;insert into userk(username,pwd,bz) values('管理员','','')"
        << "管理员";
}

void DeleteOperatorTest::protectedRows()
{
    QFETCH(QString, setup);
    QFETCH(QString, selected);

    OperatorFixture f;
    // The setup statements touch only userk, so the rootk count of two checked at the end holds
    // whatever row ran.
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"));
    // SkipEmptyParts means the empty setup of the first row runs no statement.
    for (const QString &statement : setup.split(u';', Qt::SkipEmptyParts))
        dm().exec(statement);
    // The grid is filled after setup, so renamed and inserted rows are listed and can be selected.
    f.list()->prepareForShow();
    QVERIFY(f.select(selected));
    // Counted after setup so the row the third case inserts is part of the baseline.
    const int users = rowCount("userk");

    f.list()->deleteOperatorButton->click();

    QVERIFY(f.prompt().shown().isEmpty());
    QCOMPARE(rowCount("userk"), users);
    QCOMPARE(rowCount("rootk"), 2);
    // Selection stays on the protected row.
    QCOMPARE(f.list()->selectedUserName(), selected);
}

// Two operators with one right each; deleting one removes its userk and rootk rows and leaves the
// other's right as it was.
void DeleteOperatorTest::deletesOperatorWithItsRights()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("会员档案") });
    seedOperator(QStringLiteral("李四"), QStringLiteral("pw"), { QStringLiteral("充值") });
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    // Queued answer for the confirmation the click raises.
    f.prompt().answer(true);

    f.list()->deleteOperatorButton->click();

    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Ask, "确定要删除该用户吗？" } }));
    QCOMPARE(rowCount("userk", "username='张三'"), 0);
    QCOMPARE(rowCount("rootk", "username='张三'"), 0);
    QCOMPARE(rowCount("userk"), 2);
    QCOMPARE(grantedRights(QStringLiteral("李四")), QStringList { "充值" });
    QCOMPARE(f.list()->operatorsGrid->rowCount(), 2);
    // After the deletion the selection moves to the remaining ordinary operator.
    QCOMPARE(f.list()->selectedUserName(), QStringLiteral("李四"));
}

void DeleteOperatorTest::cancelKeepsOperator()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("会员档案") });
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    // Answering no leaves both the user row and its granted right untouched.
    f.prompt().answer(false);

    f.list()->deleteOperatorButton->click();

    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Ask, "确定要删除该用户吗？" } }));
    QCOMPARE(rowCount("userk", "username='张三'"), 1);
    QCOMPARE(grantedRights(QStringLiteral("张三")), QStringList { "会员档案" });
}

void DeleteOperatorTest::nameAddedAgainStartsWithoutRights()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("会员档案"), QStringLiteral("充值") });
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    f.prompt().answer(true);
    f.list()->deleteOperatorButton->click();

    AddOperatorDialog *dialog = screens().addOperatorDialog;
    // Runs when the add dialog is shown modally; both password boxes get the same text so the add
    // goes through.
    onModal([&](QDialog &) {
        dialog->userNameEdit->setText(QStringLiteral("张三"));
        dialog->passwordEdit->setText(QStringLiteral("again"));
        dialog->confirmPasswordEdit->setText(QStringLiteral("again"));
        dialog->addButton->click();
    });
    f.list()->addOperatorButton->click();

    // texts() keeps both prompts in order: the delete confirmation, then the add's success
    // message.
    QCOMPARE(f.prompt().texts(), (QStringList { "确定要删除该用户吗？", "用户名张三已经成功加入数据库！" }));
    // Exactly one rootk row for the name, so the re-added operator starts from a fresh row,
    // checked again through HasRight below.
    QCOMPARE(rowCount("rootk", "username='张三'"), 1);
    QCOMPARE(grantedRights(QStringLiteral("张三")), QStringList());
    dm().setOperatorName(QStringLiteral("张三"));
    QVERIFY(!dm().HasRight(QStringLiteral("会员档案")));
    QVERIFY(!dm().HasRight(QStringLiteral("充值")));
}

CARWASH_TEST(DeleteOperatorTest)
#include "test_deleteoperator.moc"
