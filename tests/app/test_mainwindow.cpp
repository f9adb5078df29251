/*
 * Checks the main window's category buttons, its permission-guarded entry buttons, the ways it
 * ends, the about box and the banner layout, all without real modal dialogs. Each test gets a
 * fresh ScreenFixture whose onModal callback records the object name of every modal dialog in
 * opened_ and answers 0, so a screen counts as opened when its name appears there. Before each
 * test the main window is shown and the test waits until the login has been requested, then clears
 * the list, so every test sees only the dialogs it opens itself. A quit hook collects exit codes
 * in quits_ instead of ending the process.
 */
#include "app/aboutdialog.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "behindlogin.h"
#include "data/dmcode.h"
#include "data/sql.h"
#include "support/screenfixture.h"
#include "support/testmain.h"
#include "ui/pagestack.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;
    // Object names of the modal dialogs requested since init cleared the list, in order.
    QStringList opened_;
    // Exit codes passed to the quit hook, one per quit request.
    QList<int> quits_;

    // Every helper reaches the window through screens(), so after screens are recreated they
    // follow the new window.
    MainWindow *main() const { return screens().mainWindow; }
    template <typename T = QWidget> T *child(const char *name) const
    {
        // A missing control logs a warning naming it before null is returned.
        T *w = main()->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    // Object names of the category pages now visible, in stack order; after start or a category
    // switch exactly one is expected.
    QStringList visiblePages() const
    {
        QStringList out;
        for (int i = 0; i < main()->categoryPages->count(); ++i)
            if (main()->categoryPages->widget(i)->isVisible())
                out << main()->categoryPages->widget(i)->objectName();
        return out;
    }
    // Pages switch by the category buttons alone: no tab strip anywhere on the window.
    bool tabStripShown() const
    {
        // Every QTabBar below the window counts, including ones inside tab widgets.
        const QList<QTabBar *> bars = main()->findChildren<QTabBar *>();
        return std::any_of(bars.cbegin(), bars.cend(), [](const QTabBar *bar) { return bar->isVisible(); });
    }
    QStringList pressedCategories() const
    {
        QStringList out;
        // The five category buttons are checkable, and exactly one is expected pressed at a time.
        for (const char *name : { "btn_clrk", "sSpeedButton4", "btn_clxs", "btn_clbb", "btn_cwgl" })
            if (child<QAbstractButton>(name)->isChecked())
                out << QString::fromLatin1(name);
        return out;
    }
    // An operator holding exactly the given permissions.
    void logInWith(const QStringList &rights)
    {
        // Each permission is a column of rootk, set to 1 for this operator, with Sql::ident
        // quoting the column name. The operator is then made current both in the data module and
        // in the main window's status bar. Nothing here removes the row, so a test calling it
        // twice must delete the row in between.
        dm().exec(QStringLiteral("insert into rootk(username) values('小王')"));
        for (const QString &r : rights)
            dm().exec(QStringLiteral("update rootk set ") + Sql::ident(r) + QStringLiteral("=1 where username='小王'"));
        dm().setOperatorName(QStringLiteral("小王"));
        main()->setOperatorName(QStringLiteral("小王"));
    }

private slots:
    void init()
    {
        // A new fixture for each test, so callbacks and prompts set up by one test never reach the
        // next; cleanup drops it.
        fx_ = std::make_unique<ScreenFixture>();
        opened_.clear();
        quits_.clear();
        fx_->onModal([this](QDialog &d) {
            opened_ << d.objectName();
            return 0;
        });
        setQuitHook([this](int code) { quits_ << code; });
        main()->show();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        // Showing the main window raises the login first. Waiting for it here keeps that request
        // out of each test's opened_ list.
        QTRY_COMPARE(opened_, QStringList { QStringLiteral("xtdlFrm") });
        opened_.clear();
    }

    void cleanup() { fx_.reset(); }

    // After the login, only the front desk page ts2 is visible and its button is pressed. The card
    // number field is empty and focused, and the receipt memo is empty.
    void startsAtTheFrontDesk()
    {
        QCOMPARE(visiblePages(), QStringList { QStringLiteral("ts2") });
        QCOMPARE(pressedCategories(), QStringList { QStringLiteral("sSpeedButton4") });
        QVERIFY(!tabStripShown());
        QCOMPARE(main()->cardNumberEdit->text(), QString());
        QVERIFY(main()->cardNumberEdit->hasFocus());
        QCOMPARE(main()->receiptMemo->toPlainText(), QString());
        QCOMPARE(main()->windowTitle(), QStringLiteral("朔岚洗车会员计次系统"));
    }

    // The login comes up first; the window behind it fills in while it waits for the operator,
    // at the front desk as after the login.
    void windowFillsInBehindTheLogin()
    {
        // Destroys and recreates the screens so the coming show() raises the login afresh,
        // answered by this test's own callback.
        destroyScreens();
        createScreens();
        QStringList pages;
        QStringList pressed;
        bool loginOpen = false;
        // The probe runs while the login is still up, so it records the pages and pressed buttons
        // the operator sees behind it, and whether the login is still visible then.
        fx_->onModal([&](QDialog &d) {
            return showLoginUntilFilledIn(d, main(), [&] {
                pages = visiblePages();
                pressed = pressedCategories();
                loginOpen = d.isVisible();
            });
        });
        main()->show();
        QTRY_VERIFY(loginOpen);
        QCOMPARE(pages, QStringList { QStringLiteral("ts2") });
        QCOMPARE(pressed, QStringList { QStringLiteral("sSpeedButton4") });
        QVERIFY(!tabStripShown());
    }

    void showCategory_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("page");
        QTest::newRow("basic") << "btn_clrk"
                               << "基础资料"
                               << "TabSheet4";
        QTest::newRow("desk") << "sSpeedButton4"
                              << "营业录入"
                              << "ts2";
        QTest::newRow("members") << "btn_clxs"
                                 << "会员管理"
                                 << "ts5";
        QTest::newRow("queries") << "btn_clbb"
                                 << "营业查询"
                                 << "ts4";
        QTest::newRow("maintenance") << "btn_cwgl"
                                     << "系统维护"
                                     << "ts10";
    }

    void showCategory()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, page);
        auto *b = child<QAbstractButton>(button.toLatin1().constData());
        QCOMPARE(b->text(), caption);
        // Switching first to the basic-data page makes every row a real change of page. The basic
        // row is already a change, since the window starts at the front desk.
        if (button != QLatin1String("btn_clrk"))
            QTest::mouseClick(child<QAbstractButton>("btn_clrk"), Qt::LeftButton);
        // A card number typed beforehand shows what a switch clears: only the front desk empties
        // it and takes the focus, while the other pages leave it as typed.
        main()->cardNumberEdit->setText(QStringLiteral("A1001"));

        QTest::mouseClick(b, Qt::LeftButton);

        QCOMPARE(visiblePages(), QStringList { page });
        QCOMPARE(pressedCategories(), QStringList { button });
        QVERIFY(!tabStripShown());
        if (caption == QStringLiteral("营业录入")) {
            QCOMPARE(main()->cardNumberEdit->text(), QString());
            QVERIFY(main()->cardNumberEdit->hasFocus());
        } else {
            QCOMPARE(main()->cardNumberEdit->text(), QStringLiteral("A1001"));
        }
        // Switching categories opens no dialog.
        QCOMPARE(opened_, QStringList {});
    }

    // Each row gives an entry button, its caption, the permission named after it, the screen it
    // opens, and whether the button is shown. Hidden buttons are still clicked below, to test
    // their permission check.
    void entryButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("shown");
        QTest::newRow("car models") << "sSpeedButton1"
                                    << "车型资料"
                                    << "车型资料"
                                    << "cxzlFrm" << true;
        QTest::newRow("parameters") << "btn_45"
                                    << "系统参数设置"
                                    << "系统参数设置"
                                    << "xtcsFrm" << true;
        QTest::newRow("service items") << "btn_44"
                                       << "服务项目设置"
                                       << "服务项目设置"
                                       << "fwxmszFrm" << false;
        QTest::newRow("business query") << "btn_94"
                                        << "营业信息查询"
                                        << "营业信息查询"
                                        << "yyxxcxFrm" << true;
        QTest::newRow("member records") << "btn_106"
                                        << "会员档案"
                                        << "会员档案"
                                        << "hydaFrm" << true;
        QTest::newRow("issue card") << "btn_107"
                                    << "办理会员卡"
                                    << "办理会员卡"
                                    << "blhykFrm" << true;
        QTest::newRow("recharge") << "btn_108"
                                  << "充值"
                                  << "充值"
                                  << "hyczFrm" << true;
        QTest::newRow("redeem points") << "btn_109"
                                       << "积分兑换"
                                       << "积分兑换"
                                       << "dhjfFrm" << false;
        QTest::newRow("card types") << "sSpeedButton2"
                                    << "会员卡类型"
                                    << "会员卡类型"
                                    << "hyklxFrm" << false;
        QTest::newRow("clear data") << "sSpeedButton5"
                                    << "清除资料"
                                    << "清除资料"
                                    << "qczlFrm" << true;
    }

    void entryButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, right);
        QFETCH(QString, screen);
        QFETCH(bool, shown);
        auto *b = child<QAbstractButton>(button.toLatin1().constData());
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->isHidden(), !shown);

        // Every other permission is not enough: each button asks for its own name.
        QStringList others = Tdm::permissionNames();
        // permissionNames supplies every permission column; dropping this row's own leaves an
        // operator holding all the others.
        others.removeAll(right);
        logInWith(others);
        {
            ScriptedPrompt prompt;
            // click() acts on hidden buttons too, so rows with shown false still exercise the
            // check.
            b->click();
            QCOMPARE(prompt.shown(),
                (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Warn, QStringLiteral("对不起您没有此操作权限！") } }));
            QCOMPARE(opened_, QStringList {});
        }

        // The row is deleted so logInWith can insert the operator again, this time holding only
        // the one permission.
        dm().exec(QStringLiteral("delete from rootk where username='小王'"));
        logInWith({ right });
        {
            ScriptedPrompt prompt;
            b->click();
            QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown> {});
            // That single permission is enough, and no warning is shown.
            QCOMPARE(opened_, QStringList { screen });
        }
    }

    // openBusinessEntry is guarded by a permission even though no control is checked here, while
    // the SMS log opens without one.
    void handlersWithoutAControl()
    {
        logInWith({});
        ScriptedPrompt prompt;
        main()->openBusinessEntry();
        QCOMPARE(prompt.texts(), QStringList { QStringLiteral("对不起您没有此操作权限！") });
        main()->openSmsLog(); // the SMS log asks for nothing
        QCOMPARE(opened_, QStringList { QStringLiteral("dxfsjlFrm") });

        // Updating the row takes effect on the next call, so the permission is read from the table
        // at that time rather than fixed at login.
        dm().exec(QStringLiteral("update rootk set 营业录入=1 where username='小王'"));
        main()->openBusinessEntry();
        QCOMPARE(opened_, (QStringList { QStringLiteral("dxfsjlFrm"), QStringLiteral("yylrFrm") }));
        // The prompt recorder spans both business entry calls; its single entry shows that the
        // second call warned nothing.
        QCOMPARE(prompt.shown().size(), 1);
    }

    // Operator management opens for an operator with no permissions at all, without a warning.
    void operatorManagementAsksForNothing()
    {
        logInWith({});
        ScriptedPrompt prompt;
        auto *b = child<QAbstractButton>("sSpeedButton3");
        QCOMPARE(b->text(), QStringLiteral("操作员管理"));
        b->click();
        QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown> {});
        QCOMPARE(opened_, QStringList { QStringLiteral("czygl_frm") });
    }

    void backupAndRestoreButtons()
    {
        QCOMPARE(child<QAbstractButton>("btn_9")->text(), QStringLiteral("备份数据"));
        QCOMPARE(child<QAbstractButton>("btn_154")->text(), QStringLiteral("恢复数据"));
        // Both buttons are shown, whereas some entry buttons in the table above are hidden.
        QVERIFY(!child<QAbstractButton>("btn_9")->isHidden());
        QVERIFY(!child<QAbstractButton>("btn_154")->isHidden());
    }

    void endsWithoutAsking_data()
    {
        QTest::addColumn<QString>("how");
        // Rows cover the close-system button, the exit label, and closing the window itself.
        QTest::newRow("关闭系统") << "btn_155";
        QTest::newRow("退出系统") << "Label7";
        QTest::newRow("close box") << "";
    }

    void endsWithoutAsking()
    {
        QFETCH(QString, how);
        ScriptedPrompt prompt;
        // An empty how means closing the window. Otherwise a button of that name is clicked, and
        // failing that a label of that name is clicked with the mouse, since a label has no
        // click().
        if (how.isEmpty())
            main()->close();
        else if (auto *b = main()->findChild<QAbstractButton *>(how))
            b->click();
        else
            QTest::mouseClick(main()->findChild<QLabel *>(how), Qt::LeftButton);
        // Each way requests one quit, with code 0, and shows no confirmation.
        QCOMPARE(quits_, QList<int> { 0 });
        QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown> {});
    }

    // The about label is styled as a link; clicking it opens aboutFrm as a modal dialog and
    // requests no quit.
    void linkLabels()
    {
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("关于我们"));
        QCOMPARE(child<QLabel>("Label7")->text(), QStringLiteral("退出系统"));
        QCOMPARE(child<QLabel>("Label3")->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(child<QLabel>("Label3"), Qt::LeftButton);
        QCOMPARE(opened_, QStringList { QStringLiteral("aboutFrm") });
        QCOMPARE(quits_, QList<int> {});
    }

    void aboutBox()
    {
        // The dialog is built by name and shown with show(), so no modal callback is involved and
        // its real widgets can be checked.
        auto *about = qobject_cast<QDialog *>(makeScreenNamed(QStringLiteral("aboutFrm")));
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
        QCOMPARE(about->size(), QSize(388, 227));
        auto *close = about->findChild<QAbstractButton *>(QStringLiteral("btn_1"));
        QCOMPARE(close->text(), QStringLiteral("关闭(&C)"));
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // The close button hides the dialog.
        close->click();
        QVERIFY(!about->isVisible());
    }

    // 关于 names the version the build was made as, and the folder the program works in: whole in
    // its tool tip, shortened in the middle when long, never cut off.
    void aboutNamesVersionAndFolder_data()
    {
        QTest::addColumn<QString>("sub"); // under a temporary folder
        QTest::addColumn<bool>("whole"); // shown in full
        QTest::newRow("short") << "店" << true;
        QTest::newRow("long") << "很长的一个门店目录名字/再深一层的目录/又一层的目录/最后一层的门店数据目录" << false;
    }
    // The current folder is changed only while the dialog is built and shown, then restored before
    // the checks. The label must therefore hold the folder read at that time, not one read later.
    void aboutNamesVersionAndFolder()
    {
        QFETCH(QString, sub);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(sub);
        QVERIFY(QDir().mkpath(folder));
        const QString old = QDir::currentPath();
        QDir::setCurrent(folder);
        auto *about = qobject_cast<AboutDialog *>(makeScreenNamed(QStringLiteral("aboutFrm")));
        QVERIFY(about);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QDir::setCurrent(old);
        // CARWASH_PROJECT_VERSION must be a string literal, since it is passed to QStringLiteral.
        QCOMPARE(about->versionLabel->text(), QStringLiteral("版本：洗车会员计次系统 V") + QStringLiteral(CARWASH_PROJECT_VERSION));
        // The tool tip always holds the whole path. The text matches the whole path only in the
        // short row, so in the long row it must be shortened.
        QCOMPARE(about->folderLabel->toolTip(), folder);
        QVERIFY(about->folderLabel->text().startsWith(QStringLiteral("数据目录：")));
        QCOMPARE(about->folderLabel->text() == QStringLiteral("数据目录：") + folder, whole);
        // The shortened text must fit within the label's width, and the label must end before the
        // close button starts, so nothing is cut off or overlapped.
        QVERIFY(about->folderLabel->sizeHint().width() <= about->folderLabel->width());
        QVERIFY(about->folderLabel->geometry().right() < about->closeButton->geometry().left());
        about->closeButton->click();
    }

    void statusBar()
    {
        // The panel shows the name after the prefix 操作员：.
        main()->setOperatorName(QStringLiteral("管理员"));
        QCOMPARE(main()->operatorPanelText(), QStringLiteral("操作员：管理员"));
    }

    void bannerFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("design") << 1041;
        QTest::newRow("wide") << 1280;
    }

    // The left and right banner pieces keep fixed widths and sit against the edges, and the middle
    // piece takes the rest. At width 1280, the middle starts at 747 and is 1280-747-269 = 264
    // wide, so the right piece starts at 1011. At 1041, the middle is 25 wide.
    void bannerFollowsTheWidth()
    {
        QFETCH(int, width);
        // Resizing is applied asynchronously by the window system, hence the polling compare on
        // the width.
        main()->resize(width, 770);
        QTRY_COMPARE(main()->width(), width);
        const QRect left = child("img_left")->geometry();
        const QRect mid = child("img_mid")->geometry();
        const QRect right = child("img_right")->geometry();
        QCOMPARE(left, QRect(0, 0, 747, 96));
        QCOMPARE(mid, QRect(747, 0, width - 747 - 269, 96));
        QCOMPARE(right, QRect(width - 269, 0, 269, 96));
        // QRect::right is inclusive, so width - 1 means the bar reaches the window's last pixel
        // column.
        QCOMPARE(child("pal_bar")->geometry().right(), width - 1);
        QCOMPARE(child("pal_bar")->size(), QSize(288, 44));
        QWidget *work = child("pal_xcrk");
        // The category pages sit 18 across and 62 down inside pal_xcrk and fill the rest of it.
        QCOMPARE(main()->categoryPages->geometry(), QRect(18, 62, work->width() - 18, work->height() - 62));
    }
};

CARWASH_TEST(MainWindowTest)
#include "test_mainwindow.moc"
