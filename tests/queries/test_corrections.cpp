/*
 * Exercises the correction screens on a new database for each test. It covers reversing a
 * consumption from ConsumptionQuery, refusing a reversal to an operator without the right, finding
 * a card's history after it is reissued under a new number, and filtering TrailQuery by operator
 * and date. init fixes the clock at 2024-03-15 10:00 plus minutes_ minutes, recharges card 8001
 * and swipes it twice. Every test therefore starts with a recharge at 10:00 and swipes at 10:01
 * and 10:02. Forms are driven through setShowModalHook, and prompts are read back from
 * ScriptedPrompt as lists of text.
 */
#include "core/cardledger.h"
#include "core/frontdesk.h"
#include "core/members.h"
#include "core/operators.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "queries/consumptionquery.h"
#include "queries/rechargequery.h"
#include "queries/reverseconsumptiondialog.h"
#include "queries/trailquery.h"
#include "support/scriptedprompt.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Reads one field of every row as text. fetchMore is drained first because the model can load rows
// in batches, and rowCount would otherwise count only the rows fetched so far.
QStringList column(FooterGrid &g, const char *field)
{
    while (g.model()->canFetchMore())
        g.model()->fetchMore();
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.value(r, QString::fromLatin1(field)).toString();
    return out;
}

} // namespace

class CorrectionScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;
    // Minutes added to the fixed start time. The clock lambda set in init reads this on each call,
    // so raising it moves the time of every later record forward.
    int minutes_ = 0;

    void swipe(const char *card)
    {
        // Raised before the swipe so that each swipe is stamped a minute after the record before
        // it. The two swipes in init land at 10:01 and 10:02, after the 10:00 recharge.
        ++minutes_;
        FrontDesk::deductVisit(dm().db(), QString::fromLatin1(card), Clock::now());
    }

    // Lists every record of a card, as the member browser opens the screen.
    static void listCard(RecordQuery &s, const QString &card)
    {
        // Set before show, because the check below expects a showing with a card already typed to
        // tick showAllCheck.
        s.cardNumberEdit->setText(card);
        s.show();
        QVERIFY(s.showAllCheck->isChecked());
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        minutes_ = 0;
        // The lambda reads minutes_ through this, so cleanup must clear it before the test object
        // can go away.
        Clock::set([this] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)).addSecs(60LL * minutes_); });
        dm().setOperatorName(QStringLiteral("管理员"));
        CardLedger::RechargeCard({ "8001", {}, "赵六", "13900000001", {}, {}, {}, Money(), 5 });
        swipe("8001");
        swipe("8001");
    }
    void cleanup()
    {
        // Both seams are reset so that a hook or clock lambda holding this test's locals is not
        // called by the next test.
        setShowModalHook({});
        Clock::set({});
        db_.reset();
    }

    void reversalFromTheConsumptionList_data()
    {
        QTest::addColumn<QStringList>("typed"); // reasons typed in turn; the last one is accepted
        QTest::addColumn<QStringList>("prompts");
        QTest::newRow("reason at once") << QStringList { "洗车未完成" } << QStringList { "冲销成功！" };
        // A reason of blanks is refused with a prompt and the form stays open. The second typed
        // reason is then accepted, so two prompts are expected.
        QTest::newRow("empty reason refused first")
            << QStringList { "   ", "刷错卡" } << QStringList { "请输入冲销原因！", "冲销成功！" };
    }
    void reversalFromTheConsumptionList()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, prompts);
        ConsumptionQuery screen;
        listCard(screen, QStringLiteral("8001"));
        // Newest first: the second swipe (3 left) is current after a click on the first row's successor.
        screen.recordsGrid->setCurrentRowNear(1);
        // Newest first, row 1 is the first swipe, whose kycs reads 4. That is the record reversed
        // below.
        QCOMPARE(screen.recordsGrid->value(QStringLiteral("kycs")).toInt(), 4);

        ScriptedPrompt prompt;
        QString shownContent;
        // Moves the clock on so the reversal record is stamped after the second swipe and lists on
        // top.
        ++minutes_;
        // Stands in for the modal run of ReverseConsumptionDialog. It records what the form shows,
        // types each reason and clicks apply in turn, then returns the form's result as the modal
        // run would.
        setShowModalHook([&](QDialog &d) {
            auto &form = dynamic_cast<ReverseConsumptionDialog &>(d);
            shownContent = form.cardNumberEdit->text() + u'|' + form.consumptionEdit->text();
            for (const QString &reason : typed) {
                form.reasonEdit->setText(reason);
                QTest::mouseClick(form.applyButton, Qt::LeftButton);
            }
            return form.result();
        });
        QTest::mouseClick(screen.reverseButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), prompts);
        QCOMPARE(shownContent, QStringLiteral("8001|刷卡消费，消费后可用次数 4"));
        // The two swipes left 3, and reversing the first swipe puts one back, so sycs reads 4
        // again.
        QCOMPARE(rowOf(QStringLiteral("select sycs from hyda"))["sycs"].toInt(), 4);
        // The list now shows the reversal on top and marks the original.
        QCOMPARE(column(*screen.recordsGrid, "cxzt"),
            (QStringList { QStringLiteral("冲销：") + typed.last(), QString(), QStringLiteral("已冲销") }));
        // kycs from top to bottom: the reversal, the second swipe, then the reversed first swipe.
        QCOMPARE(column(*screen.recordsGrid, "kycs"), (QStringList { "4", "3", "4" }));

        // The same record again is refused before any form opens.
        prompt.clear();
        screen.recordsGrid->setCurrentRowNear(2);
        // Any form opening from here on fails the test, so both refusals below must be raised
        // before a form is shown.
        setShowModalHook([](QDialog &) -> int {
            QTest::qFail("no form expected", __FILE__, __LINE__);
            return QDialog::Rejected;
        });
        QTest::mouseClick(screen.reverseButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), QStringList { QStringLiteral("该消费记录已经冲销过，不能再次冲销！") });
        prompt.clear();
        screen.recordsGrid->setCurrentRowNear(0);
        QTest::mouseClick(screen.reverseButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), QStringList { QStringLiteral("冲销记录不能再冲销！") });
    }

    void reversalNeedsTheRightToDeleteMembers()
    {
        Operators::add(QStringLiteral("小王"), QStringLiteral("1"), QString());
        dm().setOperatorName(QStringLiteral("小王"));
        ConsumptionQuery screen;
        listCard(screen, QStringLiteral("8001"));
        ScriptedPrompt prompt;
        QTest::mouseClick(screen.reverseButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), QStringList { QStringLiteral("对不起您没有此操作权限！") });
        // The refusal comes before anything is written, so hyxfcx stays empty.
        QCOMPARE(rowCount(QStringLiteral("hyxfcx")), 0);
    }

    void historyIsFoundUnderTheNewNumber_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("cards");
        // Under the new number the list holds 9001's swipe followed by 8001's two older swipes.
        // Under the old number it holds only 8001's two.
        QTest::newRow("consumption, new number") << "consumption"
                                                 << "9001" << QStringList { "9001", "8001", "8001" };
        QTest::newRow("consumption, old number") << "consumption"
                                                 << "8001" << QStringList { "8001", "8001" };
        QTest::newRow("recharge, new number") << "recharge"
                                              << "9001" << QStringList { "9001", "8001" };
        QTest::newRow("trail, new number")
            << "trail"
            << "9001" << QStringList { "9001", "9001", "9001", "8001", "8001", "8001", "8001", "8001" };
    }
    void historyIsFoundUnderTheNewNumber()
    {
        QFETCH(QString, screen);
        QFETCH(QString, card);
        QFETCH(QStringList, cards);
        const QVariant id = rowOf(QStringLiteral("select id from hyda"))["id"];
        // Saves the member with status 挂失, then reissues the card as 9001. Records made before the
        // reissue keep hykh 8001.
        Members::saveEdit({ id, "赵六", "13900000001", {}, QStringLiteral("挂失") });
        Members::ReissueCard(id, QStringLiteral("9001"));
        ++minutes_;
        CardLedger::RechargeCard({ "9001", {}, "赵六", {}, {}, {}, {}, Money(), 2 });
        swipe("9001");
        std::unique_ptr<RecordQuery> s;
        if (screen == "consumption")
            s = std::make_unique<ConsumptionQuery>();
        else if (screen == "recharge")
            s = std::make_unique<RechargeQuery>();
        else
            s = std::make_unique<TrailQuery>();
        s->cardNumberEdit->setText(card);
        s->show();
        s->showAllCheck->setChecked(true);
        QTest::mouseClick(s->queryButton, Qt::LeftButton);
        QCOMPARE(column(*s->recordsGrid, "hykh"), cards);
    }

    void trailListsByOperatorAndDate()
    {
        // With init's swipes at minutes 1 and 2, this makes the next swipe land at 10:04.
        ++minutes_;
        dm().setOperatorName(QStringLiteral("小王"));
        swipe("8001");
        // The clock moves to the next morning and then back to 03-15 18:00. The screen's "today"
        // is therefore 03-15, while one swipe is dated 03-16.
        Clock::set([] { return QDateTime(QDate(2024, 3, 16), QTime(9, 0)); });
        swipe("8001");
        Clock::set([] { return QDateTime(QDate(2024, 3, 15), QTime(18, 0)); });
        Operators::add(QStringLiteral("小王"), QStringLiteral("1"), QString()); // no rights, but the trail shows it

        TrailQuery screen;
        screen.show();
        QVERIFY(!screen.showAllCheck->isChecked());
        QCOMPARE(screen.operatorCombo->currentText(), QStringLiteral("全部"));
        QCOMPARE(screen.operatorCombo->findText(QStringLiteral("小王")), 2);
        // Today only, newest first: the operator added, then the swipes of the day.
        QCOMPARE(column(*screen.recordsGrid, "dz"),
            (QStringList { "增加操作员", "刷卡消费", "刷卡消费", "刷卡消费", "办卡" }));
        screen.operatorCombo->setCurrentText(QStringLiteral("小王"));
        QTest::mouseClick(screen.queryButton, Qt::LeftButton);
        // 小王's records today are the 10:04 swipe and the 18:00 operator add; the 03-16 swipe falls
        // outside the day. The footer counts them: 2.
        QCOMPARE(column(*screen.recordsGrid, "czy"), (QStringList { "小王", "小王" }));
        QCOMPARE(screen.recordsGrid->footerText(QStringLiteral("czy")), QStringLiteral("2"));
        screen.showAllCheck->setChecked(true);
        QTest::mouseClick(screen.queryButton, Qt::LeftButton);
        // With all dates shown, the rows come in the order they were written, newest first, not by
        // rq. The clock was moved back after the 03-16 swipe, which is why 18:00 on 03-15 comes
        // first.
        QCOMPARE(column(*screen.recordsGrid, "rq"),
            (QStringList { "2024-03-15 18:00:00", "2024-03-16 09:00:00", "2024-03-15 10:04:00" }));
        // Row 1 is the 03-16 swipe, the fourth on 8001. After the earlier swipes left 4, 3 and 2,
        // it leaves 1.
        QCOMPARE(column(*screen.recordsGrid, "xgh")[1], QStringLiteral("可用次数:1；余额:0；积分:0；状态:正常"));
    }
};

CARWASH_TEST(CorrectionScreensTest)
#include "test_corrections.moc"
