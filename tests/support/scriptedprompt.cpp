/*
 * Replaces the installed prompt handler for its lifetime, logging every box shown and answering
 * questions from a queue of scripted answers. The constructor saves whatever handler was installed
 * and the destructor reinstalls it; answers left over at destruction, or a question arriving with
 * an empty queue, fail the current test.
 */
#include "support/scriptedprompt.h"

#include <QTest>

ScriptedPrompt::ScriptedPrompt()
    : previous_(Prompt::installed())
{
    Prompt::install(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    // A prompt scripted inside a fixture's hands the boxes back to the fixture's.
    Prompt::install(previous_);
    if (!answers_.isEmpty())
        QTest::qFail("scripted prompt answers were left unused", __FILE__, __LINE__);
}

ScriptedPrompt &ScriptedPrompt::answer(bool ok)
{
    answers_.push_back(ok);
    return *this;
}

bool ScriptedPrompt::show(Prompt::Kind kind, const QString &text)
{
    shown_.push_back({kind, text});
    // Only Ask and AskYesNo consume an answer; every other kind is logged and reported as accepted
    // without touching the queue.
    if (kind != Prompt::Kind::Ask && kind != Prompt::Kind::AskYesNo)
        return true;
    if (answers_.isEmpty()) {
        missingAnswer_ = true;
        QTest::qFail(qPrintable(QStringLiteral("unexpected question: ") + text), __FILE__, __LINE__);
        return false;
    }
    return answers_.takeFirst();
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const Shown &s : shown_)
        out << s.text;
    return out;
}

void ScriptedPrompt::clear()
{
    shown_.clear();
    answers_.clear();
    missingAnswer_ = false;
}

char *toString(const ScriptedPrompt::Shown &s)
{
    static const char *names[] = {"warn", "error", "ask", "askYesNo", "plain"};
    return QTest::toString(QString::fromLatin1(names[int(s.kind)]) + QStringLiteral(": ") + s.text);
}
