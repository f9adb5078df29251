/*
 * Tests EditMemberDialog as MemberBrowser opens it for the current grid row. edit() selects a row
 * by id and installs a show-modal hook that shows the dialog, runs the test's action on it,
 * rejects it if it is still open and returns its result, so every test runs without a real modal
 * loop. init seeds two cards sharing the number 5005, the second with a car model that cxda does
 * not list, to show that saving writes by row id. Tests then check what the editor shows, which
 * fields it refuses and in what order, that saved values are written untrimmed, and that cancel,
 * the close box and Esc all discard.
 */
#include "data/dmcode.h"
#include "membership/editmemberdialog.h"
#include "membership/memberbrowser.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/footergrid.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

class EditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;
    // Row ids of the two seeded cards, set in init and used to pick and check each row.
    int first_ = 0;
    int second_ = 0;

    MemberBrowser &browser() { return *screens().memberBrowser; }

    static int member(const QString &card, const QString &name, const QString &mobile, const QString &model, int visits)
    {
        // Every card gets the same plate, state and date, so only the given fields tell them
        // apart; the returned row id is narrowed to int.
        return int(seedCard({ .hykh = card,
            .klx = QStringLiteral(""),
            .xm = name,
            .sj = mobile,
            .cx = model,
            .cphm = "晋A1",
            .zt = "正常",
            .xfmm = QStringLiteral(""),
            .sycs = visits,
            .ye = 0,
            .jf = 0,
            .bkrq = "2024-03-01 09:30:00" }));
    }
    static QStringList stored(int id)
    {
        // Reads back name, mobile, model and state of one row by id, in that order, which is how
        // tests compare whole rows.
        const QVariantMap row = rowOf("select xm,sj,cx,zt from hyda where id=:id", { { "id", id } });
        return { row.value("xm").toString(), row.value("sj").toString(), row.value("cx").toString(),
            row.value("zt").toString() };
    }

    // Opens the editor on the browser's row with that id and lets `act` work on it while it is shown.
    void edit(int id, const std::function<void(EditMemberDialog &)> &act)
    {
        FooterGrid &grid = *browser().membersGrid;
        // A failed QVERIFY or QCOMPARE here or in act returns only from this helper or lambda; the
        // failure is still recorded for the test.
        QVERIFY(grid.selectWhere("id", id));
        bool opened = false;
        setShowModalHook([&](QDialog &d) {
            opened = true;
            auto &editor = static_cast<EditMemberDialog &>(d);
            d.show();
            act(editor);
            // Rejecting a dialog left open lets editCurrent return even when act failed early or
            // never closed it.
            if (d.isVisible())
                d.reject();
            return d.result();
        });
        browser().editCurrent();
        // The hook is cleared so a later modal dialog does not rerun this act.
        setShowModalHook({});
        // Fails if editCurrent never reached the modal hook, e.g. when no editor was opened.
        QVERIFY(opened);
    }
    static void type(
        EditMemberDialog &e, const QString &name, const QString &mobile, const QString &model, const QString &state)
    {
        e.nameEdit->setText(name);
        e.mobileEdit->setText(mobile);
        // Setting the combos' edit text lets tests use values that are not in their item lists.
        e.carModelCombo->setEditText(model);
        e.stateCombo->setEditText(state);
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        dm().exec("insert into cxda(cx) values('大众')");
        dm().exec("insert into cxda(cx) values('丰田')");
        // Two cards share a number: the editor writes by row, not by number.
        first_ = member("5005", "张三", "13800000001", "大众", 7);
        second_ = member("5005", "李四", "13900000002", "老爷车", 3);
        // The operator name is set before the browser is shown, so changes are logged under it.
        dm().setOperatorName("管理员");
        browser().show();
    }
    void cleanup() { fx_.reset(); }

    void showsTheCurrentRow()
    {
        edit(second_, [](EditMemberDialog &e) {
            QCOMPARE(e.cardNumberEdit->text(), QString("5005"));
            // The card number and the visit count are shown but cannot be edited.
            QVERIFY(!e.cardNumberEdit->isEnabled());
            QCOMPARE(e.nameEdit->text(), QString("李四"));
            QCOMPARE(e.mobileEdit->text(), QString("13900000002"));
            // The row's model shows although it is not in the list of car models.
            QCOMPARE(e.carModelCombo->currentText(), QString("老爷车"));
            QCOMPARE(e.carModelCombo->count(), 2);
            QCOMPARE(e.carModelCombo->itemText(0), QString("大众"));
            QCOMPARE(e.carModelCombo->itemText(1), QString("丰田"));
            QCOMPARE(e.visitsEdit->text(), QString("3"));
            QVERIFY(!e.visitsEdit->isEnabled());
            QCOMPARE(e.stateCombo->currentText(), QString("正常"));
            QCOMPARE(e.stateCombo->itemText(1), QString("挂失"));
        });
    }

    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Rows hold name, mobile and state, the expected warning and the objectName that should
        // get focus; each refused save must leave the stored row as seeded.
        QTest::newRow("no name") << ""
                                 << "139"
                                 << "正常"
                                 << "请填写姓名项！"
                                 << "edt_xm";
        QTest::newRow("blank name") << " \t "
                                    << "139"
                                    << "正常"
                                    << "请填写姓名项！"
                                    << "edt_xm";
        // With all three empty, only the name is reported, so the checks stop at the first
        // failure.
        QTest::newRow("name first") << ""
                                    << ""
                                    << ""
                                    << "请填写姓名项！"
                                    << "edt_xm";
        QTest::newRow("no mobile") << "王"
                                   << "  "
                                   << "正常"
                                   << "请填写手机项！"
                                   << "edt_sj";
        QTest::newRow("mobile before state") << "王"
                                             << ""
                                             << ""
                                             << "请填写手机项！"
                                             << "edt_sj";
        // A state of a single space counts as empty, as do blank names and mobiles.
        QTest::newRow("no state") << "王"
                                  << "139"
                                  << " "
                                  << "请填写状态项！"
                                  << "cob_zt";
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Created before edit() so it records whatever the editor shows while open.
        ScriptedPrompt prompt;
        edit(first_, [&](EditMemberDialog &e) {
            type(e, name, mobile, "丰田", state);
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
            QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown>({ { Prompt::Kind::Warn, message } }));
            QVERIFY(e.isVisible());
            QVERIFY(e.focusWidget());
            QCOMPARE(e.focusWidget()->objectName(), focus);
        });
        QCOMPARE(stored(first_), QStringList({ "张三", "13800000001", "大众", "正常" }));
    }

    void saveWritesTheRowAsTyped()
    {
        ScriptedPrompt prompt;
        edit(second_, [](EditMemberDialog &e) {
            type(e, "  王五 ", " 13700000003", "新款车", "挂失");
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
            QVERIFY(!e.isVisible());
        });
        QCOMPARE(prompt.texts(), QStringList());
        // Surrounding spaces are stored as typed, and the model typed into the combo is saved
        // although cxda does not list it.
        QCOMPARE(stored(second_), QStringList({ "  王五 ", " 13700000003", "新款车", "挂失" }));
        // The other card with the same number is untouched, since the save writes by row id.
        QCOMPARE(stored(first_), QStringList({ "张三", "13800000001", "大众", "正常" }));
        // The list shows the saved row at once.
        QCOMPARE(browser().membersGrid->value("id").toInt(), second_);
        QCOMPARE(browser().membersGrid->value("xm").toString(), QString("  王五 "));
        QCOMPARE(browser().membersGrid->value("zt").toString(), QString("挂失"));
        // The model typed in is not added to the car models.
        QCOMPARE(rowCount("cxda"), 2);
    }

    void datesMustBeDates_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // 2025 is not a leap year, so 2025-02-29 is refused like the slashed form.
        QTest::newRow("no such day") << "2025-02-29"
                                     << ""
                                     << "有效期至请按“年-月-日”填写，如2025-06-30！"
                                     << "edt_yxq";
        QTest::newRow("slashes") << "2025/06/30"
                                 << ""
                                 << "有效期至请按“年-月-日”填写，如2025-06-30！"
                                 << "edt_yxq";
        // An empty expiry passes, so this row reaches the birthday check and "0501" is refused
        // there.
        QTest::newRow("birthday") << ""
                                  << "0501"
                                  << "生日请按“年-月-日”填写，如1990-05-01！"
                                  << "edt_sr";
    }
    void datesMustBeDates()
    {
        QFETCH(QString, expiry);
        QFETCH(QString, birthday);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ScriptedPrompt prompt;
        // The newest czrz id before the edit; the same id afterwards means a refused save logged
        // nothing.
        const QString before = rowOf("select * from czrz order by id desc limit 1").value("id").toString();
        edit(first_, [&](EditMemberDialog &e) {
            e.expiryEdit->setText(expiry);
            e.birthdayEdit->setText(birthday);
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
            QCOMPARE(prompt.shown(), QList<ScriptedPrompt::Shown>({ { Prompt::Kind::Warn, message } }));
            QVERIFY(e.isVisible());
            QCOMPARE(e.focusWidget()->objectName(), focus);
        });
        QCOMPARE(rowOf("select * from czrz order by id desc limit 1").value("id").toString(), before);
    }

    // The type comes from the list of card types, empty for none; expiry and birthday as typed dates.
    void typeExpiryAndBirthdaySaved()
    {
        dm().exec("insert into hyklx(hyklx,zk) values('金卡',8000)");
        ScriptedPrompt prompt;
        edit(second_, [](EditMemberDialog &e) {
            // The card was seeded with an empty klx, which shows as the empty first item, with 金卡
            // after it at index 1.
            QCOMPARE(e.cardTypeCombo->currentText(), QString());
            QCOMPARE(e.cardTypeCombo->findText("金卡"), 1);
            e.cardTypeCombo->setCurrentIndex(1);
            e.expiryEdit->setText("2026-12-31");
            // 1988 is a leap year, so the 29th of February is accepted.
            e.birthdayEdit->setText("1988-02-29");
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
            QVERIFY(!e.isVisible());
        });
        const QVariantMap row = rowOf("select klx,yxq,sr from hyda where id=:id", { { "id", second_ } });
        QCOMPARE(row.value("klx").toString(), QString("金卡"));
        QCOMPARE(row.value("yxq").toString(), QString("2026-12-31"));
        QCOMPARE(row.value("sr").toString(), QString("1988-02-29"));
        // The latest 修改会员信息 log entry names the new card type in xgh.
        QVERIFY(rowOf("select xgh from czrz where dz='修改会员信息' order by id desc limit 1")
                    .value("xgh")
                    .toString()
                    .contains("卡类型:金卡"));
        // Reopening shows the saved type and dates, so they were read back from the row.
        edit(second_, [](EditMemberDialog &e) {
            QCOMPARE(e.cardTypeCombo->currentText(), QString("金卡"));
            QCOMPARE(e.expiryEdit->text(), QString("2026-12-31"));
            QCOMPARE(e.birthdayEdit->text(), QString("1988-02-29"));
        });
    }

    void anyOtherCloseDiscards_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Esc") << "escape";
    }
    void anyOtherCloseDiscards()
    {
        QFETCH(QString, how);
        edit(first_, [&](EditMemberDialog &e) {
            type(e, "赵六", "100", "丰田", "挂失");
            // Each branch closes the editor without save, and all three must leave the row
            // unchanged.
            if (how == "cancel")
                QTest::mouseClick(e.cancelButton, Qt::LeftButton);
            else if (how == "close")
                e.close();
            else
                QTest::keyClick(&e, Qt::Key_Escape);
            QVERIFY(!e.isVisible());
        });
        QCOMPARE(stored(first_), QStringList({ "张三", "13800000001", "大众", "正常" }));
        // Opened again, the editor shows the stored row, not what was typed before.
        edit(first_, [](EditMemberDialog &e) {
            QCOMPARE(e.nameEdit->text(), QString("张三"));
            QCOMPARE(e.stateCombo->currentText(), QString("正常"));
        });
    }
};

CARWASH_TEST(EditorTest)
#include "test_editor.moc"
