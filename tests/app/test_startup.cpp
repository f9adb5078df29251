/*
 * Checks program start-up: the single-instance lock, a lock left by a process that no longer runs,
 * the refusal when another instance holds the lock, command-line option parsing, and the screens
 * createScreens builds. Most screen tests move the working directory into an empty temporary
 * folder before createScreens, so no database is found and start-up goes on after an error prompt.
 * Each of those tests calls destroyScreens and then restores the old directory. A ScriptedPrompt
 * is made before the step whose prompts a test checks, and its record is compared afterwards. The
 * last test uses a temporary database and a quit hook to show that the older login dialog's button
 * has no effect.
 */
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "data/dmcode.h"
#include "support/scriptedprompt.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/application.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// A screen as a widget; a screen made at its first use is made here.
template <class T>
QWidget *widget(T *screen)
{
    return reinterpret_cast<QWidget *>(screen);
}
template <class T>
QWidget *widget(const Lazy<T> &screen)
{
    // get() on the lazy holder yields the screen, and the pointer overload then turns it into a
    // widget.
    return widget(screen.get());
}
} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Both objects use the same key, so while the first holds the lock the second acquire must
    // fail.
    void secondInstanceIsRefused()
    {
        SingleInstance first("carwash-test-instance");
        QVERIFY(first.acquire());
        SingleInstance second("carwash-test-instance");
        QVERIFY(!second.acquire());
    }

    void lockOfACrashedRunDoesNotBlock()
    {
        // The lock file is placed in the runtime folder and named after the key with a .lock
        // suffix, so the SingleInstance below finds it.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        // The runtime folder may not exist yet on a fresh machine; mkpath makes it so the open
        // below can succeed.
        QDir().mkpath(dir);
        QFile lock(QDir(dir).filePath("carwash-test-crashed.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // What a run that died left behind: a process number that is gone.
        lock.write("2147480000\ncarwash\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // acquire succeeding despite this file shows that a lock whose process is gone is taken
        // over rather than blocking start-up.
        lock.close();
        SingleInstance next("carwash-test-crashed");
        QVERIFY(next.acquire());
    }

    void secondStartShowsThePlainMessageAndCreatesNothing()
    {
        // Holding the lock under this key makes the real start-up path see an instance already
        // running.
        SingleInstance running("朔岚洗车行业软件");
        QVERIFY(running.acquire());
        ScriptedPrompt prompt;
        // runProgram returns 0 after showing only the plain message, and builds no main window, as
        // the checks below show.
        const int rc = runProgram(*static_cast<CarwashApp *>(qApp));
        QCOMPARE(rc, 0);
        QCOMPARE(prompt.shown(), (QList<ScriptedPrompt::Shown>{{Prompt::Kind::Plain, "已经有一个实例在运行"}}));
        QVERIFY(screens().mainWindow == nullptr);
    }

    void startOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("refused");
        // Rows cover both --shop spellings, folder names with non-ASCII text and a space, the
        // check flag together with --shop, and two refusals: --shop with nothing after it, and a
        // misspelt option.
        QTest::newRow("none") << QStringList {} << QString() << false << false;
        QTest::newRow("shop") << QStringList { "--shop", "/srv/店" } << "/srv/店" << false << false;
        QTest::newRow("shop=") << QStringList { "--shop=/srv/a b" } << "/srv/a b" << false << false;
        QTest::newRow("check") << QStringList { "--check-install", "--shop", "x" } << "x" << true << false;
        QTest::newRow("shop without folder") << QStringList { "--shop" } << QString() << false << true;
        QTest::newRow("unknown") << QStringList { "--shpo", "x" } << QString() << false << true;
    }
    void startOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shop);
        QFETCH(bool, check);
        QFETCH(bool, refused);
        QString error;
        // The program name is put first as argv[0] would be, so the parser must skip it.
        const StartOptions o = parseStartOptions(QStringList { "carwash" } + args, &error);
        QCOMPARE(error.isEmpty(), !refused);
        // On refusal only the usage text is checked; the fields of o are not compared then.
        if (refused) {
            QCOMPARE(error, QStringLiteral("用法：carwash [--shop 目录] [--check-install]"));
            return;
        }
        QCOMPARE(o.shop, shop);
        QCOMPARE(o.checkInstall, check);
    }

    // With an empty working directory there is no Database folder: createScreens must report the
    // error first, create neither the folder nor the database file, and still build the screens.
    void missingDatabaseFolderReportsAndGoesOn()
    {
        QTemporaryDir empty;
        const QString old = QDir::currentPath();
        QDir::setCurrent(empty.path());
        ScriptedPrompt prompt;
        createScreens();
        QVERIFY(!prompt.shown().isEmpty());
        QCOMPARE(prompt.shown().first(), (ScriptedPrompt::Shown{Prompt::Kind::Error, "数据连接发生异常，请与开发商连系！"}));
        QVERIFY(!dm().isOpen());
        QVERIFY(!QFile::exists(empty.filePath("Database/data.mdb")));
        QVERIFY(!QFile::exists(empty.filePath("Database")));
        // Start-up went on: every screen is there.
        QVERIFY(screens().cardPasswordDialog != nullptr);
        QVERIFY(screens().signInDialog != nullptr);
        destroyScreens();
        // Restoring the directory keeps later tests out of a folder that QTemporaryDir deletes
        // when it goes out of scope.
        QDir::setCurrent(old);
    }

    void screensAreCreatedWithTheirCaptions()
    {
        QTemporaryDir empty;
        const QString old = QDir::currentPath();
        QDir::setCurrent(empty.path());
        ScriptedPrompt prompt;
        createScreens();
        const Screens &s = screens();
        // Each entry pairs a screen with its expected window title; for lazily made screens,
        // widget() makes them, so none should be null.
        const QList<std::pair<QWidget *, QString>> expected = {
            {widget(s.mainWindow), "朔岚洗车会员计次系统"}, {widget(s.loginDialog), "用户登陆窗体"},
            {widget(s.aboutDialog), "关于"}, {widget(s.clearDataDialog), "清除资料"}, {widget(s.cardTypesDialog), "会员卡类型"},
            {widget(s.carModelsDialog), "车型资料"}, {widget(s.serviceItemsDialog), "服务项目设置"}, {widget(s.businessEntryDialog), "营业录入"},
            {widget(s.orderHeaderDialog), "营业信息录入"}, {widget(s.serviceLineDialog), "录入服务项目"}, {widget(s.memberBrowser), "会员档案"},
            {widget(s.parametersDialog), "系统参数"}, {widget(s.issueCardDialog), "办理会员卡"}, {widget(s.editMemberDialog), "编辑会员档案"},
            {widget(s.rechargeDialog), "会员充值"}, {widget(s.redeemPointsDialog), "兑换积分"}, {widget(s.checkoutDialog), "结帐"},
            {widget(s.rechargeQuery), "会员充值查询"}, {widget(s.consumptionQuery), "会员消费查询"}, {widget(s.businessQuery), "营业信息查询"},
            {widget(s.signInDialog), "系统登陆"}, {widget(s.operatorsDialog), "操作员管理"}, {widget(s.changePasswordDialog), "修改密码"},
            {widget(s.permissionsDialog), "权限设置"}, {widget(s.addOperatorDialog), "增加用户"}, {widget(s.smsLogDialog), "短信发送记录"},
            {widget(s.cardPasswordDialog), "请输入密码"},
        };
        for (const auto &[w, caption] : expected) {
            QVERIFY(w != nullptr);
            QCOMPARE(w->windowTitle(), caption);
        }
        destroyScreens();
        QDir::setCurrent(old);
    }

    // What carwash-shot relies on: a screen known by its objectName alone is made when asked for,
    // and one no screen has, or one of screens since destroyed, is not there.
    void screenNamedIsMadeOnDemand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption"); // empty: no such screen
        // xtdlFrm is built during createScreens; the following rows are made only when asked for,
        // and nosuchFrm names no screen.
        QTest::newRow("made at start-up") << "xtdlFrm"
                                          << "系统登陆";
        QTest::newRow("first lazy screen") << "qczlFrm"
                                           << "清除资料";
        QTest::newRow("member browser") << "hydaFrm"
                                        << "会员档案";
        QTest::newRow("last lazy screen") << "dxfsjlFrm"
                                          << "短信发送记录";
        QTest::newRow("unknown") << "nosuchFrm" << QString();
    }
    void screenNamedIsMadeOnDemand()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QTemporaryDir empty;
        const QString old = QDir::currentPath();
        QDir::setCurrent(empty.path());
        ScriptedPrompt prompt;
        createScreens();
        QWidget *screen = makeScreenNamed(name);
        if (caption.isEmpty()) {
            QVERIFY(!screen);
        } else {
            QVERIFY(screen);
            QCOMPARE(screen->objectName(), name);
            QCOMPARE(screen->windowTitle(), caption);
            QCOMPARE(makeScreenNamed(name), screen); // kept, not made again
        }
        destroyScreens();
        // After destroyScreens a lookup returns null again rather than the old pointer.
        QVERIFY(!makeScreenNamed(name));
        QDir::setCurrent(old);
    }

    // The older login dialog carries the login dialog's controls, though it is never shown.
    void loginDialogsCarryTheLoginControls_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text"); // caption of a button, or of the label the control belongs to
        // The current login dialog and login_frm get the same four rows, so each dialog is checked
        // control by control.
        for (const char *dialog : { "xtdlFrm", "login_frm" }) {
            QTest::addRow("%s user list", dialog) << dialog << "cob_yhm"
                                                  << "用户名称：";
            QTest::addRow("%s password", dialog) << dialog << "edt_mm"
                                                 << "用户密码：";
            QTest::addRow("%s log in", dialog) << dialog << "btn_dl"
                                               << "登陆";
            QTest::addRow("%s exit", dialog) << dialog << "btn_tc"
                                             << "退出";
        }
    }
    void loginDialogsCarryTheLoginControls()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QTemporaryDir empty;
        const QString old = QDir::currentPath();
        QDir::setCurrent(empty.path());
        ScriptedPrompt prompt;
        createScreens();
        auto *d = qobject_cast<QDialog *>(makeScreenNamed(dialog));
        QVERIFY(d);
        QWidget *w = d->findChild<QWidget *>(control);
        QVERIFY2(w, qPrintable(control + " is missing"));
        // A button is checked by its own text; any other control by the text of the label whose
        // buddy it is, and a control without such a label leaves the text empty so the compare
        // fails.
        if (auto *b = qobject_cast<QToolButton *>(w)) {
            QCOMPARE(b->text(), text);
        } else {
            QString label;
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->buddy() == w)
                    label = l->text();
            QCOMPARE(label, text);
        }
        // The user list must be a fixed pick list, and the password box must mask its input.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            QVERIFY(!combo->isEditable());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        destroyScreens();
        QDir::setCurrent(old);
    }

    // Even with the right password picked and typed, its 登陆 logs nobody in.
    void olderLoginDialogsButtonDoesNothing()
    {
        // A real temporary database is set up, and the quit hook counts quit requests so any
        // attempt would show up.
        TempDb db;
        int quits = 0;
        setQuitHook([&](int) { ++quits; });
        createScreens();
        ScriptedPrompt prompt;
        auto *d = qobject_cast<QDialog *>(makeScreenNamed("login_frm"));
        QVERIFY(d);
        d->show();
        auto *names = d->findChild<QComboBox *>("cob_yhm");
        // The name is put into the list directly and selected, so the dialog has a pick to act on.
        names->addItem("管理员");
        names->setCurrentIndex(0);
        QTest::keyClicks(d->findChild<QLineEdit *>("edt_mm"), "52093716");
        d->findChild<QToolButton *>("btn_dl")->click();
        // No prompt, the dialog still open, no quit, no operator recorded and an operator panel
        // showing only its label: every sign of a login is absent.
        QVERIFY(prompt.shown().isEmpty());
        QVERIFY(d->isVisible());
        QCOMPARE(quits, 0);
        QCOMPARE(dm().operatorName(), QString());
        QCOMPARE(screens().mainWindow->operatorPanelText(), QString("操作员："));
        destroyScreens();
        // The hook and the quit request are reset so later tests do not inherit them.
        setQuitHook({});
        resetQuitRequest();
    }
};

CARWASH_TEST(StartupTest)
#include "test_startup.moc"
