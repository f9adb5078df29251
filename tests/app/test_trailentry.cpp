#include "app/mainwindow.h"
#include "data/dmcode.h"
#include "support/screenfixture.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QDialog>
#include <QTest>
#include <QToolButton>
#include <memory>

// The trail's entry on the 系统维护 page: shown without the switch, gated by 权限设置.
class TrailEntryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;

private slots:
    void init() { fx_ = std::make_unique<ScreenFixture>(); }
    void cleanup() { fx_.reset(); }

    void gatedByRightsSettings_data()
    {
        QTest::addColumn<QString>("right"); // the one right the operator holds
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("prompts");
        QTest::newRow("权限设置") << "权限设置" << QStringList { "czrzFrm", "czrzFrm" } << QStringList {};
        QTest::newRow("another right") << "删除会员" << QStringList {}
                                       << QStringList { "对不起您没有此操作权限！", "对不起您没有此操作权限！" };
    }
    void gatedByRightsSettings()
    {
        QFETCH(QString, right);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, prompts);
        dm().exec(QStringLiteral("insert into rootk(username,") + right + QStringLiteral(") values('小王',1)"));
        dm().setOperatorName(QStringLiteral("小王"));
        QStringList seen;
        fx_->onModal([&](QDialog &d) {
            seen << d.objectName();
            return 0;
        });
        screens().mainWindow->buildContents(); // as once the login is on screen
        auto *entry = screens().mainWindow->findChild<QToolButton *>(QStringLiteral("btn_czrz"));
        QVERIFY(entry && !entry->isHidden());
        QCOMPARE(entry->text(), QStringLiteral("操作日志"));
        entry->click();
        entry->click(); // the screen made on first use is shown again
        QCOMPARE(seen, opened);
        QCOMPARE(fx_->prompt().texts(), prompts);
    }
};

CARWASH_TEST(TrailEntryTest)
#include "test_trailentry.moc"
