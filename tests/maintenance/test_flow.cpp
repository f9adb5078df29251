/*
 * Runs a backup, a later card issue, a restore and a fresh start through the real screens, then
 * clears the operators and signs in again. A file-chooser hook and a no-op quit hook stand in for
 * the dialogs and the exit, so the test can check quitRequested instead of stopping. Each stage
 * tears the screens down with destroyScreens and rebuilds them with createScreens, as a restart
 * would. ScriptedPrompt records the message boxes and answers them.
 */
#include "app/mainwindow.h"
#include "app/signindialog.h"
#include "app/startup.h"
#include "data/dmcode.h"
#include "maintenance/cleardatadialog.h"
#include "support/scriptedprompt.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Back up, issue a card, restore and start again; then clear the operators and log in afresh.
class TestMaintenanceFlow : public QObject {
    Q_OBJECT

    static void click(QWidget *window, const char *name)
    {
        auto *b = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }

private slots:
    void backupRestoreThenClearOperators()
    {
        // This is the starting administrator password that the final sign-in types; it is unset at
        // the end.
        qputenv("CARWASH_ADMIN_PASSWORD", "Flow-Admin-31");
        TempDb db;
        QTemporaryDir out;
        QString chosen;
        // The lambda captures chosen by reference, so it returns whatever chosen holds at call
        // time. The backup writes to shop.bak in the temporary folder, and the later restore reads
        // that same file back.
        FileChooser::setHook([&](FileChooser::Mode, const QString &) { return chosen; });
        // With a no-op quit hook a requested exit only sets the flag that quitRequested reports,
        // so the test keeps running.
        setQuitHook([](int) {});
        resetQuitRequest();
        createScreens();
        dm().setOperatorName(QStringLiteral("管理员"));
        seedCard(
            { .hykh = QStringLiteral("A001"), .xm = QStringLiteral("张三"), .zt = QStringLiteral("正常"), .sycs = 10 });
        // A001's recharge row is in the backup. B002's row, added after the backup, must vanish on
        // restore.
        dm().exec(QStringLiteral("insert into hyczjl(hykh,czje,kycs) values('A001',1000000,10)"));

        {
            ScriptedPrompt prompt;
            chosen = out.filePath(QStringLiteral("shop.bak"));
            screens().mainWindow->buildContents(); // as once the login is on screen
            click(screens().mainWindow, "btn_9");
            QCOMPARE(prompt.texts(), QStringList { "备份成功！" });
            QVERIFY(quitRequested());
        }
        // The program ended; it starts again and a card is issued.
        destroyScreens();
        // The quit flag from the backup is cleared here so that the check after the restore sees
        // only the restore's own request.
        resetQuitRequest();
        createScreens();
        dm().setOperatorName(QStringLiteral("管理员"));
        seedCard(
            { .hykh = QStringLiteral("B002"), .xm = QStringLiteral("李四"), .zt = QStringLiteral("正常"), .sycs = 5 });
        dm().exec(QStringLiteral("insert into hyczjl(hykh,czje,kycs) values('B002',500000,5)"));
        // There are now two cards, A001 from before the backup and B002 from after it.
        QCOMPARE(rowCount("hyda"), 2);

        {
            ScriptedPrompt prompt;
            // This answers yes to the confirmation, so the restore goes ahead.
            prompt.answer(true);
            screens().mainWindow->buildContents(); // as once the login is on screen
            click(screens().mainWindow, "btn_154");
            QCOMPARE(prompt.texts(), (QStringList { "确定要进行恢复操作吗？", "恢复数据成功，请重启软件！" }));
            QVERIFY(quitRequested());
        }
        destroyScreens();
        // The connection is closed before createScreens, so the database is opened afresh from the
        // restored file.
        dm().close();
        resetQuitRequest();
        createScreens(); // opens Database/data.mdb again
        QVERIFY(dm().isOpen());
        // After the restore only the backed-up state remains: B002 and its recharge row are gone,
        // and A001 is unchanged.
        QCOMPARE(rowCount("hyda"), 1);
        QCOMPARE(rowCount("hyda", "hykh='A001' and xm='张三' and sycs=10"), 1);
        QCOMPARE(rowCount("hyczjl"), 1);
        QCOMPARE(rowCount("hyczjl", "hykh='A001' and czje=1000000"), 1);

        // Clear the operators from the clear-data screen.
        dm().exec(QStringLiteral("insert into userk(username,pwd,bz) values('王五','x','收银')"));
        dm().setOperatorName(QStringLiteral("管理员"));
        ClearDataDialog *clearData = screens().clearDataDialog;
        clearData->show();
        // The groups list item at index 4 is ticked for clearing.
        clearData->groupsList->item(4)->setCheckState(Qt::Checked);
        {
            ScriptedPrompt prompt;
            prompt.answer(true);
            click(clearData, "ToolButton1");
            QCOMPARE(prompt.texts(), (QStringList { "确定要清除所选项目资料吗？", "被选项目相关数据已被清除！" }));
        }
        clearData->hide();
        // After clearing, userk holds a single row, so the cashier inserted above is gone. rootk
        // also ends with exactly one row.
        QCOMPARE(rowCount("userk"), 1);
        QCOMPARE(rowCount("rootk"), 1);

        // The administrator logs in with the configured starting password.
        SignInDialog *login = screens().signInDialog;
        login->show();
        // Only one name is left to choose from at sign-in.
        QCOMPARE(login->userNameCombo->count(), 1);
        login->userNameCombo->setCurrentIndex(login->userNameCombo->findText(QStringLiteral("管理员")));
        login->passwordEdit->setText(QStringLiteral("Flow-Admin-31"));
        {
            ScriptedPrompt prompt;
            login->signIn();
            // A successful sign-in shows no message box at all.
            QVERIFY(prompt.shown().isEmpty());
        }
        QVERIFY(login->LoggedIn);
        QVERIFY(!quitRequested());
        QCOMPARE(dm().operatorName(), QStringLiteral("管理员"));

        destroyScreens();
        FileChooser::setHook({});
        setQuitHook({});
        resetQuitRequest();
        qunsetenv("CARWASH_ADMIN_PASSWORD");
    }
};

CARWASH_TEST(TestMaintenanceFlow)
#include "test_flow.moc"
