/*
 * Runs one path across the operators screen from end to end. It adds an operator through the add
 * dialog, grants one right through the permissions dialog, then logs in as that operator and
 * checks rights. A single onModal callback serves both dialogs, telling them apart by address and
 * failing on any other modal screen. Order matters: the add must leave the new operator selected
 * before the permissions button opens the editor for the selected row.
 */
#include "operatorfixture.h"
#include "support/testmain.h"

#include "data/dmcode.h"
#include "operators/addoperatordialog.h"
#include "operators/operatorsdialog.h"
#include "operators/permissionsdialog.h"
#include "ui/screens.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The administrator adds an operator, grants one right, and the operator logs in with it.
class OperatorFlowTest : public QObject {
    Q_OBJECT
private slots:
    void newOperatorHoldsOnlyWhatWasGranted();
};

void OperatorFlowTest::newOperatorHoldsOnlyWhatWasGranted()
{
    OperatorFixture f;
    AddOperatorDialog *add = screens().addOperatorDialog;
    PermissionsDialog *editor = screens().permissionsDialog;
    onModal([&](QDialog &d) {
        if (&d == add) {
            add->userNameEdit->insert(QStringLiteral("小刘")); // typed through an input method
            QTest::keyClicks(add->passwordEdit, QStringLiteral("liu-2024"));
            QTest::keyClicks(add->confirmPasswordEdit, QStringLiteral("liu-2024"));
            QTest::mouseClick(add->addButton, Qt::LeftButton);
        } else if (&d == editor) {
            const auto found = editor->permissionsList->findItems(QStringLiteral("会员档案"), Qt::MatchExactly);
            // Exactly one match, so a duplicate or missing name fails here instead of ticking the
            // wrong box.
            QCOMPARE(found.size(), 1);
            found.first()->setCheckState(Qt::Checked);
            QTest::mouseClick(editor->saveButton, Qt::LeftButton);
        } else {
            QFAIL("unexpected screen");
        }
    });
    QTest::mouseClick(f.list()->addOperatorButton, Qt::LeftButton);
    // The new operator becomes the selected row, which the permissions button edits next.
    QCOMPARE(f.list()->selectedUserName(), QStringLiteral("小刘"));
    QTest::mouseClick(f.list()->permissionsButton, Qt::LeftButton);
    QCOMPARE(f.prompt().texts(), (QStringList { "用户名小刘已经成功加入数据库！", "权限设置完毕！" }));

    // Logs in through the dialog with the password typed at add time.
    QVERIFY(loginThroughDialog(QStringLiteral("小刘"), QStringLiteral("liu-2024")));
    QCOMPARE(dm().operatorName(), QStringLiteral("小刘"));
    QVERIFY(dm().HasRight(QStringLiteral("会员档案")));
    // A right left unticked stays denied.
    QVERIFY(!dm().HasRight(QStringLiteral("办理会员卡")));
}

CARWASH_TEST(OperatorFlowTest)
#include "test_operatorflow.moc"
