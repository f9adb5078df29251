/*
 * Drives the member browser's reissue button on a seeded lost card, with a fresh fixture built in
 * init and dropped in cleanup for each test. The first test scripts the reissue form through the
 * fixture's modal hook. It types new card numbers in turn, then checks the prompts, the browser's
 * current card and the hyda rows. The second test checks that the button refuses a usable card and
 * an operator without the right before any form opens.
 */
#include "data/dmcode.h"
#include "membership/memberbrowser.h"
#include "membership/reissuecarddialog.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

class ReissueTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;

    MemberBrowser &browser() { return *screens().memberBrowser; }
    FooterGrid &grid() { return *browser().membersGrid; }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        dm().setOperatorName("管理员");
        // Card 1203 is the lost card to be reissued: its ye of 1234500 and jf of 20000 come back
        // on the form as 123.45 and 2, so both are shown divided by 10000.
        seedCard({ .hykh = "1203",
            .xm = "王五",
            .sj = "13900000003",
            .zt = "挂失",
            .xfmm = QStringLiteral(""),
            .sycs = 7,
            .ye = 1234500,
            .jf = 20000 });
        // Card 12 is usable, serving both the refusal row and the number already in use.
        seedCard({ .hykh = "12", .xm = "张三", .zt = "正常", .xfmm = QStringLiteral(""), .sycs = 1, .ye = 0, .jf = 0 });
        browser().show();
    }
    void cleanup() { fx_.reset(); }

    void reissueFromTheBrowser_data()
    {
        QTest::addColumn<QStringList>("typed"); // new numbers tried in turn
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QString>("current"); // the browser's current card afterwards
        QTest::newRow("new number") << QStringList { " 5555 " }
                                    << QStringList { "补卡成功！原卡1203已作废，新卡号为5555。" } << "5555";
        QTest::newRow("empty, then a number in use, then closed")
            << QStringList { "", "12" } << QStringList { "请输入新卡号！", "新卡号已经存在，未能补卡！" } << "1203";
    }
    void reissueFromTheBrowser()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, prompts);
        QFETCH(QString, current);
        QVERIFY(grid().selectWhere("hykh", "1203"));
        QString shown;
        // The hook returns the form's result, so the browser sees an accept only after a number
        // was taken.
        fx_->onModal([&](QDialog &d) {
            auto &form = dynamic_cast<ReissueCardDialog &>(d);
            shown = form.oldCardNumberEdit->text() + u'|' + form.nameEdit->text() + u'|' + form.balanceEdit->text();
            // Each number is typed and applied in turn; a refused one leaves the form open for the
            // next.
            for (const QString &number : typed) {
                form.newCardNumberEdit->setText(number);
                QTest::mouseClick(form.applyButton, Qt::LeftButton);
            }
            // When every number was refused the form is still open and not accepted, so the test
            // closes it itself.
            if (form.result() != QDialog::Accepted)
                QTest::mouseClick(form.closeButton, Qt::LeftButton);
            return form.result();
        });
        QTest::mouseClick(browser().reissueButton, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("1203|王五|可用次数 7，余额 123.45，积分 2"));
        QCOMPARE(fx_->prompt().texts(), prompts);
        QCOMPARE(grid().value("hykh").toString(), current);
        // Only the accepted row moves the card: 1203 takes the replaced status and hyda grows from
        // 2 to 3 with a 5555 row carrying the 7 uses. Otherwise 1203 stays lost and the count
        // stays 2.
        const bool moved = current == "5555";
        QCOMPARE(rowOf("select zt from hyda where hykh='1203'")["zt"].toString(),
            moved ? QStringLiteral("已补卡") : QStringLiteral("挂失"));
        QCOMPARE(rowCount("hyda"), moved ? 3 : 2);
        if (moved)
            QCOMPARE(rowOf("select sycs from hyda where hykh='5555'")["sycs"].toInt(), 7);
    }

    void onlyALostCardWithTheRight_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("usable card") << "12" << true << "只有挂失的会员卡才能补卡！";
        QTest::newRow("no right") << "1203" << false << "对不起您没有此操作权限！";
    }
    void onlyALostCardWithTheRight()
    {
        QFETCH(QString, card);
        QFETCH(bool, right);
        QFETCH(QString, prompt);
        if (!right) {
            // The new operator gets a rootk row holding only its name, and the button must still
            // refuse.
            dm().exec("insert into rootk(username) values('小王')");
            dm().setOperatorName("小王");
        }
        QVERIFY(grid().selectWhere("hykh", card));
        fx_->onModal([](QDialog &) -> int {
            QTest::qFail("no form expected", __FILE__, __LINE__);
            return 0;
        });
        QTest::mouseClick(browser().reissueButton, Qt::LeftButton);
        QCOMPARE(fx_->prompt().texts(), QStringList { prompt });
        // Neither refusal writes a hybk row.
        QCOMPARE(rowCount("hybk"), 0);
    }
};

CARWASH_TEST(ReissueTest)
#include "test_reissue.moc"
