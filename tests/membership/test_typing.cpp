#include "data/dmcode.h"
#include "membership/memberbrowser.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/debouncer.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// Typing in the member browser: the search waits for a pause, runs once per text, and a search
// too slow for the GUI thread runs off it, where a newer one drops the older result.
class TypingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;

    MemberBrowser &browser() { return *screens().memberBrowser; }
    FooterGrid &grid() { return *browser().membersGrid; }

    QStringList listed()
    {
        while (grid().model()->canFetchMore())
            grid().model()->fetchMore();
        QStringList out;
        for (int r = 0; r < grid().rowCount(); ++r)
            out << grid().value(r, "xm").toString();
        out.sort();
        return out;
    }
    void searchBy(const QString &mode)
    {
        browser().show();
        browser().searchModeCombo->setCurrentIndex(browser().searchModeCombo->findText(mode));
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        dm().setOperatorName(QStringLiteral("管理员"));
        for (const auto &[card, name] : { std::pair { "1201", "王一" }, { "1205", "王五" }, { "3000", "张三" },
                 { "4000", "李四" } })
            seedCard({ .hykh = QString::fromUtf8(card), .xm = QString::fromUtf8(name), .zt = QStringLiteral("正常") });
    }
    void cleanup()
    {
        FooterGrid::setForegroundBudget(std::chrono::milliseconds(20));
        fx_.reset();
    }

    void theSearchWaitsForThePauseAndRunsOncePerText()
    {
        searchBy(QStringLiteral("卡号"));
        const QStringList all = { "张三", "李四", "王一", "王五" };
        QCOMPARE(listed(), all);
        QTest::keyClicks(browser().searchEdit, QStringLiteral("1205"));
        // Each key restarts the pause; nothing is searched while the operator types.
        QVERIFY(browser().searchDelay->pending());
        QCOMPARE(listed(), all);
        browser().searchDelay->fire();
        QVERIFY(!browser().searchDelay->pending());
        QCOMPARE(listed(), QStringList { "王五" });
        // A blank added at the end leaves the same search: the list and its footer are not read again.
        seedCard({ .hykh = QStringLiteral("91205"), .xm = QStringLiteral("王五"), .zt = QStringLiteral("正常") });
        QTest::keyClick(browser().searchEdit, Qt::Key_Space);
        browser().searchDelay->fire();
        QCOMPARE(listed(), QStringList { "王五" });
        QCOMPARE(grid().footerText("xm"), QString("1"));
    }

    void aSlowSearchRunsOffTheGuiThreadAndTheNewestWins()
    {
        searchBy(QStringLiteral("姓名"));
        FooterGrid::setForegroundBudget(std::chrono::milliseconds(0));
        QSignalSpy loaded(&grid(), &FooterGrid::loaded);
        browser().searchEdit->setText(QStringLiteral("王"));
        browser().searchDelay->fire();
        QVERIFY(grid().isLoading());
        browser().searchEdit->setText(QStringLiteral("李"));
        browser().searchDelay->fire();
        QVERIFY(loaded.wait());
        QVERIFY(!grid().isLoading());
        QCOMPARE(listed(), QStringList { "李四" });
        QCOMPARE(grid().footerText("xm"), QString("1"));
        // The older search's rows never arrive after the newer ones.
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(listed(), QStringList { "李四" });
    }
};

CARWASH_TEST(TypingTest)
#include "test_typing.moc"
