#include "app/mainwindow.h"
#include "app/startup.h"
#include "behindlogin.h"
#include "catalogue/parametersdialog.h"
#include "core/operators.h"
#include "data/dmcode.h"
#include "data/schema.h"
#include "membership/memberbrowser.h"
#include "orders/checkoutdialog.h"
#include "orders/businessentrydialog.h"
#include "support/screenfixture.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QCheckBox>
#include <QDialog>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {
// The entries the shipped layout hides or leaves unbound, and the screen each opens.
const QList<std::pair<QString, QString>> kEntries = {
    { "btn_44", "fwxmszFrm" },
    { "btn_109", "dhjfFrm" },
    { "sSpeedButton2", "hyklxFrm" },
    { "btn_yylr", "yylrFrm" },
    { "btn_dxfsjl", "dxfsjlFrm" },
};
} // namespace

class FeatureSwitchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;
    QStringList opened_;

    MainWindow *main() const { return screens().mainWindow; }
    QToolButton *entry(const QString &name) const { return main()->findChild<QToolButton *>(name); }

    // Everything the switch governs, shown or not, as the operator would see it.
    QList<bool> shown() const
    {
        QList<bool> out;
        for (const auto &[name, screen] : kEntries)
            out << !entry(name)->isHidden();
        // A toolbar shows a button through its action.
        for (QToolButton *b :
            { screens().memberBrowser->redeemGiftButton, screens().memberBrowser->clearPointsButton }) {
            auto *bar = qobject_cast<QToolBar *>(b->parentWidget());
            bool visible = false;
            for (QAction *a : bar->actions())
                if (bar->widgetForAction(a) == b)
                    visible = a->isVisible();
            out << visible;
        }
        return out;
    }

    // Ticks or clears the box on the parameter screen and saves, as the operator does.
    void setSwitch(bool on)
    {
        fx_->prompt().clear();
        fx_->onModal([&](QDialog &d) {
            if (auto *parameters = qobject_cast<ParametersDialog *>(&d)) {
                d.show();
                parameters->showAllCheck->setChecked(on);
                parameters->saveButton->click();
                d.hide();
            }
            return 0;
        });
        main()->openParameters();
        fx_->onModal([this](QDialog &d) {
            opened_ << d.objectName();
            return 0;
        });
        QCOMPARE(fx_->prompt().texts(), QStringList { "系统参数已经被保存了！" });
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        opened_.clear();
        dm().setOperatorName(QStringLiteral("管理员"));
        main()->buildContents(); // as once the login is on screen
        screens().memberBrowser->show();
    }
    void cleanup() { fx_.reset(); }

    void offByDefaultTheShippedLookStays()
    {
        QCOMPARE(shown(), QList<bool>(7, false));
        main()->ApplyFeatureSwitch();
        QCOMPARE(shown(), QList<bool>(7, false));
    }

    void onEveryEntryShowsAtOnceAndOpensItsScreen()
    {
        setSwitch(true);
        QCOMPARE(shown(), QList<bool>(7, true));
        for (const auto &[name, screen] : kEntries) {
            opened_.clear();
            entry(name)->click();
            QCOMPARE(opened_, QStringList { screen });
        }
        setSwitch(false);
        QCOMPARE(shown(), QList<bool>(7, false));
    }

    // Without the permission each gated entry refuses; the SMS log asks for none.
    void entriesAskForTheirPermission()
    {
        setSwitch(true);
        Operators::add(QStringLiteral("小王"), QStringLiteral("pw"), QString());
        dm().setOperatorName(QStringLiteral("小王"));
        for (const auto &[name, screen] : kEntries) {
            opened_.clear();
            fx_->prompt().clear();
            entry(name)->click();
            if (name == QLatin1String("btn_dxfsjl")) {
                QCOMPARE(opened_, QStringList { screen });
                QVERIFY(fx_->prompt().texts().isEmpty());
            } else {
                QCOMPARE(opened_, QStringList());
                QCOMPARE(fx_->prompt().texts(), QStringList { "对不起您没有此操作权限！" });
            }
        }
    }

    // The parameters hold the SMS account and its password: opened from 营业录入 they ask for the
    // same permission as from the main window, and a save there applies the switch at once too.
    void parametersFromBusinessEntryAskAndApply()
    {
        fx_->onModal([this](QDialog &d) {
            opened_ << d.objectName();
            return 0;
        });
        screens().businessEntryDialog->show();
        Operators::add(QStringLiteral("小王"), QStringLiteral("pw"), QString());
        dm().setOperatorName(QStringLiteral("小王"));
        fx_->prompt().clear();
        screens().businessEntryDialog->parametersButton->click();
        QCOMPARE(opened_, QStringList());
        QCOMPARE(fx_->prompt().texts(), QStringList { "对不起您没有此操作权限！" });

        dm().setOperatorName(QStringLiteral("管理员"));
        fx_->prompt().clear();
        fx_->onModal([&](QDialog &d) {
            opened_ << d.objectName();
            if (auto *parameters = qobject_cast<ParametersDialog *>(&d)) {
                d.show();
                parameters->showAllCheck->setChecked(true);
                parameters->saveButton->click();
                d.hide();
            }
            return 0;
        });
        screens().businessEntryDialog->parametersButton->click();
        QCOMPARE(opened_, QStringList { "xtcsFrm" });
        QCOMPARE(shown(), QList<bool>(7, true));
    }

    // The checkout's 查找会员 opens the member list, which asks for 会员档案.
    void checkoutFindsMembersOnlyWithTheMembersPermission()
    {
        fx_->onModal([this](QDialog &d) {
            opened_ << d.objectName();
            return 0;
        });
        Operators::add(QStringLiteral("小王"), QStringLiteral("pw"), QString());
        dm().setOperatorName(QStringLiteral("小王"));
        screens().memberBrowser->hide();
        fx_->prompt().clear();
        screens().checkoutDialog->show();
        screens().checkoutDialog->findMemberButton->click();
        QCOMPARE(opened_, QStringList());
        QCOMPARE(fx_->prompt().texts(), QStringList { "对不起您没有此操作权限！" });
        screens().checkoutDialog->close();
    }

    void theSwitchSurvivesARestartAndClearingTurnsItOff()
    {
        setSwitch(true);
        destroyScreens();
        createScreens();
        // The login on screen, in its own loop until the window behind it is filled in.
        QList<bool> duringLogin;
        fx_->onModal([&](QDialog &d) { return showLoginUntilFilledIn(d, main(), [&] { duringLogin = shown(); }); });
        main()->show();
        QTRY_COMPARE(duringLogin, QList<bool>(7, false));
        QTRY_COMPARE(shown(), QList<bool>(7, true));
        Schema::clearGroup(dm().db(), Schema::Group::Parameters);
        main()->ApplyFeatureSwitch();
        QCOMPARE(shown(), QList<bool>(7, false));
    }
};

CARWASH_TEST(FeatureSwitchTest)
#include "test_featureswitch.moc"
