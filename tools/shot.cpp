// carwash-shot SCREEN OUT.png: shows one screen on the database under the working directory,
// logged in as the administrator, and takes a picture of the whole X screen (run under xvfb-run).
// SCREEN is a screen's object name (hydaFrm, blhykFrm, MainFrm, ...).
//
// Optional STEPs after SECONDS act on the shown screen one after another, 400 ms apart, as an
// operator would; the picture is taken SECONDS after the last step:
//   name=text     types text into the control of that name (keys; an input-method commit for Chinese)
//   name:enter    presses Enter in that control
//   name:down     presses the down arrow in that control (the next row of a grid)
//   name:end      presses End in that control (the last row of a grid)
//   name:clear    empties that edit (a date edit then takes a whole date typed as digits)
//   name:click    clicks that button
//   ok, cancel    presses OK or Cancel on the message box that is open
//   shot:FILE     takes a picture now
#include "app/startup.h"
#include "data/dmcode.h"
#include "ui/application.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

namespace {

void takePicture(const QString &file)
{
    QProcess::execute(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), file });
}

void sendKey(QWidget *w, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

void typeInto(QWidget *w, const QString &text)
{
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        w = combo->lineEdit();
    w->setFocus();
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            sendKey(w, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(w, &commit);
        }
    }
}

// Runs one step; false when it names nothing that is there.
bool runStep(QWidget *screen, const QString &step)
{
    if (step == QStringLiteral("ok") || step == QStringLiteral("cancel")) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QAbstractButton *b
            = box ? box->button(step == QStringLiteral("ok") ? QMessageBox::Ok : QMessageBox::Cancel) : nullptr;
        if (b)
            b->click();
        return b != nullptr;
    }
    if (step.startsWith(QStringLiteral("shot:"))) {
        takePicture(step.mid(5));
        return true;
    }
    const qsizetype eq = step.indexOf(u'=');
    const qsizetype colon = step.indexOf(u':');
    const bool typing = eq > 0 && (colon < 0 || eq < colon);
    const QString name = typing ? step.left(eq) : step.left(colon);
    // Screens the main window made share control names: the one on screen is meant.
    const QList<QWidget *> named = screen->findChildren<QWidget *>(name);
    const auto shown = std::find_if(named.begin(), named.end(), [](QWidget *c) { return c->isVisible(); });
    QWidget *w = shown != named.end() ? *shown : named.value(0);
    if (!w)
        return false;
    if (typing) {
        typeInto(w, step.mid(eq + 1));
    } else if (step.endsWith(QStringLiteral(":enter"))) {
        w->setFocus();
        sendKey(w, Qt::Key_Return, QStringLiteral("\r"));
    } else if (auto *edit = qobject_cast<QLineEdit *>(w); edit && step.endsWith(QStringLiteral(":clear"))) {
        edit->clear();
    } else if (step.endsWith(QStringLiteral(":down"))) {
        w->setFocus();
        sendKey(w, Qt::Key_Down, QString());
    } else if (step.endsWith(QStringLiteral(":end"))) {
        w->setFocus();
        sendKey(w, Qt::Key_End, QString());
    } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && step.endsWith(QStringLiteral(":click"))) {
        b->click();
    } else {
        return false;
    }
    return true;
}

// Each step is scheduled before the one before it runs, so steps go on inside a message box's loop.
void runSteps(QWidget *screen, QStringList steps, int delay, const QString &out)
{
    if (steps.isEmpty()) {
        QTimer::singleShot(delay, [out] {
            takePicture(out);
            QCoreApplication::quit();
        });
        return;
    }
    const QString step = steps.takeFirst();
    QTimer::singleShot(400, [screen, steps, delay, out] { runSteps(screen, steps, delay, out); });
    if (!runStep(screen, step))
        QTextStream(stderr) << "step did nothing: " << step << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    CarwashApp app(argc, argv);
    app.loadChinese();
    if (argc < 3) {
        QTextStream(stderr) << "usage: carwash-shot SCREEN OUT.png [SECONDS [STEP...]]\n";
        return 1;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const int delay = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() * 1000 : 1500;
    setQuitHook([](int) {});
    createScreens();
    dm().setOperatorName(QStringLiteral("管理员"));
    // Most screens are made at their first use: the one named is made now.
    QWidget *target = makeScreenNamed(name);
    if (!target) {
        QTextStream(stderr) << "no screen named " << name << "\n";
        return 1;
    }
    if (auto *d = qobject_cast<QDialog *>(target))
        d->move(centredPosition(d->width(), d->height()));
    if (name == QStringLiteral("MainFrm"))
        // No login over the picture; a screen the steps open is shown without its own loop.
        setShowModalHook([](QDialog &d) {
            if (d.objectName() != QStringLiteral("xtdlFrm")) {
                d.move(centredPosition(d.width(), d.height()));
                d.show();
            }
            return 0;
        });
    target->show();
    target->raise();
    target->activateWindow();
    QStringList steps;
    for (int i = 4; i < argc; ++i)
        steps << QString::fromLocal8Bit(argv[i]);
    if (steps.isEmpty()) {
        QTimer::singleShot(delay, [&] {
            takePicture(out);
            app.quit();
        });
    } else {
        QTimer::singleShot(delay, [target, steps, delay, out] { runSteps(target, steps, delay, out); });
    }
    return app.exec();
}
