#include "operatorfixture.h"
#include "support/testmain.h"

#include "data/dmcode.h"
#include "operators/czyglcode.h"
#include "operators/zjyhcode.h"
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

void DeleteOperatorTest::protectedRows_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("selected");

    QTest::newRow("administrator") << QString() << "管理员";
    QTest::newRow("id 1 under another name") << "update userk set username='老板' where id=1"
                                             << "老板";
    QTest::newRow("administrator not in row 1")
        << "update userk set username='店长' where id=1;insert into userk(username,pwd,bz) values('管理员','','')"
        << "管理员";
}

void DeleteOperatorTest::protectedRows()
{
    QFETCH(QString, setup);
    QFETCH(QString, selected);

    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"));
    for (const QString &statement : setup.split(u';', Qt::SkipEmptyParts))
        dm().exec(statement);
    f.list()->FormShow();
    QVERIFY(f.select(selected));
    const int users = rowCount("userk");

    f.list()->ToolButton3->click();

    QVERIFY(f.prompt().shown().isEmpty());
    QCOMPARE(rowCount("userk"), users);
    QCOMPARE(rowCount("rootk"), 2);
    QCOMPARE(f.list()->selectedUserName(), selected);
}

void DeleteOperatorTest::deletesOperatorWithItsRights()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("会员档案") });
    seedOperator(QStringLiteral("李四"), QStringLiteral("pw"), { QStringLiteral("充值") });
    f.list()->FormShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    f.prompt().answer(true);

    f.list()->ToolButton3->click();

    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Ask, "确定要删除该用户吗？" } }));
    QCOMPARE(rowCount("userk", "username='张三'"), 0);
    QCOMPARE(rowCount("rootk", "username='张三'"), 0);
    QCOMPARE(rowCount("userk"), 2);
    QCOMPARE(grantedRights(QStringLiteral("李四")), QStringList { "充值" });
    QCOMPARE(f.list()->DBGridEh2->rowCount(), 2);
    QCOMPARE(f.list()->selectedUserName(), QStringLiteral("李四"));
}

void DeleteOperatorTest::cancelKeepsOperator()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("会员档案") });
    f.list()->FormShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    f.prompt().answer(false);

    f.list()->ToolButton3->click();

    QCOMPARE(f.prompt().shown(), (QList<ScriptedPrompt::Shown> { { Kind::Ask, "确定要删除该用户吗？" } }));
    QCOMPARE(rowCount("userk", "username='张三'"), 1);
    QCOMPARE(grantedRights(QStringLiteral("张三")), QStringList { "会员档案" });
}

void DeleteOperatorTest::nameAddedAgainStartsWithoutRights()
{
    OperatorFixture f;
    seedOperator(QStringLiteral("张三"), QStringLiteral("pw"), { QStringLiteral("会员档案"), QStringLiteral("充值") });
    f.list()->FormShow();
    QVERIFY(f.select(QStringLiteral("张三")));
    f.prompt().answer(true);
    f.list()->ToolButton3->click();

    Tzjyh_frm *dialog = screens().zjyh_frm;
    onModal([&](QDialog &) {
        dialog->edt_yhm->setText(QStringLiteral("张三"));
        dialog->edt_mm->setText(QStringLiteral("again"));
        dialog->edt_hdmm->setText(QStringLiteral("again"));
        dialog->BitBtn1->click();
    });
    f.list()->ToolButton1->click();

    QCOMPARE(f.prompt().texts(), (QStringList { "确定要删除该用户吗？", "用户名张三已经成功加入数据库！" }));
    QCOMPARE(rowCount("rootk", "username='张三'"), 1);
    QCOMPARE(grantedRights(QStringLiteral("张三")), QStringList());
    dm().setOperatorName(QStringLiteral("张三"));
    QVERIFY(!dm().HasRight(QStringLiteral("会员档案")));
    QVERIFY(!dm().HasRight(QStringLiteral("充值")));
}

CARWASH_TEST(DeleteOperatorTest)
#include "test_deleteoperator.moc"
