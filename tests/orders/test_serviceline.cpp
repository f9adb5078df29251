/*
 * Drives the service line dialog, which adds or edits one priced service on an order. addLine
 * seeds an empty order of a model, registers the action to run while the dialog is modal and
 * clicks add-line; editing tests seed a line and click edit-line instead. The dialog searches the
 * model's prices by code as keys arrive and picks a match into name and price. It validates before
 * saving. A saved line keeps the typed price in je and the list price in ssje, and the order total
 * is recomputed however the dialog closes.
 */
#include "orderscreens.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using Shown = QList<ScriptedPrompt::Shown>;
using Kind = Prompt::Kind;

namespace {
// Lists the grid's rows as "service|price" in display order, e.g. "洗车|20".
QStringList listed(FooterGrid *grid)
{
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->displayText(row, "fwxmmc") + u'|' + grid->displayText(row, "jg");
    return out;
}
} // namespace

class TestServiceLine : public QObject {
    Q_OBJECT
    std::unique_ptr<OrderScreens> s_;

    ServiceLineDialog *dlg() { return s_->lineDialog(); }

    // Adds a line to a new 轿车 order (or the given model's), acting on the line dialog.
    void addLine(std::function<void()> act, const QString &model = QStringLiteral("轿车"))
    {
        OrderScreens::seedOrder(model, "", {});
        s_->show([act](QDialog &) { act(); });
        QTest::mouseClick(s_->frm()->addLineButton, Qt::LeftButton);
    }

private slots:
    void init() { s_ = std::make_unique<OrderScreens>(); }
    void cleanup()
    {
        QVERIFY(s_->prompt().allAnswersUsed());
        s_.reset();
    }

    void searchByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("rows");
        // The first show clears the search field, and that clearing counts as a search.
        QTest::newRow("nothing typed at the first show: items with a code")
            << "" << QStringList { "洗车|20", "精洗车|60", "打蜡|50" };
        // Matching ignores case and finds the code anywhere, so "xc" lists both 洗车 and 精洗车.
        QTest::newRow("small letters, anywhere in the code") << "xc" << QStringList { "洗车|20", "精洗车|60" };
        QTest::newRow("blanks around the code") << " DL " << QStringList { "打蜡|50" };
        QTest::newRow("typed and erased: items with a code")
            << "x\b" << QStringList { "洗车|20", "精洗车|60", "打蜡|50" };
        // 抛光 has no 轿车 price in the list, so its code finds nothing.
        QTest::newRow("a base price alone is not offered") << "PG" << QStringList {};
    }
    void searchByCode()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, rows);
        QStringList shown;
        addLine([&] {
            QCOMPARE(dlg()->focusWidget(), dlg()->pinyinCodeEdit);
            // '\b' sends Backspace. Other characters go one key at a time, so each keystroke
            // reruns the search.
            for (const QChar c : code) {
                if (c == u'\b')
                    QTest::keyClick(dlg()->pinyinCodeEdit, Qt::Key_Backspace);
                else
                    QTest::keyClicks(dlg()->pinyinCodeEdit, QString(c));
            }
            shown = listed(dlg()->pricesGrid);
        });
        QCOMPARE(shown, rows);
        // The action never saves, so no line is stored.
        QCOMPARE(rowCount("yyxd"), 0);
    }

    void enterPicksTheOnlyMatchSelectsANoMatchOrGoesToTheGrid()
    {
        addLine([&] {
            ServiceLineDialog *d = dlg();
            QTest::keyClicks(d->pinyinCodeEdit, "dl");
            // With a single match, Return picks it: 打蜡 at 50, with focus kept in the code field.
            QTest::keyClick(d->pinyinCodeEdit, Qt::Key_Return);
            QCOMPARE(d->serviceNameEdit->text(), QStringLiteral("打蜡"));
            QCOMPARE(d->priceEdit->text(), QStringLiteral("50"));
            QCOMPARE(d->focusWidget(), d->pinyinCodeEdit);
            d->priceEdit->setText(QStringLiteral("48"));
            // The keypad Enter picks again, restoring the list price over the hand-typed 48.
            QTest::keyClick(d->pinyinCodeEdit, Qt::Key_Enter);
            QCOMPARE(d->priceEdit->text(), QStringLiteral("50"));

            QTest::keyClicks(d->pinyinCodeEdit, "zz");
            QTest::keyClick(d->pinyinCodeEdit, Qt::Key_Return);
            // "dlzz" matches nothing, so Return selects the whole code and the next key replaces
            // it.
            QCOMPARE(d->pinyinCodeEdit->selectedText(), QStringLiteral("dlzz"));
            QTest::keyClicks(d->pinyinCodeEdit, "x");
            QCOMPARE(d->pinyinCodeEdit->text(), QStringLiteral("x"));
            // "x" matches two items, so Return moves focus to the grid instead of picking, and the
            // name stays 打蜡.
            QTest::keyClick(d->pinyinCodeEdit, Qt::Key_Return);
            QCOMPARE(d->focusWidget(), d->pricesGrid->view());
            QCOMPARE(d->serviceNameEdit->text(), QStringLiteral("打蜡"));
            QTest::keyClick(d->pricesGrid->view(), Qt::Key_Down);
            // Down moves to the second row, and Return picks 精洗车 at 60.
            QTest::keyClick(d->pricesGrid->view(), Qt::Key_Return);
            QCOMPARE(d->serviceNameEdit->text(), QStringLiteral("精洗车"));
            QCOMPARE(d->priceEdit->text(), QStringLiteral("60"));
            QVERIFY(d->isVisible());
            QTest::mouseClick(d->saveButton, Qt::LeftButton);
        });
        QCOMPARE(OrderScreens::lines(), QStringList { "20240305001|精洗车|轿车|60|60" });
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|轿车||60|60|未结算" });
        QCOMPARE(s_->frm()->linesGrid->rowCount(), 1);
    }

    void saveValidation_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("price");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QStringList>("lines");
        // The 越野车 list has no match for JX, so no service is picked.
        QTest::newRow("a model without prices")
            << "越野车"
            << "JX"
            << "" << Shown { { Kind::Warn, "请选择服务项目名称！" } } << QStringList {};
        QTest::newRow("nothing picked") << "轿车"
                                        << ""
                                        << "30" << Shown { { Kind::Warn, "请选择服务项目名称！" } } << QStringList {};
        // The price contains the letter O, not a zero.
        QTest::newRow("price not an amount")
            << "轿车"
            << "dl"
            << "4O" << Shown { { Kind::Warn, "请填写金额项，注意格式！" } } << QStringList {};
        QTest::newRow("empty price") << "轿车"
                                     << "dl"
                                     << "" << Shown { { Kind::Warn, "请填写金额项，注意格式！" } } << QStringList {};
        // Blanks are trimmed before parsing. je takes the typed 45.5 and ssje keeps the list price
        // 50.
        QTest::newRow("a typed price; the list price stays in ssje")
            << "轿车"
            << "dl"
            << " 45.5 " << Shown {} << QStringList { "20240305001|打蜡|轿车|45.5|50" };
    }
    void saveValidation()
    {
        QFETCH(QString, model);
        QFETCH(QString, code);
        QFETCH(QString, price);
        QFETCH(Shown, shown);
        QFETCH(QStringList, lines);
        bool openAfterWarning = false;
        addLine(
            [&] {
                ServiceLineDialog *d = dlg();
                QTest::keyClicks(d->pinyinCodeEdit, code);
                QTest::keyClick(d->pinyinCodeEdit, Qt::Key_Return);
                d->priceEdit->setText(price);
                QTest::mouseClick(d->saveButton, Qt::LeftButton);
                openAfterWarning = d->isVisible();
                // A price warning focuses the price field with its whole text, blanks included,
                // selected for retyping.
                if (shown.value(0).text == QStringLiteral("请填写金额项，注意格式！")) {
                    QCOMPARE(d->focusWidget(), d->priceEdit);
                    QCOMPARE(d->priceEdit->selectedText(), price);
                }
            },
            model);
        QCOMPARE(s_->prompt().shown(), shown);
        // The dialog stays open exactly when a warning was shown.
        QCOMPARE(openAfterWarning, !shown.isEmpty());
        QCOMPARE(OrderScreens::lines(), lines);
    }

    void editingKeepsTheServiceUntilAnotherIsPicked()
    {
        OrderScreens::seedOrder("轿车", "", { { "洗车", 20 } });
        // Edit loads the line's service and price. Saving 18 changes je only, and the order total
        // follows je.
        s_->show([&](QDialog &) {
            QCOMPARE(dlg()->serviceNameEdit->text(), QStringLiteral("洗车"));
            QCOMPARE(dlg()->priceEdit->text(), QStringLiteral("20"));
            dlg()->priceEdit->setText(QStringLiteral("18"));
            QTest::mouseClick(dlg()->saveButton, Qt::LeftButton);
        });
        QTest::mouseClick(s_->frm()->editLineButton, Qt::LeftButton);
        QCOMPARE(OrderScreens::lines(), QStringList { "20240305001|洗车|轿车|18|20" });
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|轿车||18|18|未结算" });
    }

    void closingInAnyWayRecomputesTheTotal_data()
    {
        QTest::addColumn<QString>("button"); // empty: the close box
        QTest::addColumn<bool>("edit");
        QTest::newRow("取消 after a pick, new line") << "btn_2" << false;
        QTest::newRow("close box after a pick, edited line") << "" << true;
    }
    void closingInAnyWayRecomputesTheTotal()
    {
        QFETCH(QString, button);
        QFETCH(bool, edit);
        OrderScreens::seedOrder("轿车", "", { { "洗车", 20 }, { "打蜡", 50 } });
        // A total out of step, as another desk's half-finished change could leave it.
        OrderScreens::exec("update yydj set hjje=9990000,ssje=9990000");
        s_->show([&](QDialog &) {
            QTest::keyClicks(dlg()->pinyinCodeEdit, "jxc");
            QTest::keyClick(dlg()->pinyinCodeEdit, Qt::Key_Return);
            QCOMPARE(dlg()->serviceNameEdit->text(), QStringLiteral("精洗车"));
            // btn_2 is 取消. With no button, the action ends without one, which the data row calls
            // the close box.
            if (!button.isEmpty())
                QTest::mouseClick(dlg()->findChild<QPushButton *>(button), Qt::LeftButton);
        });
        QTest::mouseClick(edit ? s_->frm()->editLineButton : s_->frm()->addLineButton, Qt::LeftButton);
        // The pick of 精洗车 is never saved, yet the total is recomputed to 20 + 50 = 70 either way.
        QCOMPARE(OrderScreens::lines(), (QStringList { "20240305001|洗车|轿车|20|20", "20240305001|打蜡|轿车|50|50" }));
        QCOMPARE(OrderScreens::orders(), QStringList { "20240305001|轿车||70|70|未结算" });
        QCOMPARE(s_->frm()->ordersGrid->displayText(0, "hjje"), QStringLiteral("70.00"));
    }
};

CARWASH_TEST(TestServiceLine)
#include "test_serviceline.moc"
