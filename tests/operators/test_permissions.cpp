/*
 * Tests the permissions dialog reached from the operators list. It covers the fixed list of 23
 * rights and the order in which refusals are checked before the dialog opens. It also covers
 * loading the selected operator's rootk row into the boxes, and saving or discarding them. The
 * helpers item() and ticked() read the shared dialog through screens(), so they work both before
 * it opens and inside onModal callbacks. Tests seed operators, call prepareForShow, select a row,
 * click the permissions button and act in the onModal callback. Results are then read back with
 * grantedRights, rowCount and HasRight.
 */
#include "operatorfixture.h"
#include "support/testmain.h"

#include "data/dmcode.h"
#include "operators/operatorsdialog.h"
#include "operators/permissionsdialog.h"
#include "ui/screens.h"

#include <QListWidget>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>

using Kind = Prompt::Kind;

namespace {
// Rights in list order; the first test compares against it in order, and refusalOrder removes one
// name from it to build an operator.
const QStringList kAllRights
    = { "会员卡类型", "车型资料", "服务项目设置", "系统参数设置", "营业录入", "会员档案", "办理会员卡", "修改会员信息",
          "删除会员", "充值", "积分兑换", "清除所有会员积分", "清除当前会员积分", "消费查询", "充值查询",
          "营业信息查询", "备份数据", "恢复数据", "增加操作员", "修改密码", "删除操作员", "权限设置", "清除资料" };

// Returns the box whose text matches exactly, or null when none or several match, so a duplicate
// name makes the caller fail instead of picking one.
QListWidgetItem *item(const QString &text)
{
    const QList<QListWidgetItem *> found
        = screens().permissionsDialog->permissionsList->findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found.first() : nullptr;
}

// Texts of checked boxes in list order, used to see what a load left ticked.
QStringList ticked()
{
    QStringList out;
    QListWidget *list = screens().permissionsDialog->permissionsList;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}
} // namespace

class PermissionsTest : public QObject {
    Q_OBJECT
private slots:
    void listsTheTwentyThreeNames();
    void refusalOrder_data();
    void refusalOrder();
    void loadsTheOperatorsRow();
    void savesExactlyTheTickedBoxes();
    void boxesArePairedByName();
    void closeWritesNothing();
    void operatorWithoutRowSavesNothing();
    void firstRowOfANameIsTheOneChecked();
    void ownChangeCountsAtNextCheck();
};

void PermissionsTest::listsTheTwentyThreeNames()
{
    OperatorFixture f;
    QListWidget *list = screens().permissionsDialog->permissionsList;
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    QCOMPARE(texts, kAllRights);
}

// Each row sets who is logged in and whether userk is emptied. The single expected warning shows
// which refusal is checked first. A missing right wins over both an empty list and the
// administrator row, and an empty list wins over the administrator row.
void PermissionsTest::refusalOrder_data()
{
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QString>("message");

    QTest::newRow("no right, administrator selected") << "张三" << false << "对不起您没有此操作权限！";
    QTest::newRow("no right, empty list") << "张三" << true << "对不起您没有此操作权限！";
    QTest::newRow("empty list") << "管理员" << true << "没有可编辑的用户！";
    QTest::newRow("administrator selected") << "管理员" << false << "不能编辑超级用户的权限！";
}

void PermissionsTest::refusalOrder()
{
    QFETCH(QString, operatorName);
    QFETCH(bool, emptyList);
    QFETCH(QString, message);

    OperatorFixture f;
    // The operator holds every right except the permissions-editing one, so only that right
    // decides the first refusal.
    QStringList allButEditor = kAllRights;
    allButEditor.removeAll(QStringLiteral("权限设置"));
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), allButEditor);
    if (emptyList)
        dm().exec(QStringLiteral("delete from userk"));
    f.list()->prepareForShow();
    if (!emptyList)
        QVERIFY(f.select(QStringLiteral("管理员")));
    dm().setOperatorName(operatorName);
    bool opened = false;
    // Set if any modal opens; every refusal must stop before the dialog appears.
    onModal([&](QDialog &) { opened = true; });

    f.list()->permissionsButton->click();

    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, message } }));
    QVERIFY(!opened);
}

void PermissionsTest::loadsTheOperatorsRow()
{
    OperatorFixture f;
    seedOperator(
        QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("车型资料"), QStringLiteral("清除资料") });
    seedOperator(QStringLiteral("李四"), QStringLiteral("pw"));
    f.list()->prepareForShow();
    QStringList seen;
    onModal([&](QDialog &d) {
        QCOMPARE(&d, static_cast<QDialog *>(screens().permissionsDialog));
        // Snapshot taken while the dialog is shown, after loading and before any change.
        seen = ticked();
    });
    QVERIFY(f.select(QStringLiteral("张三")));
    f.list()->permissionsButton->click();
    QCOMPARE(seen, (QStringList { "车型资料", "清除资料" }));
    // Every opening reloads all boxes.
    QVERIFY(f.select(QStringLiteral("李四")));
    f.list()->permissionsButton->click();
    QCOMPARE(seen, QStringList());
    QVERIFY(f.prompt().shown().isEmpty());
}

// Saving writes the ticked boxes to the selected operator's rootk row only; the other operator's
// row keeps its single right.
void PermissionsTest::savesExactlyTheTickedBoxes()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"));
    seedOperator(QStringLiteral("李四"), QStringLiteral("pw"), { QStringLiteral("删除会员") });
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    PermissionsDialog *editor = screens().permissionsDialog;
    onModal([&](QDialog &) {
        QVERIFY(ticked().isEmpty());
        item(QStringLiteral("会员档案"))->setCheckState(Qt::Checked);
        item(QStringLiteral("充值"))->setCheckState(Qt::Checked);
        QTest::mouseClick(editor->saveButton, Qt::LeftButton);
    });
    f.list()->permissionsButton->click();

    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Warn, "权限设置完毕！" } }));
    // Save accepts the dialog.
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(grantedRights(QStringLiteral("张三")), (QStringList { "会员档案", "充值" }));
    QSqlQuery row = dm().exec(QStringLiteral("select * from rootk where username='张三'"));
    QVERIFY(row.next());
    // From column 1 on, every column must hold a value after save, so unticked rights are written
    // rather than left null.
    for (int i = 1; i < row.record().count(); ++i)
        QVERIFY(!row.value(i).isNull());
    QCOMPARE(grantedRights(QStringLiteral("李四")), QStringList { "删除会员" });
}

// Reversing the box order before opening shows that load and save match boxes to rights by text,
// not by position.
void PermissionsTest::boxesArePairedByName()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("营业录入") });
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    PermissionsDialog *editor = screens().permissionsDialog;
    // The boxes in reverse order.
    QListWidget *list = editor->permissionsList;
    QList<QListWidgetItem *> items;
    while (list->count() > 0)
        items.prepend(list->takeItem(0));
    for (QListWidgetItem *i : items)
        list->addItem(i);
    // The last right now comes first, confirming the reversal.
    QCOMPARE(list->item(0)->text(), QStringLiteral("清除资料"));

    QStringList loaded;
    onModal([&](QDialog &) {
        loaded = ticked();
        item(QStringLiteral("营业录入"))->setCheckState(Qt::Unchecked);
        item(QStringLiteral("会员卡类型"))->setCheckState(Qt::Checked);
        item(QStringLiteral("修改密码"))->setCheckState(Qt::Checked);
        editor->saveButton->click();
    });
    f.list()->permissionsButton->click();

    QCOMPARE(loaded, QStringList { "营业录入" });
    QCOMPARE(grantedRights(QStringLiteral("张三")), (QStringList { "会员卡类型", "修改密码" }));
}

// Changing boxes and then pressing close writes nothing to rootk and shows no prompt.
void PermissionsTest::closeWritesNothing()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("充值") });
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    PermissionsDialog *editor = screens().permissionsDialog;
    onModal([&](QDialog &) {
        item(QStringLiteral("充值"))->setCheckState(Qt::Unchecked);
        item(QStringLiteral("会员档案"))->setCheckState(Qt::Checked);
        editor->closeButton->click();
    });
    f.list()->permissionsButton->click();
    QVERIFY(f.prompt().shown().isEmpty());
    QCOMPARE(grantedRights(QStringLiteral("张三")), QStringList { "充值" });
}

// With the operator's rootk row deleted, loading ticks nothing, and save neither writes a row,
// closes the dialog nor prompts.
void PermissionsTest::operatorWithoutRowSavesNothing()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("充值") });
    dm().exec(QStringLiteral("delete from rootk where username='张三'"));
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    PermissionsDialog *editor = screens().permissionsDialog;
    // What an earlier opening left ticked is reloaded as unticked.
    item(QStringLiteral("删除会员"))->setCheckState(Qt::Checked);
    // Sentinel that tells an empty load apart from a callback that never ran.
    QStringList loaded = { QStringLiteral("unset") };
    bool stillOpen = false;
    onModal([&](QDialog &) {
        loaded = ticked();
        item(QStringLiteral("充值"))->setCheckState(Qt::Checked);
        editor->saveButton->click();
        // Read right after the save click, to see that save left the dialog open.
        stillOpen = editor->isVisible();
    });
    f.list()->permissionsButton->click();
    QCOMPARE(loaded, QStringList());
    QVERIFY(stillOpen);
    QVERIFY(f.prompt().shown().isEmpty());
    QCOMPARE(rowCount("rootk", "username='张三'"), 0);
}

// With two rootk rows for one name, the expected results match the first row. Loading, saving and
// HasRight all follow it, and the second, all-granting row stays as written.
void PermissionsTest::firstRowOfANameIsTheOneChecked()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"));
    // A second row of the same name, written outside the program, granting everything.
    dm().exec(QStringLiteral("insert into rootk select '张三'") + QString(",1").repeated(23));
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    PermissionsDialog *editor = screens().permissionsDialog;
    QStringList loaded = { QStringLiteral("unset") };
    onModal([&](QDialog &) {
        loaded = ticked();
        item(QStringLiteral("充值"))->setCheckState(Qt::Checked);
        editor->saveButton->click();
    });
    f.list()->permissionsButton->click();
    QCOMPARE(loaded, QStringList());
    QCOMPARE(grantedRights(QStringLiteral("张三")), QStringList { "充值" });
    // The second row still grants everything, so the save did not touch it.
    QCOMPARE(rowCount("rootk", "username='张三' and 会员档案=1"), 1);
    dm().setOperatorName(QStringLiteral("张三"));
    QVERIFY(dm().HasRight(QStringLiteral("充值")));
    QVERIFY(!dm().HasRight(QStringLiteral("会员档案")));
}

// An operator holding the permissions right edits their own rights. The new right counts at the
// next HasRight call without a new login, and untouched rights keep their values.
void PermissionsTest::ownChangeCountsAtNextCheck()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("权限设置") });
    f.list()->prepareForShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    dm().setOperatorName(QStringLiteral("张三"));
    // Checked before the edit, so the later true result comes from the save.
    QVERIFY(!dm().HasRight(QStringLiteral("会员档案")));
    PermissionsDialog *editor = screens().permissionsDialog;
    onModal([&](QDialog &) {
        item(QStringLiteral("会员档案"))->setCheckState(Qt::Checked);
        editor->saveButton->click();
    });
    f.list()->permissionsButton->click();
    QCOMPARE(f.prompt().texts(), QStringList { "权限设置完毕！" });
    QVERIFY(dm().HasRight(QStringLiteral("会员档案")));
    QVERIFY(dm().HasRight(QStringLiteral("权限设置")));
    QVERIFY(!dm().HasRight(QStringLiteral("充值")));
}

CARWASH_TEST(PermissionsTest)
#include "test_permissions.moc"
