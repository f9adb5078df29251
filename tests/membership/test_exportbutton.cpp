/*
 * Tests the member browser's 导出 button, which writes every member of the current search to a CSV
 * file whose path comes from the fixture's file-dialog hook. members() bulk-inserts numbered cards
 * K1..Kn in one recursive insert, and lines() reads the written file back as text lines. The tests
 * cover a full export with header and footer while the grid holds only part of the rows, End and
 * Home over those rows, cancelling from the progress dialog, and the refusals for a missing right
 * and an empty list.
 */
#include "data/dmcode.h"
#include "membership/memberbrowser.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

// 导出 on the member browser: every member of the current search, not the rows loaded so far.
class ExportButtonTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;
    std::unique_ptr<QTemporaryDir> out_;
    QString chosen_;

    MemberBrowser &browser() { return *screens().memberBrowser; }

    static void members(int count)
    {
        // Inserts count cards in one statement, e.g. count 3 gives K1, K2 and K3 named 会员1..会员3,
        // each with sycs 2 and zero ye and jf.
        dm().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<:count) "
                                 "insert into hyda(hykh,xm,sj,cx,zt,sycs,ye,jf,bkrq) select 'K'||i,'会员'||i,'139',"
                                 "'轿车','正常',2,0,0,'2024-03-01 09:00:00' from n"),
            { { "count", count } });
    }
    QStringList lines() const
    {
        QFile f(chosen_);
        // A missing file gives an empty list, so tests that expect no file fail on counts, not on
        // a read error.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Skips the first three bytes, decodes the rest as UTF-8 and splits on CRLF, dropping
        // empty pieces such as the one after the last line.
        return QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        out_ = std::make_unique<QTemporaryDir>();
        dm().setOperatorName(QStringLiteral("管理员"));
        chosen_ = QDir(out_->path()).filePath(QStringLiteral("会员.csv"));
        // Every file dialog answers with the same path in the temporary directory, whatever its
        // mode.
        fx_->onFileDialog([this](FileChooser::Mode, const QString &) { return chosen_; });
    }
    void cleanup()
    {
        // The temporary directory goes first, removing anything an export wrote.
        out_.reset();
        fx_.reset();
    }

    void wholeResultWithFooter()
    {
        members(600);
        browser().show();
        // The grid holds fewer rows than exist, so the counts below prove the export reads the
        // whole result.
        QVERIFY(browser().membersGrid->model()->rowsHeld() < 600);
        QTest::mouseClick(browser().exportButton, Qt::LeftButton);
        QCOMPARE(fx_->prompt().texts(), QStringList { QStringLiteral("导出成功！共导出600条记录。") });
        const QStringList l = lines();
        // 602 lines are the header, 600 members and the footer.
        QCOMPARE(l.size(), 602);
        QCOMPARE(l.first(),
            QStringLiteral("会员卡号,姓名,手机,车型,办卡日期,状态,使用次数,车牌号码,卡类型,余额,积分,有效期至"));
        // Index 600 is the last member, since index 0 is the header; absent plate, type and expiry
        // leave empty fields, and zero ye and jf print as 0.00.
        QCOMPARE(l[600], QStringLiteral("K600,会员600,139,轿车,2024-03-01 09:00:00,正常,2,,,0.00,0.00,"));
        // The footer gives the member count and the summed visits, 600 times 2, i.e. 1200.
        QCOMPARE(l.last(), QStringLiteral("会员数：,600,,,,余次：,1200,,,,,"));
    }

    // Rows are chosen whole: End and Home go to the last and first member.
    void endAndHomeGoToTheLastAndFirstMember()
    {
        members(600);
        browser().show();
        QTableView *view = browser().membersGrid->view();
        QTest::keyClick(view, Qt::Key_End);
        // End reaches K600 although the grid had not loaded that row before the key press.
        QCOMPARE(browser().membersGrid->value("hykh").toString(), QString("K600"));
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(browser().membersGrid->value("hykh").toString(), QString("K1"));
    }

    void cancelledFromTheProgressDialog()
    {
        members(12000);
        browser().show();
        // The dialog is up by the first progress step; the operator presses 取消 there.
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                    p->cancel();
        });
        QTest::mouseClick(browser().exportButton, Qt::LeftButton);
        QCOMPARE(fx_->prompt().texts(), QStringList { QStringLiteral("导出已取消，未生成文件。") });
        // Hidden files are listed too, so no leftover partial file can slip past.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden), QStringList {});
    }

    void askedRightAndRows_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("prompt");
        // The no-right row still has three members, so the refusal comes from the operator, not
        // from an empty list.
        QTest::newRow("no right") << false << 3 << "对不起您没有此操作权限！";
        QTest::newRow("nothing listed") << true << 0 << "没有可导出的数据！";
    }
    void askedRightAndRows()
    {
        QFETCH(bool, right);
        QFETCH(int, rows);
        QFETCH(QString, prompt);
        if (rows)
            members(rows);
        if (!right) {
            // The operator is added to rootk with only a username and then made current.
            dm().exec(QStringLiteral("insert into rootk(username) values('小王')"));
            dm().setOperatorName(QStringLiteral("小王"));
        }
        browser().show();
        QTest::mouseClick(browser().exportButton, Qt::LeftButton);
        QCOMPARE(fx_->prompt().texts(), QStringList { prompt });
        // Neither refusal creates the chosen file.
        QVERIFY(!QFile::exists(chosen_));
    }
};

CARWASH_TEST(ExportButtonTest)
#include "test_exportbutton.moc"
