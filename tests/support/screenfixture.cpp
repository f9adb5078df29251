/*
 * Sets up the shared test seams around a screen test: modal screens are rejected by default and
 * the screens are created when asked, and the destructor destroys them, then resets the modal,
 * file-dialog, clock and quit hooks.
 */
#include "support/screenfixture.h"

#include "app/startup.h"
#include "data/clock.h"

#include <QDialog>

ScreenFixture::ScreenFixture(bool createScreens)
    : screens_(createScreens)
{
    // The login the main window would show is left to the test.
    setShowModalHook([](QDialog &) { return int(QDialog::Rejected); });
    // The leading :: is needed because the constructor parameter createScreens hides the free
    // function of the same name.
    if (screens_)
        ::createScreens();
}

ScreenFixture::~ScreenFixture()
{
    if (screens_)
        destroyScreens();
    setShowModalHook({});
    FileChooser::setHook({});
    Clock::set({});
    setQuitHook({});
    resetQuitRequest();
}

void ScreenFixture::onModal(std::function<int(QDialog &)> hook) { setShowModalHook(std::move(hook)); }

void ScreenFixture::onFileDialog(std::function<QString(FileChooser::Mode, const QString &)> hook)
{
    FileChooser::setHook(std::move(hook));
}

void ScreenFixture::setClock(const QDateTime &now)
{
    Clock::set([now] { return now; });
}
