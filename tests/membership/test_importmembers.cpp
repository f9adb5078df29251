/*
 * Tests the member browser's import (导入会员). A file is chosen through a stubbed file dialog, and
 * the import dialog reports totals and a problem for each bad row. The import then writes all
 * accepted cards or none of them. Each test gets a new ScreenFixture and temporary directory in
 * init. importWith registers a modal handler before clicking the browser's import button, so the
 * handler drives the dialog while it is open. Prompt answers are queued on the fixture's prompt
 * beforehand, and the prompt texts are compared afterwards.
 */
#include "data/dmcode.h"
#include "data/money.h"
#include "membership/importmembersdialog.h"
#include "membership/memberbrowser.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

// 导入会员 on the member browser: the file checked and shown, then written whole or not at all.
class ImportMembersTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> fx_;
    // Holds the files one test writes or exports; it is recreated in init and removed in cleanup.
    std::unique_ptr<QTemporaryDir> out_;
    // Path the file dialog stub from init hands back, so tests set it before clicking export or
    // import.
    QString chosen_;

    MemberBrowser &browser() { return *screens().memberBrowser; }

    void writeCsv(const QByteArray &text)
    {
        // The name is always the same, so each call replaces the previous file.
        chosen_ = QDir(out_->path()).filePath(QStringLiteral("会员.csv"));
        QFile f(chosen_);
        // A failed QVERIFY here returns only from this helper; the test is already marked failed,
        // but the caller keeps running.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // What the browser's export holds of every card.
    static QStringList cards()
    {
        QStringList out;
        // Ordered by card number, so the before and after lists compare equal whatever order the
        // import inserts rows in.
        for (const QVariantMap &r : rowsOf(QStringLiteral("select * from hyda order by hykh")))
            out << QStringList { r["hykh"].toString(), r["xm"].toString(), r["sj"].toString(), r["cx"].toString(),
                r["bkrq"].toString(), r["zt"].toString(), r["sycs"].toString(), r["cphm"].toString() }
                       .join(u'|');
        return out;
    }

    // Opens 导入会员 on the chosen file and lets `act` work the screen.
    void importWith(const std::function<void(ImportMembersDialog &)> &act)
    {
        // The dialog is modal and opens inside the click below, so the handler must be registered
        // first; its return value becomes the dialog's result.
        fx_->onModal([&](QDialog &d) {
            auto &dialog = dynamic_cast<ImportMembersDialog &>(d);
            act(dialog);
            return dialog.result();
        });
        browser().show();
        QTest::mouseClick(browser().importButton, Qt::LeftButton);
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        out_ = std::make_unique<QTemporaryDir>();
        dm().setOperatorName(QStringLiteral("管理员"));
        // Every file dialog, whether opening or saving, answers with chosen_, so export and import
        // use the same path.
        fx_->onFileDialog([this](FileChooser::Mode, const QString &) { return chosen_; });
    }
    void cleanup()
    {
        out_.reset();
        fx_.reset();
    }

    void exportImportsBackUnchanged_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("XLSX") << "会员.xlsx";
        QTest::newRow("CSV") << "会员.csv";
    }
    // Runs the same export and import round trip for XLSX and CSV; the file extension picks the
    // format.
    void exportImportsBackUnchanged()
    {
        QFETCH(QString, file);
        // Texts a spreadsheet would take for a formula, both statuses of a card in use, a reissued card.
        dm().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<600) "
                                 "insert into hyda(hykh,xm,sj,cx,zt,sycs,ye,jf,bkrq,cphm,klx,xfmm) select "
                                 "'K'||substr('000'||i,-3),'会员'||i,'139'||substr('0000000'||i,-8),"
                                 "case i%3 when 0 then '轿车' when 1 then '越野车' else '-商务车' end,"
                                 "case when i%50=0 then '挂失' when i%97=0 then '已补卡' else '正常' end,i%13,0,0,"
                                 "'2024-0'||(1+i%9)||'-1'||(i%10)||' 0'||(i%10)||':3'||(i%6)||':0'||(i%7),"
                                 "case when i%5=0 then '' else '=京A'||i end,'','' from n"));
        // The recursive query makes 600 cards. Visits are i%13, and 600 is 46×13+2, so 46×78+1+2
        // gives the 3591 expected below. Models cycle through three values, hence three cxda rows
        // after import. Every 50th card is 挂失, and other multiples of 97 are 已补卡. Every 5th plate
        // is empty.
        const QStringList before = cards();
        chosen_ = QDir(out_->path()).filePath(file);
        browser().show();
        QTest::mouseClick(browser().exportButton, Qt::LeftButton);
        // A single success box naming all 600 exported rows.
        QCOMPARE(fx_->prompt().texts(), QStringList { QStringLiteral("导出成功！共导出600条记录。") });
        fx_->prompt().clear();

        // Empties the cards, their records and the models, so the import starts from nothing and
        // must recreate the three models itself.
        for (const char *table : { "hyda", "hyczjl", "czrz", "cxda" })
            dm().exec(QStringLiteral("delete from ") + QLatin1String(table));
        QString totals;
        // The one yes answer goes to the confirmation the import button asks.
        fx_->prompt().answer(true);
        importWith([&](ImportMembersDialog &d) {
            totals = d.totalsLabel->text();
            QTest::mouseClick(d.importButton, Qt::LeftButton);
        });
        QCOMPARE(totals, QStringLiteral("共600行；可导入600张会员卡，次数合计3591，余额合计0，积分合计0；问题0处。"));
        QCOMPARE(fx_->prompt().texts(),
            (QStringList { QStringLiteral("确定要导入600张会员卡吗？次数合计3591，余额合计0。"),
                QStringLiteral("导入成功！共导入600张会员卡。") }));
        // All eight compared fields of every card match what was exported.
        QCOMPARE(cards(), before);
        // Each imported card gets one hyczjl record of type 导入.
        QCOMPARE(rowCount("hyczjl", QStringLiteral("klx='导入'")), 600);
        // 600 cards give 601 rows here: one for each card plus one more.
        QCOMPARE(rowCount("czrz"), 601);
        QCOMPARE(rowCount("cxda"), 3);
        // A non-empty grid shows the browser reloaded after the import.
        QVERIFY(browser().membersGrid->rowCount() > 0); // listed again
    }

    void problemsRefuseTheFileOrAreLeftOut()
    {
        // UTF-8 CSV with a byte order mark. P2 has negative visits, so there is exactly one
        // problem, on file row 3 (the header is row 1).
        writeCsv("\xEF\xBB\xBF会员卡号,姓名,可用次数,余额,状态\r\nP1,甲,2,10,正常\r\nP2,乙,-1,0,正常\r\n");
        QStringList problems;
        fx_->prompt().answer(true);
        importWith([&](ImportMembersDialog &d) {
            for (int r = 0; r < d.problemsTable->rowCount(); ++r)
                problems << d.problemsTable->item(r, 0)->text() + u'|' + d.problemsTable->item(r, 1)->text() + u'|'
                        + d.problemsTable->item(r, 2)->text();
            // In refuse mode any problem rejects the file. The count is checked inside the
            // handler, while the dialog is still open, to show nothing was written.
            d.refuseRadio->setChecked(true);
            QTest::mouseClick(d.importButton, Qt::LeftButton);
            QCOMPARE(rowCount("hyda"), 0);
            // A second click in the same dialog, now in leave-out mode, imports only P1.
            d.leaveOutRadio->setChecked(true);
            QTest::mouseClick(d.importButton, Qt::LeftButton);
        });
        // Each entry is file row, card number and reason, joined with '|'.
        QCOMPARE(problems, QStringList { QStringLiteral("3|P2|可用次数不能为负数") });
        // Refusing shows no question, so the single queued yes is used by the leave-out run.
        QCOMPARE(fx_->prompt().texts(),
            (QStringList { QStringLiteral("文件中有1处问题，整个文件未导入。"),
                QStringLiteral("确定要导入1张会员卡吗？次数合计2，余额合计10。"),
                QStringLiteral("导入成功！共导入1张会员卡。有问题的1行未导入。") }));
        QCOMPARE(rowCount("hyda"), 1);
        QCOMPARE(rowCount("hyda", QStringLiteral("hykh='P1'")), 1);
    }

    void unknownTitleMappedByHand()
    {
        // None of these titles is recognised, so no column maps to the card number and the row
        // counts as a problem.
        writeCsv("编号,客户,次数\r\nH1,甲,3\r\n");
        QStringList before, after;
        fx_->prompt().answer(true);
        importWith([&](ImportMembersDialog &d) {
            before << d.totalsLabel->text();
            const auto pick = [&](int col, const QString &field) {
                // Each column's field chooser is found by the object name fieldCombo plus its
                // column index.
                auto *box = d.mappingTable->findChild<QComboBox *>(QStringLiteral("fieldCombo%1").arg(col));
                box->setCurrentIndex(box->findText(field));
                // setCurrentIndex does not emit activated, so it is emitted by hand, as a user's
                // choice would, to make the dialog recompute.
                emit box->activated(box->currentIndex());
            };
            pick(0, QStringLiteral("会员卡号"));
            pick(1, QStringLiteral("姓名"));
            pick(2, QStringLiteral("可用次数"));
            // After mapping, the totals change and the preview shows the card number in column 1
            // and the visits in column 6.
            after << d.totalsLabel->text() << d.previewTable->item(0, 1)->text() << d.previewTable->item(0, 6)->text();
            QTest::mouseClick(d.importButton, Qt::LeftButton);
        });
        QCOMPARE(before,
            QStringList { QStringLiteral("共1行；可导入0张会员卡，次数合计0，余额合计0，积分合计0；问题1处。") });
        QCOMPARE(after,
            (QStringList { QStringLiteral("共1行；可导入1张会员卡，次数合计3，余额合计0，积分合计0；问题0处。"),
                QStringLiteral("H1"), QStringLiteral("3") }));
        QCOMPARE(rowOf(QStringLiteral("select xm,sycs from hyda where hykh='H1'")).value("xm").toString(),
            QStringLiteral("甲"));
    }

    void cancelWritesNothing()
    {
        QByteArray text = "会员卡号,可用次数,余额\r\n";
        // 3000 cards, each with 1 visit and a balance of 2.
        for (int i = 0; i < 3000; ++i)
            text += "C" + QByteArray::number(i) + ",1,2\r\n";
        writeCsv(text);
        fx_->prompt().answer(true);
        importWith([&](ImportMembersDialog &d) {
            // The operator presses 取消 once the import's progress is up.
            QTimer::singleShot(0, [] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                        p->cancel();
            });
            QTest::mouseClick(d.importButton, Qt::LeftButton);
        });
        // The second prompt follows the confirmation; value(1) gives an empty string if it is
        // absent, so the compare fails instead of crashing.
        QCOMPARE(fx_->prompt().texts().value(1), QStringLiteral("导入已取消，没有写入任何会员。"));
        // A zero sum means no row went into any of the three tables.
        QCOMPARE(rowCount("hyda") + rowCount("hyczjl") + rowCount("czrz"), 0);
    }

    void askedRight()
    {
        // Listing the operator in rootk and making them current is expected to bring the refusal
        // below.
        dm().exec(QStringLiteral("insert into rootk(username) values('小王')"));
        dm().setOperatorName(QStringLiteral("小王"));
        browser().show();
        // The path points nowhere, so only the permission message can pass the compare.
        chosen_ = QStringLiteral("/nonexistent.csv");
        QTest::mouseClick(browser().importButton, Qt::LeftButton);
        QCOMPARE(fx_->prompt().texts(), QStringList { QStringLiteral("对不起您没有此操作权限！") });
    }
};

CARWASH_TEST(ImportMembersTest)
#include "test_importmembers.moc"
