#pragma once

#include "support/scriptedprompt.h"
#include "support/tempdb.h"
#include "ui/seams.h"

#include <QDateTime>
#include <functional>

class QDialog;

// A whole program for a screen test: a fresh database, every screen created as at start-up,
// the message boxes scripted, and the modal, file-dialog and clock seams reset when it ends.
class ScreenFixture {
public:
    explicit ScreenFixture(bool createScreens = true);
    ~ScreenFixture();
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    TempDb &db() { return db_; }
    ScriptedPrompt &prompt() { return prompt_; }

    // Acts on each screen opened modally instead of running its loop.
    void onModal(std::function<int(QDialog &)> hook);
    void onFileDialog(std::function<QString(FileChooser::Mode, const QString &)> hook);
    void setClock(const QDateTime &now);

private:
    TempDb db_;
    ScriptedPrompt prompt_;
    bool screens_ = false;
};
