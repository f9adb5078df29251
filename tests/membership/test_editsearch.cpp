/*
 * Checks that editing the current member while MemberBrowser lists a name search leaves that
 * member current at the same row, even when the new name no longer matches. init seeds four cards,
 * three whose names start with 王, selects the 姓名 search mode, types 王 and fires the debouncer at
 * once so the grid shows three rows without waiting. The modal hook from onModal sets the new name
 * and clicks save inside the editor.
 */
#include "data/dmcode.h"
#include "membership/editmemberdialog.h"
#include "membership/memberbrowser.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/debouncer.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// A member edited while the browser lists a search stays the current row, in place, even when
// its new values no longer match the search.
class EditWhileSearchingTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;

    MemberBrowser &browser() { return *screens().memberBrowser; }
    FooterGrid &grid() { return *browser().membersGrid; }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        // Each card number is the name's last character, so the four numbers differ.
        for (const char *name : { "王一", "王二", "王三", "李四" })
            seedCard({ .hykh = QString::fromUtf8(name).right(1),
                .xm = QString::fromUtf8(name),
                .sj = QStringLiteral("139"),
                .zt = QStringLiteral("正常"),
                .sycs = 1 });
        dm().setOperatorName(QStringLiteral("管理员"));
        browser().show();
        browser().searchModeCombo->setCurrentIndex(browser().searchModeCombo->findText(QStringLiteral("姓名")));
        browser().searchEdit->setText(QStringLiteral("王"));
        // Fires the search delay now, so the grid holds the three 王 rows before each test.
        browser().searchDelay->fire();
    }
    void cleanup() { fx_.reset(); }

    void theEditedMemberStaysCurrent_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("still matches") << "王二二";
        QTest::newRow("no longer matches") << "赵二";
    }
    void theEditedMemberStaysCurrent()
    {
        QFETCH(QString, newName);
        QCOMPARE(grid().rowCount(), 3);
        // 王二 is the second of the three matches, which is why row 1 is checked afterwards.
        QVERIFY(grid().selectWhere(QStringLiteral("xm"), QStringLiteral("王二")));
        const QVariant id = grid().value(QStringLiteral("id"));
        fx_->onModal([&](QDialog &d) {
            auto &editor = static_cast<EditMemberDialog &>(d);
            d.show();
            editor.nameEdit->setText(newName);
            // No reject follows, so the hook relies on save closing the dialog.
            editor.saveButton->click();
            return d.result();
        });
        browser().editCurrent();
        QCOMPARE(grid().value(QStringLiteral("id")), id);
        QCOMPARE(grid().value(QStringLiteral("xm")).toString(), newName);
        QCOMPARE(grid().currentRow(), 1);
        // The row stays listed, and the grid keeps three rows, even for the 赵二 case, which no
        // longer matches 王.
        QCOMPARE(grid().rowCount(), 3);
        QCOMPARE(rowOf(QStringLiteral("select xm from hyda where id=:id"), { { "id", id } }).value("xm").toString(),
            newName);
    }
};

CARWASH_TEST(EditWhileSearchingTest)
#include "test_editsearch.moc"
