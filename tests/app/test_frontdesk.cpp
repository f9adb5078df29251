/*
 * Tests the desk's card swipe through the real main window. Each test gets a ScreenFixture with a
 * fixed clock, waits for the login dialog over the window, and puts a previous customer's text in
 * receiptMemo so a test can tell whether the memo was rewritten. A modal hook records each
 * dialog's object name in opened_. For the card-password dialog, the hook either types entered_
 * and presses Return, or rejects the dialog when entered_ holds no value. Tests set usepsw, seed
 * cards with addCard, queue answers on a ScriptedPrompt and swipe, then check the prompts shown,
 * the card field, the memo, each card's sycs and the rows of hyxfjl.
 */
#include "app/cardpassworddialog.h"
#include "app/mainwindow.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "support/pgproxy.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "ui/screens.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

// Lets std::optional<QString> travel in a data column, so a row can say whether the password
// dialog is filled in or closed.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A prompt that lets another desk act at the moment ours asks for confirmation.
class RacingPrompt : public ScriptedPrompt {
public:
    // Runs at most once: std::exchange takes it out before calling it, so a later question cannot
    // run it again.
    std::function<void()> onAsk;
    bool show(Prompt::Kind kind, const QString &text) override
    {
        // The other desk acts while our confirmation is up, before ScriptedPrompt records and
        // answers it.
        if (kind == Prompt::Kind::Ask && onAsk)
            std::exchange(onAsk, nullptr)();
        return ScriptedPrompt::show(kind, text);
    }
};

// Turns a row's message such as "error:text" into a prompt entry. The part before the first colon
// picks the kind (error, ask, anything else Warn) and the rest is the text, so any later colon
// stays in the text. With no colon, indexOf gives -1, left(-1) returns the whole line, and the
// line becomes a Warn whose text is the whole line.
ScriptedPrompt::Shown shownFrom(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    const QString kind = line.left(colon);
    const Prompt::Kind k = kind == QLatin1String("error") ? Prompt::Kind::Error
        : kind == QLatin1String("ask")                    ? Prompt::Kind::Ask
                                                          : Prompt::Kind::Warn;
    return { k, line.mid(colon + 1) };
}

} // namespace

class FrontDeskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fx_;
    // Created only by the connection-cut test.
    std::unique_ptr<PgProxy> proxy_;
    // Object names of the modal dialogs the hook saw, in the order they were opened.
    QStringList opened_;
    // What the member types into the card-password prompt; nullopt closes it with the close box.
    std::optional<QString> entered_;
    // Set when the password dialog was still visible after Return; the swipe test requires it to
    // be false.
    bool promptLeftOpen_ = false;

    MainWindow *main() const { return screens().mainWindow; }

    // Every card gets the same phone, car type and plate, and an empty klx; the password is stored
    // as cachedHash of the given text.
    void addCard(const QString &no, const QString &name, const QString &status, int visits, const QString &password)
    {
        seedCard({ .hykh = no,
            .klx = QStringLiteral(""),
            .xm = name,
            .sj = QStringLiteral("13800001111"),
            .cx = QStringLiteral("轿车"),
            .cphm = QStringLiteral("晋A12345"),
            .zt = status,
            .xfmm = cachedHash(password),
            .sycs = visits });
    }
    // Writes every xtcs row; usePswChangeTakesEffectAtNextSwipe checks that the desk picks up each
    // change at the next swipe.
    void setUsePsw(bool on) { dm().exec(QStringLiteral("update xtcs set usepsw=:v"), { { "v", on ? 1 : 0 } }); }
    int visitsOf(const QString &no)
    {
        return dm().scalar(QStringLiteral("select sycs from hyda where hykh=:hykh"), { { "hykh", no } }).toInt();
    }
    // setText puts the whole string in at once, so leading and trailing blanks reach the handler
    // exactly as given; Return sets off the swipe.
    void swipe(const QString &typed)
    {
        main()->cardNumberEdit->setText(typed);
        QTest::keyClick(main()->cardNumberEdit, Qt::Key_Return);
    }
    QStringList memoLines() const { return main()->receiptMemo->toPlainText().split(u'\n'); }

private slots:
    void init()
    {
        fx_ = std::make_unique<ScreenFixture>();
        fx_->setClock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        opened_.clear();
        entered_.reset();
        promptLeftOpen_ = false;
        // Every dialog other than the password dialog is closed at once with 0. When entered_
        // holds no value, the password dialog is rejected as its close box would. Otherwise the
        // entry is typed and submitted with Return, and the dialog's own result is returned.
        fx_->onModal([this](QDialog &d) {
            opened_ << d.objectName();
            if (d.objectName() != QLatin1String("inputFrm"))
                return 0;
            if (!entered_)
                return int(QDialog::Rejected);
            d.show();
            auto *edit = d.findChild<QLineEdit *>(QStringLiteral("edt_mm"));
            QTest::keyClicks(edit, *entered_);
            QTest::keyClick(edit, Qt::Key_Return);
            // Read before hiding: a dialog still visible after Return neither accepted nor
            // rejected the entry.
            promptLeftOpen_ = d.isVisible();
            d.hide();
            return d.result();
        });
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        QTRY_COMPARE(opened_, QStringList { QStringLiteral("xtdlFrm") }); // the login, over the window
        opened_.clear();
        // A marker the swipe must overwrite; rows that expect it unchanged prove the memo was left
        // alone.
        main()->receiptMemo->setPlainText(QStringLiteral("上一位顾客"));
    }

    void cleanup()
    {
        fx_.reset();
        proxy_.reset();
    }

    // The desk's connection is cut right before its COMMIT reaches the server, or right after (it
    // lands): the operator is told which, with the receipt when it landed, and a swipe tried again
    // takes the visit once.
    void aSwipeWhoseConnectionIsCut_data()
    {
        QTest::addColumn<bool>("after");
        QTest::newRow("before commit") << false;
        QTest::newRow("after commit") << true;
    }
    void aSwipeWhoseConnectionIsCut()
    {
        if (!testOnServer())
            QSKIP("only a server's connection can be cut; a file has none");
        QFETCH(bool, after);
        setUsePsw(false);
        addCard(QStringLiteral("A1001"), QStringLiteral("张三"), QStringLiteral("正常"), 5, QString());
        proxy_ = std::make_unique<PgProxy>();
        // server.conf is pointed at the proxy's connection string and dm() reopens the database,
        // so the desk's connection runs through the proxy and can be cut there.
        QFile conf(QDir(fx_->db().dir()).filePath(QStringLiteral("Database/server.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(proxy_->conninfo().toUtf8() + '\n');
        conf.close();
        QVERIFY(dm().open(fx_->db().file()));
        const QStringList receipt { QStringLiteral("会员卡号：A1001"), QStringLiteral("会员称呼：张**"),
            QStringLiteral("登记时间：2024-03-05 14:07:09"), QStringLiteral("可用次数：4") };

        ScriptedPrompt prompt;
        prompt.answer(true);
        // On a server the swipe commits with its one statement.
        proxy_->cutAt(QStringLiteral("with u as (update hyda"), after ? PgProxy::Cut::After : PgProxy::Cut::Before);
        // With Before the statement is dropped unsent, so nothing is written. With After the
        // server applies it and the connection is then dropped, so the visit is taken.
        swipe(QStringLiteral("A1001"));
        // hasCut confirms the proxy actually saw the statement, so the checks below test a cut
        // swipe rather than one that went around the proxy.
        QVERIFY(proxy_->hasCut());
        // A cut after the commit gives a Warn that the swipe was recorded; a cut before it gives
        // an Error asking for a new swipe.
        const QString told = after ? QStringLiteral("刷卡已记录。") : QStringLiteral("本次刷卡未记录，请重新刷卡。");
        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Ask, QStringLiteral("确定要进行刷卡吗？") },
                { after ? Prompt::Kind::Warn : Prompt::Kind::Error, told } }));
        // After the commit: 5 to 4 with one record. Before it: nothing written.
        QCOMPARE(visitsOf(QStringLiteral("A1001")), after ? 4 : 5);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), after ? 1 : 0);
        if (!after) {
            // As the operator is told: swiped again, the visit is taken once.
            prompt.clear();
            prompt.answer(true);
            swipe(QStringLiteral("A1001"));
            QCOMPARE(prompt.texts(), QStringList { QStringLiteral("确定要进行刷卡吗？") });
            QCOMPARE(visitsOf(QStringLiteral("A1001")), 4);
            QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1);
        }
        // Both rows end with the receipt in the memo: in the after row the landed swipe wrote it,
        // and in the before row the retried swipe did.
        QCOMPARE(memoLines(), receipt);
        QCOMPARE(main()->cardNumberEdit->text(), QString());
        QVERIFY(prompt.allAnswersUsed());
    }

    void swipe_data()
    {
        QTest::addColumn<bool>("usepsw");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("visits");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("entered");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("khAfter");
        QTest::addColumn<QStringList>("memo");
        QTest::addColumn<int>("visitsAfter");
        QTest::addColumn<int>("records");

        // Messages are written as kind:text strings, which shownFrom turns into prompt entries.
        const QStringList ok { QStringLiteral("ask:确定要进行刷卡吗？") };
        const QStringList unchanged { QStringLiteral("上一位顾客") };
        const std::optional<QString> none;
        // receipt is the memo after a visit is taken. preview is the memo for a card that was
        // looked up but not charged, with its status as the last line.
        auto receipt = [](const QString &masked, int left) {
            return QStringList { QStringLiteral("会员卡号：A1001"), QStringLiteral("会员称呼：") + masked,
                QStringLiteral("登记时间：2024-03-05 14:07:09"), QStringLiteral("可用次数：%1").arg(left) };
        };
        auto preview = [](const QString &masked, int left, const QString &status) {
            return QStringList { QStringLiteral("会员卡号：A1001"), QStringLiteral("会员姓名：") + masked,
                QStringLiteral("可用次数：%1").arg(left), QStringLiteral("会卡状态：") + status };
        };

        // The columns run in this order: usepsw, name, status, visits, stored password, typed card
        // field, password entry, prompt answers, messages, card field after, memo, visits after,
        // records.
        QTest::newRow("no password, visit taken")
            << false << "张三"
            << "正常" << 5 << "8866"
            << "A1001" << none << QList<bool> { true } << ok << "" << receipt("张**", 4) << 4 << 1;
        QTest::newRow("password right") << true << "李四"
                                        << "正常" << 3 << "8866"
                                        << "A1001" << std::optional<QString>("8866") << QList<bool> { true } << ok << ""
                                        << receipt("李**", 2) << 2 << 1;
        // With usepsw on, a wrong password, a password with a trailing blank and an unknown card
        // all give the same not-found error, and no confirmation is asked.
        QTest::newRow("password wrong") << true << "李四"
                                        << "正常" << 3 << "8866"
                                        << "A1001" << std::optional<QString>("8867") << QList<bool> {}
                                        << QStringList { "error:会员信息不存在！" } << "" << unchanged << 3 << 0;
        QTest::newRow("password taken as typed, blanks count")
            << true << "李四"
            << "正常" << 3 << "8866"
            << "A1001" << std::optional<QString>("8866 ") << QList<bool> {} << QStringList { "error:会员信息不存在！" }
            << "" << unchanged << 3 << 0;
        // An empty stored password matches only an empty entry; anything typed is refused.
        QTest::newRow("empty password, empty entry") << true << "王五"
                                                     << "正常" << 2 << ""
                                                     << "A1001" << std::optional<QString>("") << QList<bool> { true }
                                                     << ok << "" << receipt("王**", 1) << 1 << 1;
        QTest::newRow("empty password, something typed")
            << true << "王五"
            << "正常" << 2 << ""
            << "A1001" << std::optional<QString>("0000") << QList<bool> {} << QStringList { "error:会员信息不存在！" }
            << "" << unchanged << 2 << 0;
        QTest::newRow("password on, card not found")
            << true << "张三"
            << "正常" << 5 << "8866"
            << "B2002" << std::optional<QString>("8866") << QList<bool> {} << QStringList { "error:会员信息不存在！" }
            << "" << unchanged << 5 << 0;
        // With usepsw off, an unknown card gets a different error from the password-on case.
        QTest::newRow("password off, card not found")
            << false << "张三"
            << "正常" << 5 << "8866"
            << "B2002" << none << QList<bool> {} << QStringList { "error:会员不存在或密码不正确！" } << "" << unchanged
            << 5 << 0;
        // A lost card keeps its number in the field and its preview in the memo, and nothing is
        // taken.
        QTest::newRow("lost card") << false << "张三"
                                   << "挂失" << 5 << ""
                                   << "A1001" << none << QList<bool> {} << QStringList { "error:该会员卡无法使用！" }
                                   << "A1001" << preview("张**", 5, "挂失") << 5 << 0;
        QTest::newRow("lost card, password on")
            << true << "张三"
            << "挂失" << 5 << "8866"
            << "A1001" << std::optional<QString>("8866") << QList<bool> {} << QStringList { "error:该会员卡无法使用！" }
            << "A1001" << preview("张**", 5, "挂失") << 5 << 0;
        QTest::newRow("last visit") << false << "赵六"
                                    << "正常" << 1 << ""
                                    << "A1001" << none << QList<bool> { true } << ok << "" << receipt("赵**", 0) << 0
                                    << 1;
        // At 0 the question is still asked; the refusal follows it, the field is cleared and the
        // preview stays in the memo.
        QTest::newRow("no visit left") << false << "赵六"
                                       << "正常" << 0 << ""
                                       << "A1001" << none << QList<bool> { true }
                                       << QStringList { "ask:确定要进行刷卡吗？", "error:此卡可用次数为0，登记失败！" }
                                       << "" << preview("赵**", 0, "正常") << 0 << 0;
        // Blanks around the number are trimmed before the lookup. The name starts with a character
        // outside the BMP, and the masked name keeps that whole character ahead of the asterisks.
        QTest::newRow("blanks around the number, name outside the BMP")
            << false << "𠀋明"
            << "正常" << 5 << ""
            << "  A1001  " << none << QList<bool> { true } << ok << "" << receipt("𠀋**", 4) << 4 << 1;
        // Tom masks to T**: the mask is the first character plus two asterisks whatever the name's
        // length, as the two-character names also show.
        QTest::newRow("blanks around the number, password on")
            << true << "Tom"
            << "正常" << 5 << "8866"
            << " A1001 " << std::optional<QString>("8866") << QList<bool> { true } << ok << "" << receipt("T**", 4) << 4
            << 1;
        // Return on an empty field does nothing, even with usepsw on: no dialog and no message.
        QTest::newRow("enter on empty field")
            << true << "张三"
            << "正常" << 5 << ""
            << "" << none << QList<bool> {} << QStringList {} << "" << unchanged << 5 << 0;
        // On blanks alone the field is left as typed, with no dialog.
        QTest::newRow("enter on blanks") << false << "张三"
                                         << "正常" << 5 << ""
                                         << "   " << none << QList<bool> {} << QStringList {} << "   " << unchanged << 5
                                         << 0;
        // A No at the question keeps the number in the field and shows the preview.
        QTest::newRow("cancel at the confirmation")
            << false << "张三"
            << "正常" << 5 << ""
            << "A1001" << none << QList<bool> { false } << ok << "A1001" << preview("张**", 5, "正常") << 5 << 0;
        QTest::newRow("cancel at the confirmation, password on")
            << true << "张三"
            << "正常" << 5 << "8866"
            << "A1001" << std::optional<QString>("8866") << QList<bool> { false } << ok << "A1001"
            << preview("张**", 5, "正常") << 5 << 0;
        // Closing the password dialog ends the swipe quietly: the number stays and the memo is
        // untouched.
        QTest::newRow("prompt closed with its close box")
            << true << "张三"
            << "正常" << 5 << "8866"
            << "A1001" << none << QList<bool> {} << QStringList {} << "A1001" << unchanged << 5 << 0;
    }

    void swipe()
    {
        QFETCH(bool, usepsw);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(int, visits);
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, entered);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, messages);
        QFETCH(QString, khAfter);
        QFETCH(QStringList, memo);
        QFETCH(int, visitsAfter);
        QFETCH(int, records);

        setUsePsw(usepsw);
        addCard(QStringLiteral("A1001"), name, status, visits, password);
        // A second card with 7 visits must still have 7 after every row, so a swipe never touches
        // another card.
        addCard(QStringLiteral("A1002"), QStringLiteral("旁人"), QStringLiteral("正常"), 7, QString());
        entered_ = entered;
        ScriptedPrompt prompt;
        for (bool a : answers)
            prompt.answer(a);

        swipe(typed);

        QList<ScriptedPrompt::Shown> expected;
        for (const QString &m : messages)
            expected << shownFrom(m);
        QCOMPARE(prompt.shown(), expected);
        QVERIFY(prompt.allAnswersUsed());
        // The password dialog is expected only when usepsw is on and the typed number is not blank
        // once trimmed.
        const bool asked = usepsw && !typed.trimmed().isEmpty();
        QCOMPARE(opened_, asked ? QStringList { QStringLiteral("inputFrm") } : QStringList {});
        QVERIFY(!promptLeftOpen_);
        if (asked)
            QCOMPARE(main()->DeskPasswordOn, true);
        QCOMPARE(main()->cardNumberEdit->text(), khAfter);
        // Whenever the swipe leaves the field empty, focus must be back in it for the next card.
        if (khAfter.isEmpty())
            QCOMPARE(main()->focusWidget(), main()->cardNumberEdit);
        QCOMPARE(memoLines(), memo);
        QCOMPARE(visitsOf(QStringLiteral("A1001")), visitsAfter);
        QCOMPARE(visitsOf(QStringLiteral("A1002")), 7);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), records);
        // A taken visit is recorded with the fixed clock's time, the card's number, name and
        // phone, and the count left; klx, cx, yybh, xfje and jf stay null.
        if (records == 1) {
            const QVariantMap rec = rowOf(QStringLiteral("select * from hyxfjl"));
            QCOMPARE(rec.value("rq").toString(), QStringLiteral("2024-03-05 14:07:09"));
            QCOMPARE(rec.value("hykh").toString(), QStringLiteral("A1001"));
            QCOMPARE(rec.value("xm").toString(), name);
            QCOMPARE(rec.value("sj").toString(), QStringLiteral("13800001111"));
            QCOMPARE(rec.value("kycs").toInt(), visitsAfter);
            for (const char *field : { "klx", "cx", "yybh", "xfje", "jf" })
                QVERIFY2(rec.value(QLatin1String(field)).isNull(), field);
        }
    }

    void usePswChangeTakesEffectAtNextSwipe()
    {
        addCard(QStringLiteral("A1001"), QStringLiteral("张三"), QStringLiteral("正常"), 5, QStringLiteral("8866"));
        ScriptedPrompt prompt;
        setUsePsw(false);
        // A No ends the password-off swipe at the question without taking a visit.
        prompt.answer(false);
        swipe(QStringLiteral("A1001"));
        QCOMPARE(opened_, QStringList {});
        QCOMPARE(main()->DeskPasswordOn, false);

        setUsePsw(true); // as the system parameters screen writes it
        // No answer is queued here because entered_ holds no value: the hook rejects the password
        // dialog and the question is never reached.
        swipe(QStringLiteral("A1001"));
        QCOMPARE(opened_, QStringList { QStringLiteral("inputFrm") });
        QCOMPARE(main()->DeskPasswordOn, true);

        opened_.clear();
        setUsePsw(false);
        prompt.answer(false);
        swipe(QStringLiteral("A1001"));
        QCOMPARE(opened_, QStringList {});

        dm().exec(QStringLiteral("delete from xtcs")); // without a row the desk asks
        swipe(QStringLiteral("A1001"));
        QCOMPARE(opened_, QStringList { QStringLiteral("inputFrm") });
        // Both queued No answers were used, and the card never lost a visit.
        QVERIFY(prompt.allAnswersUsed());
        QCOMPARE(visitsOf(QStringLiteral("A1001")), 5);
    }

    // An expired card is refused at its preview, before the question; one over its daily limit by
    // the swipe itself. Either way nothing is written.
    void refusedCards_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("expired yesterday")
            << "次卡"
            << "2024-03-04" << QStringList { "error:该会员卡已过期（有效期至2024-03-04）！" };
        QTest::newRow("daily limit") << "次卡"
                                     << "2024-03-05"
                                     << QStringList { "ask:确定要进行刷卡吗？",
                                            "error:该会员卡今日已使用1次，已达每日上限！" };
    }
    void refusedCards()
    {
        QFETCH(QString, type);
        QFETCH(QString, expiry);
        QFETCH(QStringList, messages);
        setUsePsw(false);
        // The card type and an earlier record for A1001 today set up both refusals. The row that
        // expired yesterday is refused at its preview; the row that expires today is refused by
        // the swipe's daily limit.
        dm().exec(QStringLiteral("insert into hyklx(hyklx,zk,lb,yxys,mrxc) values('次卡',10000,'计次卡',0,1)"));
        addCard(QStringLiteral("A1001"), QStringLiteral("张三"), QStringLiteral("正常"), 5, QString());
        dm().exec(QStringLiteral("update hyda set klx=:klx,yxq=:yxq"), { { "klx", type }, { "yxq", expiry } });
        dm().exec(QStringLiteral("insert into hyxfjl(rq,hykh,kycs) values('2024-03-05 08:00:00','A1001',5)"));
        // The number of czrz rows before the swipe; a refused card must add none.
        const int trail = rowCount(QStringLiteral("czrz"));
        ScriptedPrompt prompt;
        // Only rows that expect the question get an answer queued.
        for (const QString &m : messages)
            if (m.startsWith(QLatin1String("ask:")))
                prompt.answer(true);
        swipe(QStringLiteral("A1001"));
        QList<ScriptedPrompt::Shown> expected;
        for (const QString &m : messages)
            expected << shownFrom(m);
        QCOMPARE(prompt.shown(), expected);
        // For both refusals, the memo's last line shows the expiry date.
        QCOMPARE(memoLines().constLast(), QStringLiteral("有效期至：") + expiry);
        QCOMPARE(visitsOf(QStringLiteral("A1001")), 5);
        // The single hyxfjl row is the earlier one inserted above; nothing new is written.
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1);
        QCOMPARE(rowCount(QStringLiteral("czrz")), trail);
    }

    void lastVisitTakenByAnotherDesk()
    {
        setUsePsw(false);
        addCard(QStringLiteral("A1001"), QStringLiteral("张三"), QStringLiteral("正常"), 1, QString());
        // A second named connection to the same database plays the other desk.
        const QString other = fx_->db().openSecondConnection(QStringLiteral("other-desk"));
        RacingPrompt prompt;
        prompt.onAsk = [&] {
            QSqlDatabase db = QSqlDatabase::database(other);
            QSqlQuery q(db);
            // The other desk takes the last visit while our question is up.
            QVERIFY(q.exec(QStringLiteral("update hyda set sycs=sycs-1 where hykh='A1001' and sycs>0")));
            QVERIFY(
                q.exec(QStringLiteral("insert into hyxfjl(rq, hykh, kycs) values('2024-03-05 14:07:00', 'A1001', 0)")));
        };
        prompt.answer(true);

        swipe(QStringLiteral("A1001"));

        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Ask, QStringLiteral("确定要进行刷卡吗？") },
                { Prompt::Kind::Error, QStringLiteral("此卡可用次数为0，登记失败！") } }));
        // Our swipe must neither take the count below 0 nor add a record after the other desk has
        // emptied it.
        QCOMPARE(visitsOf(QStringLiteral("A1001")), 0);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 1); // the other desk's record only
        QCOMPARE(main()->cardNumberEdit->text(), QString());
        // The second connection is closed and removed so no later test finds it.
        QSqlDatabase::database(other).close();
        QSqlDatabase::removeDatabase(other);
    }

    void failedRecordLeavesTheCardAsItWas()
    {
        setUsePsw(false);
        addCard(QStringLiteral("A1001"), QStringLiteral("张三"), QStringLiteral("正常"), 5, QString());
        // refuseWrites makes inserts into hyxfjl fail, and the error text shown must contain
        // "refused".
        refuseWrites(QStringLiteral("refuse"), QStringLiteral("before insert"), QStringLiteral("hyxfjl"));
        ScriptedPrompt prompt;
        prompt.answer(true);

        swipe(QStringLiteral("A1001"));

        // The question comes first, then an Error. The card keeps its 5 visits, so the count is
        // not reduced when its record cannot be written.
        QCOMPARE(prompt.shown().size(), 2);
        QCOMPARE(prompt.shown().at(1).kind, Prompt::Kind::Error);
        QVERIFY(prompt.shown().at(1).text.contains(QStringLiteral("refused")));
        QCOMPARE(visitsOf(QStringLiteral("A1001")), 5);
        QCOMPARE(rowCount(QStringLiteral("hyxfjl")), 0);
        // The number stays in the field so the operator can swipe again.
        QCOMPARE(main()->cardNumberEdit->text(), QStringLiteral("A1001"));
    }
};

CARWASH_TEST(FrontDeskTest)
#include "test_frontdesk.moc"
