/*
 * Checks two screen-reader and privacy behaviours of the app's screens, with a fresh ScreenFixture
 * for each run. One test checks that the two password boxes mask what is typed. The other checks
 * that a category button's first accessible action switches the main window's category page and
 * leaves the button checked. Both are data-driven, with rows naming the dialog, or the button and
 * page, by object name, so a renamed widget fails at its QVERIFY.
 */
#include "app/cardpassworddialog.h"
#include "app/mainwindow.h"
#include "app/signindialog.h"
#include "ui/pagestack.h"
#include "support/screenfixture.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QTest>
#include <memory>

class AccessibleEntriesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;

private slots:
    // QTest calls init before each data row as well as each test, so every row gets its own
    // fixture; cleanup destroys it so nothing carries over between rows.
    void init() { fx_ = std::make_unique<ScreenFixture>(); }
    void cleanup() { fx_.reset(); }

    // The login's password and the desk's card-password prompt show "*" for each character, as
    // every other password box of the program does.
    void passwordBoxesShowStars_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("login") << "xtdlFrm";
        QTest::newRow("card password") << "inputFrm";
    }
    void passwordBoxesShowStars()
    {
        QFETCH(QString, dialog);
        // The data holds only two object names, so any name other than the login's is taken as the
        // card-password dialog.
        QDialog *d = dialog == QLatin1String("xtdlFrm") ? static_cast<QDialog *>(screens().signInDialog)
                                                        : static_cast<QDialog *>(screens().cardPasswordDialog);
        d->show();
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("edt_mm"));
        QVERIFY(edit);
        // The trailing blank is typed on purpose: text() must keep it as typed while displayText
        // masks it too, so four characters give exactly four stars.
        QTest::keyClicks(edit, QStringLiteral("ab1 "));
        QCOMPARE(edit->text(), QStringLiteral("ab1 "));
        QCOMPARE(edit->displayText(), QStringLiteral("****"));
        d->hide();
    }

    // A screen reader's action on a category button switches the page, as a click does.
    void categoryActionsSwitchThePage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::newRow("基础资料") << "btn_clrk"
                                  << "基础资料";
        QTest::newRow("会员管理") << "btn_clxs"
                                  << "会员管理";
        QTest::newRow("系统维护") << "btn_cwgl"
                                  << "系统维护";
    }
    void categoryActionsSwitchThePage()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        MainWindow *main = screens().mainWindow;
        main->buildContents(); // as once the login is on screen
        auto *b = main->findChild<QAbstractButton *>(button);
        QVERIFY(b);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
        QVERIFY(a && a->actionInterface());
        const QStringList actions = a->actionInterface()->actionNames();
        QVERIFY(!actions.isEmpty());
        // The first advertised action is used, whatever its name; the test only needs it to act as
        // a click would. The page is then read back by tab text, so each row's page string must
        // match the tab's label exactly.
        a->actionInterface()->doAction(actions.first());
        QCOMPARE(main->categoryPages->tabText(main->categoryPages->currentIndex()), page);
        // A click on a checkable category button leaves it checked, so the accessible action must
        // do the same.
        QVERIFY(b->isChecked());
    }
};

CARWASH_TEST(AccessibleEntriesTest)
#include "test_accessibleentries.moc"
