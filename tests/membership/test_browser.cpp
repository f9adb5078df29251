/*
 * Tests the member browser screen inside a fresh ScreenFixture per test, which init creates with
 * 管理员 as the operator and cleanup destroys. Members are seeded with seedCard, and searches set the
 * mode combo and the edit, then fire the debouncer directly. Results are read from the FooterGrid,
 * and commands are pressed by object name as tool buttons or menu actions. Outcomes are checked
 * three ways: prompts recorded by ScriptedPrompt, dialog names that the modal hook collects in
 * opened_, and row counts in the tables. RecordingPicker plays the checkout's CardPicker to see
 * which cards a double click hands over.
 */
#include "data/dmcode.h"
#include "membership/memberbrowser.h"
#include "queries/consumptionquery.h"
#include "queries/rechargequery.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/debouncer.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Stands in for the checkout: records what the browser hands over.
class RecordingPicker : public CardPicker {
public:
    // refused counts the cardRefused calls, and picked keeps every card map received. Tests check
    // both the number of calls and what was handed over.
    int refused = 0;
    QList<QVariantMap> picked;
    void cardRefused() override { ++refused; }
    void cardPicked(const QVariantMap &card) override { picked << card; }
};

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;
    QStringList opened_; // screens the browser opened

    MemberBrowser &browser() { return *screens().memberBrowser; }
    FooterGrid &grid() { return *browser().membersGrid; }

    // This returns the new row's id, so a test can select one of two members that share a card
    // number. jf is seeded nonzero, so a check for jf=0 shows whether points were cleared.
    static int member(const QVariant &card, const QVariant &name, const QVariant &mobile, const QVariant &model,
        const QVariant &type, const QString &state = "正常", int visits = 1)
    {
        return int(seedCard({ .hykh = card,
            .klx = type,
            .xm = name,
            .sj = mobile,
            .cx = model,
            .cphm = "晋A1",
            .zt = state,
            .xfmm = QStringLiteral(""),
            .sycs = visits,
            .ye = 0,
            .jf = 50000,
            .bkrq = "2024-03-01 09:30:00" }));
    }
    // Each pass adds one consumption row and one recharge row for the card, so count N gives N of
    // each.
    static void records(const QString &card, int count)
    {
        for (int i = 0; i < count; ++i) {
            dm().exec("insert into hyxfjl(rq,hykh,xm,kycs) values('2024-03-02 10:00:00',:k,'x',1)", { { "k", card } });
            dm().exec("insert into hyczjl(rq,hykh,xm,czje,kycs) values('2024-03-01 09:30:00',:k,'x',1000000,10)",
                { { "k", card } });
        }
    }
    // The usual members: numbers that share digits, and NULLs in the searched columns.
    static void someMembers()
    {
        // The visits add up to 10+5+2+1=18, and the two gold cards, 12 and 3001, give 11; the
        // footer test expects these sums. The NULLs are 112's type, 1203's mobile, and 3001's name
        // and model.
        member("12", "张三", "13800000001", "大众", "金卡", "正常", 10);
        member("112", "李四", "13900000012", "丰田", QVariant(), "正常", 5);
        member("1203", "王五", QVariant(), "本田", "银卡", "挂失", 2);
        member("3001", QVariant(), "13700000000", QVariant(), "金卡", "正常", 1);
    }

    // QSqlQueryModel may hold only part of the result until fetchMore is called, so every row is
    // fetched before counting. The list is then sorted as strings ("112" < "12" < "1203" < "3001")
    // so comparisons do not depend on the grid's order.
    QStringList listed()
    {
        while (grid().model()->canFetchMore())
            grid().model()->fetchMore();
        QStringList out;
        for (int r = 0; r < grid().rowCount(); ++r)
            out << grid().value(r, "hykh").toString();
        out.sort();
        return out;
    }
    void search(const QString &mode, const QString &text)
    {
        browser().searchModeCombo->setCurrentText(mode);
        // An empty text searches when the operator deletes what was typed.
        if (text.isEmpty())
            browser().searchEdit->setText("x");
        browser().searchEdit->setText(text);
        // Firing the debouncer runs the search at once instead of waiting out the typing delay.
        browser().searchDelay->fire(); // the pause in typing
    }
    void showBrowser()
    {
        browser().show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser()));
    }
    void selectCard(const QString &card)
    {
        // selectWhere returns false when no listed row has that card number.
        if (!grid().selectWhere("hykh", card))
            QFAIL("card not listed");
    }
    // Tool buttons are tried first, then actions, which cover the menu items N1 and N2; an unknown
    // name fails the test.
    void press(const QString &control)
    {
        if (auto *b = browser().findChild<QToolButton *>(control))
            b->click();
        else if (auto *a = browser().findChild<QAction *>(control))
            a->trigger();
        else
            QFAIL(qPrintable("no control " + control));
    }
    // The operator exists in rootk with only a username, so the browser's permission checks refuse
    // this login.
    static void logInWithout()
    {
        dm().exec("insert into rootk(username) values('小王')");
        dm().setOperatorName("小王");
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        dm().setOperatorName("管理员");
        opened_.clear();
        // Every modal dialog is recorded by objectName and returns 0 without running, so opened_
        // lists exactly the screens the browser tried to open.
        fx_->onModal([this](QDialog &d) {
            opened_ << d.objectName();
            return 0;
        });
    }
    void cleanup() { fx_.reset(); }

    // Worked cases: "12" as a card substring matches 112, 12 and 1203 but not 3001. "1_0" matches
    // only 1203, since "_" stands for one character ("120"). "8000" matches only 13800000001. "金"
    // matches the two 金卡 rows, while 112's NULL type never matches. An empty name or mobile leaves
    // out the member whose column is NULL. A lone quote finds nothing instead of failing.
    void search_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cards");
        const QStringList all = { "112", "12", "1203", "3001" };
        QTest::newRow("card substring") << "卡号"
                                        << "12" << QStringList { "112", "12", "1203" };
        QTest::newRow("all ignores the text") << "全部"
                                              << "xyz" << all;
        QTest::newRow("name, trimmed") << "姓名"
                                       << " 李四 " << QStringList { "112" };
        QTest::newRow("empty name skips NULL") << "姓名"
                                               << "" << QStringList { "112", "12", "1203" };
        QTest::newRow("empty mobile skips NULL") << "手机"
                                                 << "" << QStringList { "112", "12", "3001" };
        QTest::newRow("card type") << "卡类型"
                                   << "金" << QStringList { "12", "3001" };
        QTest::newRow("car model") << "车型"
                                   << "田" << QStringList { "112", "1203" };
        QTest::newRow("mobile") << "手机"
                                << "8000" << QStringList { "12" };
        QTest::newRow("percent is a pattern") << "卡号"
                                              << "%" << all;
        QTest::newRow("underscore is one character") << "卡号"
                                                     << "1_0" << QStringList { "1203" };
        QTest::newRow("nothing found") << "姓名"
                                       << "赵" << QStringList {};
        QTest::newRow("quote is plain text") << "姓名"
                                             << "'" << QStringList {};
    }
    void search()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, cards);
        someMembers();
        showBrowser();
        search(mode, text);
        QCOMPARE(listed(), cards);
        // The footer cell under the name column shows how many members are listed.
        QCOMPARE(grid().footerText("xm"), QString::number(cards.size()));
    }

    // Switching the mode alone does not search again; the old list stays, and the typed text is
    // selected for overtyping. In mobile mode, "0012" matches only 13900000012, which belongs to
    // card 112. Choosing 全部 lists every member at once.
    void changingTheModeAloneKeepsTheList()
    {
        someMembers();
        showBrowser();
        search("姓名", "张");
        QCOMPARE(listed(), QStringList { "12" });
        browser().searchModeCombo->setCurrentText("手机");
        QCOMPARE(listed(), QStringList { "12" });
        QCOMPARE(browser().searchEdit->selectedText(), QString("张"));
        // The next change of the text searches the new column.
        browser().searchEdit->setText("0012");
        browser().searchDelay->fire();
        QCOMPARE(listed(), QStringList { "112" });
        browser().searchModeCombo->setCurrentText("全部");
        QCOMPARE(listed(), QStringList({ "112", "12", "1203", "3001" }));
    }

    // Reopening resets the mode to 全部, empties the edit and queries again, so member 9, added
    // while the browser was closed, appears.
    void everyShowingStartsFromAllMembers()
    {
        someMembers();
        showBrowser();
        search("卡号", "1203");
        QCOMPARE(listed(), QStringList { "1203" });
        browser().close();
        member("9", "新会员", "1", "x", "x");
        showBrowser();
        QCOMPARE(browser().searchModeCombo->currentText(), QString("全部"));
        QCOMPARE(browser().searchEdit->text(), QString());
        QCOMPARE(listed(), QStringList({ "112", "12", "1203", "3001", "9" }));
    }

    // The count (4) and the visit total (18) follow the list; after filtering to 金卡 they become 2
    // and 10+1=11.
    void footerShowsMembersAndRemainingVisits()
    {
        someMembers();
        showBrowser();
        QCOMPARE(grid().footerText("hykh"), QString("会员数："));
        QCOMPARE(grid().footerText("xm"), QString("4"));
        QCOMPARE(grid().footerText("zt"), QString("余次："));
        QCOMPARE(grid().footerText("sycs"), QString("18"));
        search("卡类型", "金卡");
        QCOMPARE(grid().footerText("xm"), QString("2"));
        QCOMPARE(grid().footerText("sycs"), QString("11"));
    }

    // btn_4 and btn_15 exist but stay hidden. btn_15 still carries the pm_jfql menu, whose two
    // actions, N1 and N2, clear all points or the current member's points.
    void toolbarLayout()
    {
        showBrowser();
        for (const char *name : { "ToolButton1", "btn_2", "btn_1", "btn_3", "btn_9", "btn_10", "btn_5" })
            QVERIFY2(browser().findChild<QToolButton *>(name)->isVisible(), name);
        for (const char *name : { "btn_4", "btn_15" }) {
            auto *b = browser().findChild<QToolButton *>(name);
            QVERIFY2(b, name);
            QVERIFY2(!b->isVisible(), name);
        }
        QCOMPARE(browser().findChild<QToolButton *>("btn_4")->text(), QString("兑换礼品"));
        auto *menu = browser().findChild<QMenu *>("pm_jfql");
        QVERIFY(menu);
        QCOMPARE(browser().findChild<QToolButton *>("btn_15")->menu(), menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->objectName(), QString("N1"));
        QCOMPARE(menu->actions()[0]->text(), QString("清除所有会员积分"));
        QCOMPARE(menu->actions()[1]->objectName(), QString("N2"));
        QCOMPARE(menu->actions()[1]->text(), QString("清除当前会员积分"));
        // Only the listed columns show: the card's type, balance, points and expiry among them.
        QStringList titles;
        const QTableView *v = grid().view();
        for (int c = 0; c < grid().model()->columnCount(); ++c)
            if (!v->isColumnHidden(c))
                titles << grid().model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles,
            (QStringList { "会员卡号", "姓名", "手机", "车型", "办卡日期", "状态", "使用次数", "车牌号码", "卡类型",
                "余额", "积分", "有效期至" }));
        QVERIFY(!grid().isColumnShown("xfmm"));
    }

    // With no members listed, the commands that act on one member do nothing and show nothing.
    // Issuing a card and recharging still open their screens, blhykFrm and hyczFrm.
    void commandsOnAnEmptyList_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opens");
        QTest::newRow("修改信息") << "btn_2"
                                  << "";
        QTest::newRow("删除会员") << "btn_1"
                                  << "";
        QTest::newRow("清除当前会员积分") << "N2"
                                          << "";
        QTest::newRow("消费查询") << "btn_9"
                                  << "";
        QTest::newRow("充值查询") << "btn_10"
                                  << "";
        QTest::newRow("办卡") << "ToolButton1"
                              << "blhykFrm";
        QTest::newRow("充值") << "btn_3"
                              << "hyczFrm";
    }
    void commandsOnAnEmptyList()
    {
        QFETCH(QString, control);
        QFETCH(QString, opens);
        ScriptedPrompt prompt;
        showBrowser();
        press(control);
        QCOMPARE(opened_, opens.isEmpty() ? QStringList() : QStringList { opens });
        QCOMPARE(prompt.texts(), QStringList());
    }

    void refusedPermissionOpensNothing_data()
    {
        QTest::addColumn<QString>("control");
        for (const char *c : { "ToolButton1", "btn_2", "btn_1", "btn_3", "btn_4", "N1", "N2", "btn_9", "btn_10" })
            QTest::newRow(c) << QString(c);
    }
    // For every command the refused operator sees a single warning, no screen opens, and no
    // member, points value or consumption record changes.
    void refusedPermissionOpensNothing()
    {
        QFETCH(QString, control);
        someMembers();
        records("12", 1);
        logInWithout();
        ScriptedPrompt prompt;
        showBrowser();
        // A hidden button cannot be clicked; its handler is still there.
        if (control == "btn_4")
            browser().redeemGift();
        else
            press(control);
        QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown>({ { Prompt::Kind::Warn, "对不起您没有此操作权限！" } }));
        QCOMPARE(opened_, QStringList());
        QCOMPARE(rowCount("hyda"), 4);
        QCOMPARE(rowCount("hyda", "jf=0"), 0);
        QCOMPARE(rowCount("hyxfjl"), 1);
    }

    void deleteRemovesTheRecordsOfTheNumberAndTheCurrentRowOnly_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // Two members share 8008, and the second one is selected. Deleting removes only that hyda row,
    // but every 8008 record in both record tables; 8009 is untouched. Cancel changes nothing, and
    // in both cases a row stays current.
    void deleteRemovesTheRecordsOfTheNumberAndTheCurrentRowOnly()
    {
        QFETCH(bool, confirm);
        const int first = member("8008", "甲", "1", "x", "x");
        const int second = member("8008", "乙", "2", "x", "x");
        member("8009", "丙", "3", "x", "x");
        records("8008", 2);
        records("8009", 1);
        ScriptedPrompt prompt;
        prompt.answer(confirm);
        showBrowser();
        QVERIFY(grid().selectWhere("id", second));
        press("btn_1");
        QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown>({ { Prompt::Kind::Ask, "确定要删除会员乙吗？" } }));
        QCOMPARE(rowCount("hyda", QString("id=%1").arg(first)), 1);
        QCOMPARE(rowCount("hyda", QString("id=%1").arg(second)), confirm ? 0 : 1);
        QCOMPARE(rowCount("hyxfjl", "hykh='8008'"), confirm ? 0 : 2);
        QCOMPARE(rowCount("hyczjl", "hykh='8008'"), confirm ? 0 : 2);
        QCOMPARE(rowCount("hyxfjl", "hykh='8009'"), 1);
        QCOMPARE(rowCount("hyczjl", "hykh='8009'"), 1);
        QCOMPARE(grid().footerText("xm"), confirm ? QString("2") : QString("3"));
        QVERIFY(grid().hasCurrent());
    }

    // N2 zeros only the selected member, card 2, and names them in both prompts. The prompt
    // recorder is then cleared and armed again so that N1's two texts are checked on their own,
    // after which both members are at jf=0.
    void clearingTheCurrentMembersPoints()
    {
        member("1", "甲", "1", "x", "x");
        member("2", "乙", "2", "x", "x");
        ScriptedPrompt prompt;
        prompt.answer(true);
        showBrowser();
        selectCard("2");
        press("N2");
        QCOMPARE(
            prompt.texts(), QStringList({ "确定要将当前会员【乙】的积分进行清零吗？", "当前会员【乙】已经被清零" }));
        QCOMPARE(rowCount("hyda", "jf=0"), 1);
        QCOMPARE(rowCount("hyda", "hykh='2' and jf=0"), 1);
        prompt.clear();
        prompt.answer(true);
        press("N1");
        QCOMPARE(prompt.texts(), QStringList({ "确定要清除所有会员的积分吗？", "所有会员积分已经被清零！" }));
        QCOMPARE(rowCount("hyda", "jf=0"), 2);
    }

    void recordQueriesOpenForTheCurrentCard_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("screen");
        QTest::newRow("消费查询") << "btn_9"
                                  << "hyxfcxFrm";
        QTest::newRow("充值查询") << "btn_10"
                                  << "hyczcxFrm";
    }
    void recordQueriesOpenForTheCurrentCard()
    {
        QFETCH(QString, control);
        QFETCH(QString, screen);
        someMembers();
        records("1203", 2);
        records("12", 1);
        QString card;
        int rows = -1;
        // This hook replaces the fixture's: it shows the query so the test can read the card field
        // and the number of records it found (2 for 1203), then closes it.
        setShowModalHook([&](QDialog &d) {
            opened_ << d.objectName();
            d.show();
            auto *q = static_cast<RecordQuery *>(&d);
            card = q->cardNumberEdit->text();
            rows = q->recordsGrid->rowCount();
            d.close();
            return 0;
        });
        showBrowser();
        selectCard("1203");
        press(control);
        QCOMPARE(opened_, QStringList { screen });
        QCOMPARE(card, QString("1203"));
        QCOMPARE(rows, 2);
        // The query forgets the card when it closes; the next caller fills it again.
        RecordQuery *q
            = screen == "hyxfcxFrm" ? static_cast<RecordQuery *>(screens().consumptionQuery) : screens().rechargeQuery;
        QCOMPARE(q->cardNumberEdit->text(), QString());
    }

    void doubleClickActsOnlyForTheCheckout_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("from the main window") << ""
                                              << "12" << QStringList() << 0 << "" << true;
        QTest::newRow("other caller") << "yylrFrm"
                                      << "12" << QStringList() << 0 << "" << true;
        QTest::newRow("checkout, usable card") << "jzFrm"
                                               << "12" << QStringList() << 0 << "12" << false;
        QTest::newRow("checkout, lost card") << "jzFrm"
                                             << "1203" << QStringList { "卡号1203状态为挂失" } << 1 << "" << true;
    }
    // A double click hands a card over only when callerName is jzFrm. A usable card goes to
    // cardPicked and the browser closes. The lost card 1203 triggers a notice and cardRefused, and
    // the browser stays open. Any other caller just leaves the browser open.
    void doubleClickActsOnlyForTheCheckout()
    {
        QFETCH(QString, caller);
        QFETCH(QString, card);
        QFETCH(QStringList, notices);
        QFETCH(int, refused);
        QFETCH(QString, picked);
        QFETCH(bool, staysOpen);
        someMembers();
        RecordingPicker picker;
        browser().setCardPicker(&picker);
        ScriptedPrompt prompt;
        showBrowser();
        browser().callerName = caller;
        selectCard(card);
        QTableView *view = grid().view();
        const QRect cell = view->visualRect(view->currentIndex());
        // The single click comes before the double click, as an operator's would.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(prompt.texts(), notices);
        QCOMPARE(picker.refused, refused);
        QCOMPARE(picker.picked.size(), picked.isEmpty() ? 0 : 1);
        if (!picked.isEmpty()) {
            QCOMPARE(picker.picked[0].value("hykh").toString(), picked);
            QCOMPARE(picker.picked[0].value("xm").toString(), QString("张三"));
            QCOMPARE(picker.picked[0].value("klx").toString(), QString("金卡"));
        }
        QCOMPARE(browser().isVisible(), staysOpen);
        // The picker is a local, so it is detached before it goes out of scope.
        browser().setCardPicker(nullptr);
    }

    void callerIsClearedHoweverTheBrowserCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("关闭") << "button";
        QTest::newRow("close box") << "close";
        QTest::newRow("Esc") << "escape";
    }
    // The 关闭 button, the window's close and Esc all hide the browser and empty callerName, so a
    // later opening does not act for the previous caller.
    void callerIsClearedHoweverTheBrowserCloses()
    {
        QFETCH(QString, how);
        showBrowser();
        browser().callerName = "jzFrm";
        if (how == "button")
            press("btn_5");
        else if (how == "close")
            browser().close();
        else
            QTest::keyClick(&browser(), Qt::Key_Escape);
        QVERIFY(!browser().isVisible());
        QCOMPARE(browser().callerName, QString());
    }
};

CARWASH_TEST(BrowserTest)
#include "test_browser.moc"
