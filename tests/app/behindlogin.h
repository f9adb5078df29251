#pragma once

#include "app/mainwindow.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// The login as at start-up: on screen in a loop of its own until the main window behind it is
// filled in (10 s at most). `whileOpen` then looks, the login still up; the login is closed after.
// For ScreenFixture::onModal: other dialogs are left alone.
inline int showLoginUntilFilledIn(QDialog &d, MainWindow *main, const std::function<void()> &whileOpen)
{
    if (d.objectName() != QLatin1String("xtdlFrm"))
        return 0;
    d.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (main->categoryPages)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (main->categoryPages)
        whileOpen();
    d.hide();
    return 0;
}
