#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Places a screen at left = (screen width - width) / 2, top = (screen height - height - 30) / 2
// and runs it modally; returns the dialog's result.
int showModal(QDialog &dialog);
// Tests act on the opened screen instead of running its loop; empty restores the real one.
void setShowModalHook(std::function<int(QDialog &)> hook);
// The place showModal gives a screen of that size.
QPoint centredPosition(int width, int height);

// Open and save dialogs.
class FileChooser {
public:
    enum class Mode { Open, Save };
    static QString open(QWidget *parent, const QString &caption, const QString &filter, const QString &dir = {});
    static QString save(QWidget *parent, const QString &caption, const QString &filter, const QString &dir = {});
    // As save, but choosing a file that exists is not questioned: the caller replaces it.
    static QString saveReplacing(
        QWidget *parent, const QString &caption, const QString &filter, const QString &dir = {});
    // Tests answer with a path (empty for Cancel); empty hook restores the real dialogs.
    static void setHook(std::function<QString(Mode, const QString &caption)> hook);
};

// Every way the program ends on its own goes through here.
void quitProgram(int code = 0);
bool quitRequested();
int quitCode();
// Tests see the request instead of the program ending; empty restores the real behaviour.
void setQuitHook(std::function<void(int)> hook);
void resetQuitRequest();
