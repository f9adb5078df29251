/*
 * Drives ServiceItemsDialog through its buttons and edit boxes against a seeded database, using a
 * ScreenFixture rebuilt for every test. Items live in fwxm, per-model prices in cxfwxmjg and
 * models in cxda. type and retype feed text as key events, and the tests click buttons found by
 * object name. Afterwards items(), prices() and listed() read the tables and grids back as strings
 * for comparison. Prompt answers are queued before the click that asks for them, and cleanup
 * requires every queued answer to be used.
 */
#include "catalogue/serviceitemsdialog.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

using State = ServiceItemsDialog::State;
using Shown = QList<ScriptedPrompt::Shown>;

namespace {

// Types text as a keyboard or input method delivers it (keyClicks only knows Latin keys).
void type(QLineEdit *box, const QString &text)
{
    // Each character is sent as its own KeyPress with key code 0 and the character as its text.
    box->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

void retype(QLineEdit *box, const QString &text)
{
    // Selecting everything makes the typed text replace the old content; an empty replacement
    // needs an explicit Delete, because typing nothing would leave the old text in place.
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    type(box, text);
}

// Null columns print as "<null>", so they never compare equal to an empty string.
QString shown(const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }

QStringList items()
{
    QStringList out;
    // Rows come in id order, so they follow insertion order; a stored jg of 200000 prints as "20".
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from fwxm order by id")))
        out << shown(r["fwxmmc"]) + u'|' + shown(r["pyjm"]) + u'|' + Money::fromDbOrZero(r["jg"]).toPlainString();
    return out;
}

QStringList prices()
{
    QStringList out;
    // Same format as items(), with the model column added between the name and the code.
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from cxfwxmjg order by id")))
        out << shown(r["fwxmmc"]) + u'|' + shown(r["cx"]) + u'|' + shown(r["pyjm"]) + u'|'
                + Money::fromDbOrZero(r["jg"]).toPlainString();
    return out;
}

// The rows a grid lists, its shown columns joined.
QStringList listed(FooterGrid *grid, const QString &a, const QString &b)
{
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->displayText(row, a) + u'|' + grid->displayText(row, b);
    return out;
}

void sql(const QString &statement) { dm().exec(statement); }

} // namespace

class TestServiceItems : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;
    ServiceItemsDialog *frm_ = nullptr;

    void click(const char *name)
    {
        // A missing button fails with its name in the message.
        auto *b = frm_->findChild<QAbstractButton *>(QLatin1String(name));
        QVERIFY2(b, name);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Three models; 洗车 at 20 (its 越野车 price 35) and 打蜡 at 50, both priced for every model.
    void seedCatalogue()
    {
        for (const char *m : { "轿车", "越野车", "商务车" })
            dm().exec(QStringLiteral("insert into cxda(cx) values(:cx)"), { { "cx", QString::fromUtf8(m) } });
        // Prices are stored scaled: 200000 reads back as 20, and 500000 as 50.
        sql(QStringLiteral("insert into fwxm(fwxmmc,pyjm,jg) values('洗车','XC',200000),('打蜡','DL',500000)"));
        // Six price rows, two items times three models; only 洗车 on 越野车 departs from its reference
        // price, at 350000, which reads as 35.
        sql(QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,pyjm,jg) values('洗车','轿车','XC',200000),"
                           "('洗车','越野车','XC',350000),('洗车','商务车','XC',200000),('打蜡','轿车','DL',500000),"
                           "('打蜡','越野车','DL',500000),('打蜡','商务车','DL',500000)"));
    }

    void showScreen()
    {
        frm_->show();
        // Waiting for exposure lets the clicks, key events and focus checks below act on a visible
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(frm_));
    }

private slots:
    void init()
    {
        // Every test gets a new fixture, and the dialog under test is taken from it through
        // screens().
        fx_ = std::make_unique<ScreenFixture>();
        dm().setOperatorName(QStringLiteral("管理员"));
        frm_ = screens().serviceItemsDialog;
    }
    void cleanup()
    {
        // A queued answer that no prompt consumed counts as a failure.
        QVERIFY(fx_->prompt().allAnswersUsed());
        fx_.reset();
    }

    void controlsAreNamedAndLabelled_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        // The first three rows cover the item boxes and the last three the price row; of those,
        // only the price itself is editable.
        QTest::newRow("name") << "edt_fwxmmc"
                              << "服务项目名称：" << true;
        QTest::newRow("code") << "edt_pyjm"
                              << "拼音简码：" << true;
        QTest::newRow("reference price") << "edt_jg"
                                         << "参考价格：" << true;
        QTest::newRow("price row's item") << "edt_fwxmmc1"
                                          << "服务项目名称：" << false;
        QTest::newRow("price row's model") << "edt_cx"
                                           << "车型：" << false;
        QTest::newRow("price") << "edt_jg1"
                               << "价格：" << true;
    }
    void controlsAreNamedAndLabelled()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        auto *edit = frm_->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        QCOMPARE(edit->isEnabled(), enabled);
        QStringList captions;
        for (QLabel *l : frm_->findChildren<QLabel *>())
            if (l->buddy() == edit)
                captions << l->text();
        // Exactly one label may name each box as its buddy.
        QCOMPARE(captions, QStringList { label });
        QCOMPARE(frm_->windowTitle(), QStringLiteral("服务项目设置"));
    }

    void newItemIsPricedForEveryModel()
    {
        seedCatalogue();
        showScreen();
        // ToolButton1 starts adding an item and puts focus in the name box.
        click("ToolButton1");
        QCOMPARE(frm_->itemState(), State::Insert);
        QCOMPARE(frm_->focusWidget(), frm_->itemNameEdit);
        type(frm_->itemNameEdit, QStringLiteral("精洗"));
        // The code is derived from the name as it is typed.
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("JX"));
        type(frm_->referencePriceEdit, QStringLiteral("25"));
        click("btn_1");

        QCOMPARE(frm_->itemState(), State::Browse);
        QCOMPARE(items().last(), QStringLiteral("精洗|JX|25"));
        // mid(6) skips the six seeded rows: the new item gets one price row per model, each at the
        // reference price 25.
        QCOMPARE(prices().mid(6), (QStringList { "精洗|轿车|JX|25", "精洗|越野车|JX|25", "精洗|商务车|JX|25" }));
        QCOMPARE(frm_->itemsGrid->value("fwxmmc").toString(), QStringLiteral("精洗"));
        // After the save the price grid lists the new item's rows in model order, and the price
        // boxes show its first row.
        QCOMPARE(listed(frm_->pricesGrid, "cx", "jg"), (QStringList { "轿车|25.00", "越野车|25.00", "商务车|25.00" }));
        QCOMPARE(frm_->priceItemEdit->text(), QStringLiteral("精洗"));
        QCOMPARE(frm_->priceCarModelEdit->text(), QStringLiteral("轿车"));
        QCOMPARE(frm_->priceEdit->text(), QStringLiteral("25"));
        QVERIFY(fx_->prompt().shown().isEmpty());
    }

    void codeFollowsTheName()
    {
        // The stored code MINE is not what the name would derive, so it shows whether the screen
        // recomputes the code or keeps it.
        sql(QStringLiteral("insert into fwxm(fwxmmc,pyjm,jg) values('洗车','MINE',200000)"));
        showScreen();
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("MINE")); // browsing shows what is stored
        // btn_2 starts editing, and the code keeps its stored value until the name changes.
        click("btn_2");
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("MINE"));
        // The cursor goes to the end so the typed character is appended: the name becomes 洗车房 and
        // the code XCF.
        frm_->itemNameEdit->end(false);
        type(frm_->itemNameEdit, QStringLiteral("房"));
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("XCF"));
        retype(frm_->pinyinCodeEdit, QStringLiteral("CAR"));
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("CAR")); // typed by hand, it stays
        // Backspace removes 房; the name changed, so the derived code XC replaces the hand-typed
        // CAR.
        QTest::keyClick(frm_->itemNameEdit, Qt::Key_Backspace);
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("XC")); // until the name changes
        // Blanks around the name leave the derived code at XC.
        retype(frm_->itemNameEdit, QStringLiteral("  洗车 "));
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("XC"));
    }

    void savingChecksTheFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("field");

        // The name is checked before the price, so a row with neither field gets the name refusal
        // and focus on edt_fwxmmc.
        QTest::newRow("no name") << ""
                                 << "25"
                                 << "服务项目名称项未填，请填好！"
                                 << "edt_fwxmmc";
        QTest::newRow("blanks and a tab for a name") << "  \t "
                                                     << "25"
                                                     << "服务项目名称项未填，请填好！"
                                                     << "edt_fwxmmc";
        QTest::newRow("no name and no price") << ""
                                              << ""
                                              << "服务项目名称项未填，请填好！"
                                              << "edt_fwxmmc";
        QTest::newRow("no price") << "精洗"
                                  << ""
                                  << "请输入价格项！"
                                  << "edt_jg";
        QTest::newRow("price not a number") << "精洗"
                                            << "二十"
                                            << "请输入价格项！"
                                            << "edt_jg";
        QTest::newRow("price with two points") << "精洗"
                                               << "2.5.0"
                                               << "请输入价格项！"
                                               << "edt_jg";
    }
    void savingChecksTheFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, refusal);
        QFETCH(QString, field);
        seedCatalogue();
        const QStringList itemsBefore = items();
        const QStringList pricesBefore = prices();
        showScreen();

        // The same refusal must appear both when adding and when editing; the prompt log is
        // cleared each round and btn_3 cancels at the end.
        for (const char *start : { "ToolButton1", "btn_2" }) {
            fx_->prompt().clear();
            click(start);
            retype(frm_->itemNameEdit, name);
            retype(frm_->referencePriceEdit, price);
            // Focus is moved away first, so the check itself must bring focus back to the faulty
            // box.
            frm_->pricesGrid->setFocus();
            click("btn_1");

            QCOMPARE(fx_->prompt().shown(), (Shown { { Prompt::Kind::Warn, refusal } }));
            auto *box = frm_->findChild<QLineEdit *>(field);
            QCOMPARE(frm_->focusWidget(), box);
            // On a price refusal the whole typed price is selected, ready to be overwritten.
            if (field == QLatin1String("edt_jg"))
                QCOMPARE(box->selectedText(), price);
            QVERIFY(frm_->itemState() != State::Browse); // still unsaved
            QCOMPARE(items(), itemsBefore);
            QCOMPARE(prices(), pricesBefore);
            click("btn_3");
        }
    }

    void savingAgainKeepsExistingPrices_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("added"); // price rows the save adds
        QTest::addColumn<QStringList>("list"); // the price list afterwards

        // Keeping the name adds a row only for 面包车, which lacked one, at the new price 40, and the
        // old prices stay; a rename adds a row for every model under the new name.
        QTest::newRow("price changed") << "洗车"
                                       << "XC" << QStringList { "洗车|面包车|XC|40" }
                                       << QStringList { "轿车|20.00", "越野车|35.00", "商务车|20.00", "面包车|40.00" };
        QTest::newRow("renamed") << "精洗车"
                                 << "JXC"
                                 << QStringList { "精洗车|轿车|JXC|40", "精洗车|越野车|JXC|40", "精洗车|商务车|JXC|40",
                                        "精洗车|面包车|JXC|40" }
                                 << QStringList { "轿车|40.00", "越野车|40.00", "商务车|40.00", "面包车|40.00" };
    }
    void savingAgainKeepsExistingPrices()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QStringList, added);
        QFETCH(QStringList, list);
        seedCatalogue();
        // This model has no price rows for the seeded items, so a save has one gap to fill.
        sql(QStringLiteral("insert into cxda(cx) values('面包车')")); // added after the item was priced
        const QStringList before = prices();
        showScreen();

        click("btn_2");
        retype(frm_->itemNameEdit, name);
        retype(frm_->referencePriceEdit, QStringLiteral("40"));
        click("btn_1");

        // Existing price rows are never rewritten; the save only appends the rows listed in added.
        QCOMPARE(prices(), before + added);
        QCOMPARE(items().first(), name + u'|' + code + QStringLiteral("|40"));
        // The edited item stays current as row 0, so the grid lists its prices.
        QCOMPARE(frm_->itemsGrid->currentRow(), 0);
        QCOMPARE(listed(frm_->pricesGrid, "cx", "jg"), list);
    }

    void blanksAroundTheNameStayOnTheItem()
    {
        seedCatalogue();
        showScreen();
        click("ToolButton1");
        type(frm_->itemNameEdit, QStringLiteral(" 精洗 "));
        type(frm_->referencePriceEdit, QStringLiteral("30"));
        click("btn_1");
        // The item keeps the blanks in its name, while its price rows carry the trimmed name.
        QCOMPARE(items().last(), QStringLiteral(" 精洗 |JX|30"));
        QCOMPARE(prices().mid(6), (QStringList { "精洗|轿车|JX|30", "精洗|越野车|JX|30", "精洗|商务车|JX|30" }));
        // Its rows are listed and go with it.
        QCOMPARE(frm_->pricesGrid->rowCount(), 3);
        // The yes answer is queued before btn_4 asks.
        fx_->prompt().answer(true);
        click("btn_4");
        // The question quotes the name with its blanks, which is why two spaces stand on each
        // side.
        QCOMPARE(fx_->prompt().texts(), QStringList { "确定要删除  精洗  吗？" });
        // The price rows under the trimmed name are deleted with the item.
        QCOMPARE(rowCount(QStringLiteral("cxfwxmjg"), QStringLiteral("fwxmmc like '%精洗%'")), 0);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("itemsLeft");
        QTest::addColumn<QStringList>("list"); // the price list afterwards

        // In each case the 旧车型 row is stored as 1, and the grid lists it as 0.00; deleting the
        // first item moves to 打蜡, deleting the last one moves back to 洗车.
        QTest::newRow("cancelled") << false << 0 << QStringList { "洗车|XC|20", "打蜡|DL|50" }
                                   << QStringList { "轿车|20.00", "越野车|35.00", "商务车|20.00", "旧车型|0.00" };
        QTest::newRow("first item") << true << 0 << QStringList { "打蜡|DL|50" }
                                    << QStringList { "轿车|50.00", "越野车|50.00", "商务车|50.00", "旧车型|0.00" };
        QTest::newRow("last item") << true << 1 << QStringList { "洗车|XC|20" }
                                   << QStringList { "轿车|20.00", "越野车|35.00", "商务车|20.00", "旧车型|0.00" };
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, ok);
        QFETCH(int, row);
        QFETCH(QStringList, itemsLeft);
        QFETCH(QStringList, list);
        seedCatalogue();
        // A row of a model deleted since still carries the name.
        sql(QStringLiteral(
            "insert into cxfwxmjg(fwxmmc,cx,pyjm,jg) values('洗车','旧车型','XC',1),('打蜡','旧车型','DL',1)"));
        showScreen();
        frm_->itemsGrid->setCurrentRow(row);
        const QString name = frm_->itemsGrid->value("fwxmmc").toString();

        fx_->prompt().answer(ok);
        click("btn_4");

        QCOMPARE(fx_->prompt().shown(), (Shown { { Prompt::Kind::Ask, "确定要删除 " + name + " 吗？" } }));
        QCOMPARE(items(), itemsLeft);
        QCOMPARE(
            dm().scalar(QStringLiteral("select count(*) from cxfwxmjg where fwxmmc=:n"), { { "n", name } }).toInt(),
            ok ? 0 : 4);
        // Eight rows exist before the delete; the other item's four remain.
        QCOMPARE(rowCount(QStringLiteral("cxfwxmjg")), ok ? 4 : 8);
        QCOMPARE(listed(frm_->pricesGrid, "cx", "jg"), list);
    }

    void deletingTheLastItemEmptiesThePriceList()
    {
        sql(QStringLiteral("insert into cxda(cx) values('轿车')"));
        sql(QStringLiteral("insert into fwxm(fwxmmc,pyjm,jg) values('洗车','XC',200000)"));
        sql(QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,pyjm,jg) values('洗车','轿车','XC',200000)"));
        showScreen();
        QCOMPARE(frm_->pricesGrid->rowCount(), 1);
        fx_->prompt().answer(true);
        click("btn_4");
        QCOMPARE(frm_->itemsGrid->rowCount(), 0);
        QCOMPARE(frm_->pricesGrid->rowCount(), 0);
        // With no item left the price box is empty and cannot be typed into.
        QCOMPARE(frm_->priceEdit->text(), QString());
        QVERIFY(frm_->priceEdit->isReadOnly());
    }

    void commandsOutsideTheirStateDoNothing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("command");

        // While browsing, btn_1, btn_3, BitBtn2 and BitBtn3 have nothing to act on; with an empty
        // list, btn_2, btn_4 and BitBtn1 have nothing to act on; while adding or editing,
        // ToolButton1, btn_2 and btn_4 are ignored; BitBtn1 is ignored while a price is already
        // being edited.
        for (const char *c : { "btn_1", "btn_3", "BitBtn2", "BitBtn3" })
            QTest::addRow("browsing: %s", c) << "browse" << c;
        for (const char *c : { "btn_2", "btn_4", "BitBtn1" })
            QTest::addRow("empty list: %s", c) << "empty" << c;
        for (const char *c : { "ToolButton1", "btn_2", "btn_4" })
            QTest::addRow("adding: %s", c) << "adding" << c;
        for (const char *c : { "ToolButton1", "btn_2", "btn_4" })
            QTest::addRow("editing: %s", c) << "editing" << c;
        QTest::addRow("editing a price: BitBtn1") << "price"
                                                  << "BitBtn1";
    }
    void commandsOutsideTheirStateDoNothing()
    {
        QFETCH(QString, start);
        QFETCH(QString, command);
        if (start != QLatin1String("empty"))
            seedCatalogue();
        showScreen();
        if (start == QLatin1String("adding")) {
            click("ToolButton1");
            type(frm_->itemNameEdit, QStringLiteral("精洗"));
        } else if (start == QLatin1String("editing")) {
            click("btn_2");
            type(frm_->itemNameEdit, QStringLiteral("房"));
        } else if (start == QLatin1String("price")) {
            click("BitBtn1");
            retype(frm_->priceEdit, QStringLiteral("99"));
        }
        // Both states, the four box texts and the stored rows are captured so that any change the
        // command makes shows up below.
        const State items0 = frm_->itemState();
        const State prices0 = frm_->priceState();
        const QStringList boxes0 = { frm_->itemNameEdit->text(), frm_->pinyinCodeEdit->text(),
            frm_->referencePriceEdit->text(), frm_->priceEdit->text() };
        const QStringList stored0 = items() + prices();

        click(command.toLatin1().constData());

        QCOMPARE(frm_->itemState(), items0);
        QCOMPARE(frm_->priceState(), prices0);
        QCOMPARE((QStringList { frm_->itemNameEdit->text(), frm_->pinyinCodeEdit->text(),
                     frm_->referencePriceEdit->text(), frm_->priceEdit->text() }),
            boxes0);
        QCOMPARE(items() + prices(), stored0);
        QVERIFY(fx_->prompt().shown().isEmpty());
    }

    // modifyFirst true presses BitBtn1 before typing; false types straight into the price box.
    void savingAPrice_data()
    {
        QTest::addColumn<bool>("modifyFirst"); // 修改 pressed, or the price typed straight in
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stored");

        QTest::newRow("modify, then type") << true << "42.5"
                                           << ""
                                           << "42.5";
        QTest::newRow("typing starts the edit") << false << "18"
                                                << ""
                                                << "18";
        // A refused price leaves row 1 at its seeded 35.
        QTest::newRow("empty") << true << ""
                               << "请填写价格项，并注意数字格式！"
                               << "35";
        QTest::newRow("not a number") << false << "3a"
                                      << "请填写价格项，并注意数字格式！"
                                      << "35";
    }
    void savingAPrice()
    {
        QFETCH(bool, modifyFirst);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        seedCatalogue();
        const QStringList before = prices();
        showScreen();
        // Row 1 of 洗车's prices is 越野车 at 35.
        frm_->pricesGrid->setCurrentRow(1);
        QCOMPARE(frm_->priceCarModelEdit->text(), QStringLiteral("越野车"));

        if (modifyFirst) {
            click("BitBtn1");
            QCOMPARE(frm_->focusWidget(), frm_->priceEdit);
        }
        retype(frm_->priceEdit, typed);
        // Typing alone puts the price row into Edit, with or without BitBtn1.
        QCOMPARE(frm_->priceState(), State::Edit);
        click("BitBtn2");

        QStringList after = before;
        // Only the second price row may change; a refusal leaves it at 35.
        after[1] = QStringLiteral("洗车|越野车|XC|") + stored;
        QCOMPARE(prices(), after);
        if (refusal.isEmpty()) {
            QVERIFY(fx_->prompt().shown().isEmpty());
            QCOMPARE(frm_->priceState(), State::Browse);
            QCOMPARE(frm_->pricesGrid->currentRow(), 1);
            QCOMPARE(frm_->priceEdit->text(), stored);
        } else {
            QCOMPARE(fx_->prompt().shown(), (Shown { { Prompt::Kind::Warn, refusal } }));
            QCOMPARE(frm_->priceState(), State::Edit);
            QCOMPARE(frm_->focusWidget(), frm_->priceEdit);
            // The whole refused text is selected in the focused price box.
            QCOMPARE(frm_->priceEdit->selectedText(), typed);
            // BitBtn3 cancels the price edit and brings back the stored 35.
            click("BitBtn3");
            QCOMPARE(frm_->priceState(), State::Browse);
            QCOMPARE(frm_->priceEdit->text(), QStringLiteral("35"));
        }
    }

    void pricesFollowTheItemList()
    {
        seedCatalogue();
        showScreen();
        QCOMPARE(listed(frm_->pricesGrid, "cx", "jg"), (QStringList { "轿车|20.00", "越野车|35.00", "商务车|20.00" }));
        // The Down key moves the item grid to 打蜡, and the boxes and price grid follow.
        QTest::keyClick(frm_->itemsGrid->view(), Qt::Key_Down);
        QCOMPARE(frm_->itemNameEdit->text(), QStringLiteral("打蜡"));
        QCOMPARE(listed(frm_->pricesGrid, "cx", "jg"), (QStringList { "轿车|50.00", "越野车|50.00", "商务车|50.00" }));

        // Moving to another item drops a pending change, and the prices follow.
        click("btn_2");
        type(frm_->referencePriceEdit, QStringLiteral("9"));
        // Leaving the row drops the typed 9, so the reference price reads 20 again.
        frm_->itemsGrid->setCurrentRow(0);
        QCOMPARE(frm_->itemState(), State::Browse);
        QCOMPARE(frm_->referencePriceEdit->text(), QStringLiteral("20"));
        QCOMPARE(frm_->priceItemEdit->text(), QStringLiteral("洗车"));

        // While an item is added the price list stays; cancelling brings back the current item's.
        sql(QStringLiteral("update cxfwxmjg set jg=10000 where fwxmmc='洗车' and cx='轿车'"));
        frm_->itemsGrid->setCurrentRow(1);
        click("ToolButton1");
        // Adding shows a third, unsaved item row, while the price grid keeps the current item's
        // three rows.
        QCOMPARE(frm_->itemsGrid->rowCount(), 3);
        QCOMPARE(frm_->pricesGrid->rowCount(), 3);
        // Moving to row 0 abandons the add, the list shrinks back to two rows, and the prices are
        // read again, now showing the changed row.
        frm_->itemsGrid->setCurrentRow(0);
        QCOMPARE(frm_->itemState(), State::Browse);
        QCOMPARE(frm_->itemsGrid->rowCount(), 2);
        QCOMPARE(frm_->pricesGrid->displayText(0, "jg"), QStringLiteral("1.00"));
        QCOMPARE(items(), (QStringList { "洗车|XC|20", "打蜡|DL|50" }));
    }

    void typingIntoAnEmptyListStartsAnItem()
    {
        sql(QStringLiteral("insert into cxda(cx) values('轿车')"));
        showScreen();
        // With no items there are no price rows, and the price box is read-only.
        QCOMPARE(frm_->pricesGrid->rowCount(), 0);
        QVERIFY(frm_->priceEdit->isReadOnly());
        // Typing a name into the empty list starts an insert without pressing ToolButton1.
        type(frm_->itemNameEdit, QStringLiteral("洗车"));
        QCOMPARE(frm_->itemState(), State::Insert);
        QCOMPARE(frm_->itemNameEdit->text(), QStringLiteral("洗车"));
        QCOMPARE(frm_->pinyinCodeEdit->text(), QStringLiteral("XC"));
        type(frm_->referencePriceEdit, QStringLiteral("15"));
        click("btn_1");
        QCOMPARE(items(), QStringList { "洗车|XC|15" });
        QCOMPARE(prices(), QStringList { "洗车|轿车|XC|15" });
        QVERIFY(!frm_->priceEdit->isReadOnly());
    }

    void failedSaveKeepsTheItemUnsaved()
    {
        seedCatalogue();
        // The database refuses the insert of the 商务车 price row under the name boom, so the third
        // of the new item's price rows fails.
        refuseWrites(QStringLiteral("boom"), QStringLiteral("before insert"), QStringLiteral("cxfwxmjg"),
            QStringLiteral("new.cx='商务车'"));
        showScreen();
        click("ToolButton1");
        type(frm_->itemNameEdit, QStringLiteral("精洗"));
        type(frm_->referencePriceEdit, QStringLiteral("25"));
        click("btn_1");
        QCOMPARE(fx_->prompt().shown().size(), 1);
        // One error prompt is shown, and its text carries the database's refusal.
        QCOMPARE(fx_->prompt().shown().first().kind, Prompt::Kind::Error);
        QVERIFY(fx_->prompt().shown().first().text.contains(QStringLiteral("refused")));
        QCOMPARE(frm_->itemState(), State::Insert);
        // Neither the item nor its first two price rows remain, and the screen stays in Insert.
        QCOMPARE(rowCount(QStringLiteral("fwxm")), 2);
        QCOMPARE(rowCount(QStringLiteral("cxfwxmjg")), 6);
        // The refusal is lifted again.
        allowWrites(QStringLiteral("boom"), QStringLiteral("cxfwxmjg"));
    }

    void showingAgainDropsPendingChanges()
    {
        seedCatalogue();
        showScreen();
        click("ToolButton1");
        type(frm_->itemNameEdit, QStringLiteral("精洗"));
        frm_->pricesGrid->setCurrentRow(2);
        click("BitBtn1");
        // btn_5 hides the dialog while an item add and a price edit are both pending.
        click("btn_5");
        QVERIFY(!frm_->isVisible());
        // A row added while the dialog is hidden must appear when it is shown again; 3000000 lists
        // as 300.00.
        sql(QStringLiteral("insert into fwxm(fwxmmc,pyjm,jg) values('镀膜','DM',3000000)"));
        showScreen();
        QCOMPARE(frm_->itemState(), State::Browse);
        QCOMPARE(frm_->priceState(), State::Browse);
        // Showing again drops both pending edits, reloads the items and makes the first item and
        // its first price row current.
        QCOMPARE(listed(frm_->itemsGrid, "fwxmmc", "jg"), (QStringList { "洗车|20.00", "打蜡|50.00", "镀膜|300.00" }));
        QCOMPARE(frm_->itemNameEdit->text(), QStringLiteral("洗车"));
        QCOMPARE(frm_->pricesGrid->currentRow(), 0);
        QCOMPARE(items().size(), 3);
    }
};

CARWASH_TEST(TestServiceItems)
#include "test_serviceitems.moc"
