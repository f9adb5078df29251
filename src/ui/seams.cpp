/*
 * Routes modal runs, file dialogs and program exit through replaceable hooks. Each public function
 * calls its hook when one is set and the real Qt call otherwise. quitProgram also records the
 * request and code, which quitRequested and quitCode report until resetQuitRequest clears them.
 */
#include "ui/seams.h"

#include "data/dmcode.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>

namespace {
std::function<int(QDialog &)> g_modalHook;
std::function<QString(FileChooser::Mode, const QString &)> g_fileHook;
std::function<void(int)> g_quitHook;
bool g_quitRequested = false;
int g_quitCode = 0;
} // namespace

QPoint centredPosition(int width, int height)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024×768 screen is assumed.
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    // For example, a 400×300 dialog on a 1024×768 screen goes to ((1024−400)/2, (768−300−30)/2) =
    // (312, 219).
    return QPoint((size.width() - width) / 2, (size.height() - height - 30) / 2);
}

int showModal(QDialog &dialog)
{
    // The dialog is moved before the hook check, so a hooked run still places it.
    dialog.move(centredPosition(dialog.width(), dialog.height()));
    if (g_modalHook)
        return g_modalHook(dialog);
    return dialog.exec();
}

void setShowModalHook(std::function<int(QDialog &)> hook) { g_modalHook = std::move(hook); }

QString FileChooser::open(QWidget *parent, const QString &caption, const QString &filter, const QString &dir)
{
    // The hook receives only the mode and caption. The filter and starting folder are not passed
    // on.
    if (g_fileHook)
        return g_fileHook(Mode::Open, caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString FileChooser::save(QWidget *parent, const QString &caption, const QString &filter, const QString &dir)
{
    if (g_fileHook)
        return g_fileHook(Mode::Save, caption);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString FileChooser::saveReplacing(QWidget *parent, const QString &caption, const QString &filter, const QString &dir)
{
    if (g_fileHook)
        return g_fileHook(Mode::Save, caption);
    // DontConfirmOverwrite skips the dialog's own question about replacing an existing file.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

void FileChooser::setHook(std::function<QString(Mode, const QString &)> hook) { g_fileHook = std::move(hook); }

void quitProgram(int code)
{
    // The request is recorded before the hook or the exit call, so quitRequested() is true on both
    // paths.
    g_quitRequested = true;
    g_quitCode = code;
    if (g_quitHook) {
        g_quitHook(code);
        return;
    }
    // Leaves every running loop, modal ones included; main() checks the request before its own loop.
    QCoreApplication::exit(code);
}

bool quitRequested() { return g_quitRequested; }
int quitCode() { return g_quitCode; }
void setQuitHook(std::function<void(int)> hook) { g_quitHook = std::move(hook); }
void resetQuitRequest()
{
    g_quitRequested = false;
    g_quitCode = 0;
}
