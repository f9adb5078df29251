/*
 * Drives the order header dialog through the entry screen's add-order and edit-order buttons. Each
 * test registers a handler on the fixture that acts on the header while it is modal, then clicks
 * the button that opens it. The test then compares the stored orders and lines, which OrderScreens
 * renders as bar-separated rows. Creating an order requires a car model. Editing to another model
 * asks whether to reprice the lines, and only a yes rewrites their prices.
 */
#include "orderscreens.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

using Shown = QList<ScriptedPrompt::Shown>;
using Kind = Prompt::Kind;

class TestOrderHeader : public QObject {
    Q_OBJECT
    std::unique_ptr<OrderScreens> s_;

    void pick(const QString &model)
    {
        // Selects by display text. Text not in the list gives index -1, which clears the
        // selection.
        s_->header()->carModelCombo->setCurrentIndex(s_->header()->carModelCombo->findText(model));
    }

private slots:
    void init() { s_ = std::make_unique<OrderScreens>(); }
    void cleanup()
    {
        QVERIFY(s_->prompt().allAnswersUsed());
        s_.reset();
    }

    void aCarModelMustBeChosen()
    {
        bool stayedOpen = false;
        QStringList offered;
        s_->show([&](QDialog &) {
            OrderHeaderDialog *h = s_->header();
            for (int i = 0; i < h->carModelCombo->count(); ++i)
                offered << h->carModelCombo->itemText(i);
            // The combo starts blank and focused.
            QCOMPARE(h->carModelCombo->currentText(), QString());
            QCOMPARE(h->focusWidget(), h->carModelCombo);
            h->remarkEdit->setFocus();
            // Saving with no model warns and leaves the dialog open without writing an order row.
            QTest::mouseClick(h->saveButton, Qt::LeftButton);
            stayedOpen = h->isVisible() && rowCount("yydj") == 0;
            pick(QStringLiteral("轿车"));
            QTest::mouseClick(h->saveButton, Qt::LeftButton);
        });
        QTest::mouseClick(s_->frm()->addOrderButton, Qt::LeftButton);
        QCOMPARE(offered, (QStringList { "轿车", "越野车" }));
        QVERIFY(stayedOpen);
        QCOMPARE(s_->prompt().shown(), (Shown { { Kind::Warn, "请选择消费车型否则系统无法准确的确定消费金额！" } }));
        // The new order has no lines, so its totals are 0.
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|轿车||0|0|未结算" });
    }

    void aNewOrderIsNeverAskedToReprice()
    {
        s_->show([&](QDialog &) {
            pick(QStringLiteral("越野车"));
            QTest::mouseClick(s_->header()->saveButton, Qt::LeftButton);
        });
        QTest::mouseClick(s_->frm()->addOrderButton, Qt::LeftButton);
        QCOMPARE(s_->prompt().shown(), Shown {});
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|越野车||0|0|未结算" });
    }

    void changingTheModelOffersRepricing_data()
    {
        QTest::addColumn<QString>("model");
        // For -1, no answer is queued, and shown must stay empty.
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("order");
        // Lines read order|service|model|je|ssje. 打蜡 was typed at 55 against a list price of 50,
        // and the four je sum to 175.
        const QStringList kept = { "20240305001|洗车|轿车|20|20", "20240305001|打蜡|轿车|55|50",
            "20240305001|抛光|轿车|90|90", "20240305001|保养|轿车|10|10" };
        QTest::newRow("same model: remark only") << "轿车" << -1 << kept << "20240305001|轿车|新备注|175|175|未结算";
        QTest::newRow("cancel keeps the prices") << "越野车" << 0 << kept << "20240305001|越野车|新备注|175|175|未结算";
        // A yes sets each je to its 越野车 price: 35, 45 and 80, and 0 for 保养. ssje and the line's
        // model stay as they were, and the total becomes 160.
        QTest::newRow("ok: model, base or 0 price; je only")
            << "越野车" << 1
            << QStringList { "20240305001|洗车|轿车|35|20", "20240305001|打蜡|轿车|45|50",
                   "20240305001|抛光|轿车|80|90", "20240305001|保养|轿车|0|10" }
            << "20240305001|越野车|新备注|160|160|未结算";
    }
    void changingTheModelOffersRepricing()
    {
        QFETCH(QString, model);
        QFETCH(int, answer);
        QFETCH(QStringList, lines);
        QFETCH(QString, order);
        const Orders::Stored s
            = OrderScreens::seedOrder("轿车", "旧备注", { { "洗车", 20 }, { "抛光", 90 }, { "保养", 10 } });
        // A price typed by hand differs from the list price it was picked at.
        Orders::saveLine({ {}, s.yybh, "打蜡", "轿车", Money::fromUnits(55), Money::fromUnits(50) });
        // Queues an answer only for rows that expect the question.
        if (answer >= 0)
            s_->prompt().answer(answer == 1);
        s_->show([&](QDialog &) {
            QCOMPARE(s_->header()->carModelCombo->currentText(), QStringLiteral("轿车"));
            pick(model);
            s_->header()->remarkEdit->setText(QStringLiteral("新备注"));
            QTest::mouseClick(s_->header()->saveButton, Qt::LeftButton);
        });
        QTest::mouseClick(s_->frm()->editOrderButton, Qt::LeftButton);
        QCOMPARE(s_->prompt().shown(),
            answer < 0 ? Shown {} : (Shown { { Kind::Ask, "车型已经发生改变，是否让系统自动更新服务价格？" } }));
        const QStringList stored = OrderScreens::lines();
        // Compared as sets, because the order in which lines are stored is not fixed.
        QCOMPARE(QSet<QString>(stored.begin(), stored.end()), QSet<QString>(lines.begin(), lines.end()));
        QCOMPARE(OrderScreens::orders(), QStringList { order });
        // The grid shows hjje with two decimals, e.g. 175 as "175.00".
        QCOMPARE(s_->frm()->ordersGrid->displayText(0, "hjje"), order.section(u'|', 3, 3) + QStringLiteral(".00"));
    }

    void cancellingAnEditKeepsTheStoredOrder()
    {
        OrderScreens::seedOrder("轿车", "旧备注", { { "洗车", 20 } });
        s_->show([&](QDialog &) {
            pick(QStringLiteral("越野车"));
            s_->header()->remarkEdit->setText(QStringLiteral("不要"));
            // Cancelling after changing both model and remark stores neither and asks nothing.
            QTest::mouseClick(s_->header()->cancelButton, Qt::LeftButton);
        });
        QTest::mouseClick(s_->frm()->editOrderButton, Qt::LeftButton);
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|轿车|旧备注|20|20|未结算" });
    }
};

CARWASH_TEST(TestOrderHeader)
#include "test_orderheader.moc"
