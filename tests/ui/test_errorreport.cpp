/*
 * Tests how errors reach the user: an exception escaping a click handler becomes one Error box
 * while the screen keeps taking input, guarded reports an AppError and returns false, and
 * showModal positions a dialog before handing it to the modal hook.
 */
#include "data/dberror.h"
#include "data/dmcode.h"
#include "support/scriptedprompt.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/application.h"
#include "ui/seams.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class ErrorReportTest : public QObject {
    Q_OBJECT
private slots:
    // What a handler does not catch is shown in a box; the screen stays and takes the next event.
    void uncaughtErrorsAreReportedAndTheProgramGoesOn()
    {
        TempDb db;
        ScriptedPrompt prompt;
        QDialog screen;
        auto *button = new QPushButton("go", &screen);
        auto *edit = new QLineEdit(&screen);
        edit->move(0, 40);
        int after = 0;
        QObject::connect(button, &QPushButton::clicked, [&] {
            // The insert runs first so the test can show that the failing select does not undo
            // writes made earlier in the same handler.
            dm().exec("insert into cxda(cx) values('written before')");
            dm().exec("select nosuchcolumn from cxda");
            ++after;
        });
        screen.show();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(prompt.shown().size(), 1);
        QCOMPARE(prompt.shown().first().kind, Prompt::Kind::Error);
        QVERIFY(prompt.shown().first().text.contains("nosuchcolumn"));
        QCOMPARE(after, 0);                // the operation stopped at the failing step
        QCOMPARE(rowCount("cxda"), 1);     // what it wrote before stays
        QVERIFY(screen.isVisible());
        QTest::keyClicks(edit, "ok");
        QCOMPARE(edit->text(), QString("ok"));
    }

    void guardedReportsAndTellsTheCaller()
    {
        ScriptedPrompt prompt;
        QVERIFY(!guarded([] { throw AppError("会员卡号 不是有效的数字"); }));
        QVERIFY(guarded([] {}));
        QCOMPARE(prompt.texts(), QStringList({"会员卡号 不是有效的数字"}));
    }

    void showModalCentresFifteenPixelsAboveTheMiddle()
    {
        QDialog d;
        d.resize(301, 201);
        QPoint placed;
        // The hook receives the dialog after showModal has moved it, so pos() is the position
        // showModal chose.
        setShowModalHook([&](QDialog &dlg) {
            placed = dlg.pos();
            return 1;
        });
        QCOMPARE(showModal(d), 1);
        setShowModalHook({});
        const QSize s = QGuiApplication::primaryScreen()->size();
        // With integer division, on a 1920 by 1080 screen this gives x = (1920 - 301) / 2 = 809
        // and y = (1080 - 201 - 30) / 2 = 424; the extra 30 lifts the dialog 15 pixels.
        QCOMPARE(placed, QPoint((s.width() - 301) / 2, (s.height() - 201 - 30) / 2));
    }
};

CARWASH_TEST(ErrorReportTest)
#include "test_errorreport.moc"
