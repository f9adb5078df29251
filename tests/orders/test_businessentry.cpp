/*
 * Tests the business entry screen built by OrderScreens. It covers adding, voiding and listing
 * orders, the lines grid following the selected order, deleting lines, and the orders footer sum.
 * init builds a fresh OrderScreens for each test. cleanup checks that every queued prompt answer
 * was used before tearing it down, so an answer the screen never asked for fails the test. Orders
 * are seeded directly through Orders::addOrder and saveLine, and compared as pipe-joined rows from
 * orders() and lines().
 */
#include "orderscreens.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using Shown = QList<ScriptedPrompt::Shown>;
using Kind = Prompt::Kind;

class TestBusinessEntry : public QObject {
    Q_OBJECT
    std::unique_ptr<OrderScreens> s_;

private slots:
    void init() { s_ = std::make_unique<OrderScreens>(); }
    void cleanup()
    {
        // Checked before reset, while the fixture and its prompt still exist.
        QVERIFY(s_->prompt().allAnswersUsed());
        s_.reset();
    }

    // With no orders, every button except add order opens no dialog and shows no prompt. Add order
    // opens only the header dialog, and since show() got no callback, that dialog is closed
    // unsaved and stores nothing.
    void withoutOrdersOnlyANewOrderOpensAnything()
    {
        s_->show();
        for (QToolButton *b : { s_->frm()->editOrderButton, s_->frm()->voidOrderButton, s_->frm()->settleButton,
                 s_->frm()->addLineButton, s_->frm()->editLineButton, s_->frm()->deleteLineButton })
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(s_->opened, QStringList {});
        QCOMPARE(s_->prompt().shown(), Shown {});
        QTest::mouseClick(s_->frm()->addOrderButton, Qt::LeftButton);
        QCOMPARE(s_->opened, QStringList { "yyxxlrFrm" });
        QCOMPARE(rowCount("yydj"), 0);
    }

    void aNewOrderIsListedOnceSavedAndItsNumberKeptWhenCancelled()
    {
        s_->show([](QDialog &d) {
            // Acts only on a header dialog whose remark is still empty, so any other dialog is
            // left alone.
            if (auto *h = qobject_cast<OrderHeaderDialog *>(&d); h && h->remarkEdit->text().isEmpty()) {
                h->carModelCombo->setCurrentIndex(h->carModelCombo->findText(QStringLiteral("越野车")));
                h->remarkEdit->setText(QStringLiteral("京A1234"));
                QTest::mouseClick(h->saveButton, Qt::LeftButton);
            }
        });
        QTest::mouseClick(s_->frm()->addOrderButton, Qt::LeftButton);
        // First order of the fixture's day ends in 001; both totals start at 0 and the state is
        // unsettled.
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|越野车|京A1234|0|0|未结算" });
        QCOMPARE(s_->frm()->ordersGrid->rowCount(), 1);
        QCOMPARE(s_->frm()->ordersGrid->displayText(0, "rq"), QStringLiteral("2024-03-05"));

        // A dialog closed without saving stores nothing; its number goes to the next order.
        s_->show([](QDialog &d) { d.reject(); });
        QTest::mouseClick(s_->frm()->addOrderButton, Qt::LeftButton);
        QCOMPARE(rowCount("yydj"), 1);
        QCOMPARE(Orders::NewOrderNumber(), QStringLiteral("20240305002"));
    }

    // Cancel keeps both seeded orders and all three lines; ok removes the first order with its two
    // lines, leaving one order and one line.
    void voidingRemovesTheOrderAndItsLines_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("orders");
        QTest::addColumn<int>("lines");
        QTest::newRow("cancel") << false
                                << QStringList { "20240305001|轿车|打蜡|70|70|未结算",
                                       "20240305002|越野车||35|35|未结算" }
                                << 3;
        QTest::newRow("ok") << true << QStringList { "20240305002|越野车||35|35|未结算" } << 1;
    }
    void voidingRemovesTheOrderAndItsLines()
    {
        QFETCH(bool, confirm);
        QFETCH(QStringList, orders);
        QFETCH(int, lines);
        OrderScreens::seedOrder("轿车", "打蜡", { { "洗车", 20 }, { "打蜡", 50 } });
        OrderScreens::seedOrder("越野车", "", { { "洗车", 35 } });
        s_->show();
        s_->prompt().answer(confirm);
        QTest::mouseClick(s_->frm()->voidOrderButton, Qt::LeftButton);
        // The question joins the car model and remark of the current order, the first one listed.
        QCOMPARE(s_->prompt().shown(), (Shown { { Kind::Ask, "确定要做废 轿车打蜡 的单据吗？" } }));
        QCOMPARE(OrderScreens::orders(), orders);
        QCOMPARE(rowCount("yyxd"), lines);
        // The lines grid shows the order now current.
        QCOMPARE(s_->frm()->linesGrid->rowCount(), confirm ? 1 : 2);
    }

    // Clicking row 1 reloads the lines grid for the second order: two lines before, one at 35
    // after.
    void theLinesFollowAClickInTheOrderGrid()
    {
        OrderScreens::seedOrder("轿车", "", { { "洗车", 20 }, { "打蜡", 50 } });
        OrderScreens::seedOrder("越野车", "", { { "洗车", 35 } });
        s_->show();
        QCOMPARE(s_->frm()->linesGrid->rowCount(), 2);
        QTableView *view = s_->frm()->ordersGrid->view();
        const QRect cell = view->visualRect(view->model()->index(1, 0));
        // Clicking the cell centre in the viewport goes through the view's own mouse handling
        // instead of setting the selection directly.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(s_->frm()->linesGrid->rowCount(), 1);
        QCOMPARE(s_->frm()->linesGrid->displayText(0, "je"), QStringLiteral("35"));
    }

    void deletingTheLastLineZeroesTheTotal()
    {
        OrderScreens::seedOrder("轿车", "", { { "洗车", 20 } });
        s_->show();
        // Answers queued in order: no for the first delete, yes for the second.
        s_->prompt().answer(false).answer(true);
        QTest::mouseClick(s_->frm()->deleteLineButton, Qt::LeftButton);
        QCOMPARE(rowCount("yyxd"), 1);
        QTest::mouseClick(s_->frm()->deleteLineButton, Qt::LeftButton);
        QCOMPARE(s_->prompt().shown(),
            (Shown { { Kind::AskYesNo, "确定要删除洗车吗？" }, { Kind::AskYesNo, "确定要删除洗车吗？" } }));
        QCOMPARE(rowCount("yyxd"), 0);
        // The order's totals drop to 0 once its last line is gone.
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|轿车||0|0|未结算" });
        // The grid cell shows two decimals, unlike the whole-number footer checked in the next
        // test.
        QCOMPARE(s_->frm()->ordersGrid->displayText(0, "hjje"), QStringLiteral("0.00"));
    }

    // The footer sums hjje over unsettled orders only: 20 + 30.5 = 50.5, shown as 51. The settled
    // order's 1000 is left out of both the grid and the sum.
    void theFooterSumsTheUnsettledTotalsAsAWholeNumber()
    {
        OrderScreens::seedOrder("轿车", "", { { "洗车", 20 } });
        const Orders::Stored half = OrderScreens::seedOrder("轿车", "", {});
        // A fractional price, so the footer has to round.
        Orders::saveLine({ {}, half.yybh, "打蜡", "轿车", *Money::parse("30.5"), *Money::parse("30.5") });
        const Orders::Stored settled = OrderScreens::seedOrder("轿车", "", { { "洗车", 1000 } });
        // Marks the third order settled, so the grid lists only two rows.
        dm().exec(QStringLiteral("update yydj set zt='已结算' where id=:id"), { { "id", settled.id } });
        s_->show();
        QCOMPARE(s_->frm()->ordersGrid->rowCount(), 2);
        QCOMPARE(s_->frm()->ordersGrid->footerText("hjje"), QStringLiteral("51"));
        // The car model column's footer carries the label.
        QCOMPARE(s_->frm()->ordersGrid->footerText("cx"), QStringLiteral("合计："));
    }
};

CARWASH_TEST(TestBusinessEntry)
#include "test_businessentry.moc"
