// carwash-shot SCREEN OUT.png: shows one screen on the database under the working directory,
// logged in as the administrator, and takes a picture of the whole X screen (run under xvfb-run).
// SCREEN is a screen's object name (hydaFrm, blhykFrm, MainFrm, ...).
#include "app/startup.h"
#include "data/dmcode.h"
#include "ui/application.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QDialog>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    CarwashApp app(argc, argv);
    app.loadChinese();
    if (argc < 3) {
        QTextStream(stderr) << "usage: carwash-shot SCREEN OUT.png [SECONDS]\n";
        return 1;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const int delay = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() * 1000 : 1500;
    setQuitHook([](int) {});
    createScreens();
    dm().setOperatorName(QStringLiteral("管理员"));
    QWidget *target = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            target = w;
    if (!target) {
        QTextStream(stderr) << "no screen named " << name << "\n";
        return 1;
    }
    if (auto *d = qobject_cast<QDialog *>(target))
        d->move(centredPosition(d->width(), d->height()));
    if (name == QStringLiteral("MainFrm"))
        setShowModalHook([](QDialog &) { return 0; }); // no login over the picture
    target->show();
    target->raise();
    target->activateWindow();
    QTimer::singleShot(delay, [&] {
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), out});
        app.quit();
    });
    return app.exec();
}
