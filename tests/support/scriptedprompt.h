#pragma once

#include "ui/prompt.h"

#include <QList>
#include <QString>

// Stands in for the message boxes: records each one and answers from a script.
// Installed for its lifetime. An ask with no scripted answer, or an answer left unused
// when the test checks, fails the test.
class ScriptedPrompt : public Prompt::Handler {
public:
    struct Shown {
        Prompt::Kind kind;
        QString text;
        bool operator==(const Shown &o) const { return kind == o.kind && text == o.text; }
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // Queues the answer for the next ask (OK/Yes = true).
    ScriptedPrompt &answer(bool ok);
    bool show(Prompt::Kind kind, const QString &text) override;

    const QList<Shown> &shown() const { return shown_; }
    QStringList texts() const;
    // Every scripted answer was used and no ask came without one.
    bool allAnswersUsed() const { return answers_.isEmpty() && !missingAnswer_; }
    void clear();

private:
    QList<Shown> shown_;
    QList<bool> answers_;
    bool missingAnswer_ = false;
    Prompt::Handler *previous_ = nullptr;
};

char *toString(const ScriptedPrompt::Shown &s);
