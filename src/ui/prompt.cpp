/*
 * Message boxes go through one static show(). It hands each request to an installed handler, or
 * else builds a modal QMessageBox whose icon and buttons depend on the kind.
 */
#include "ui/prompt.h"

#include <QApplication>
#include <QMessageBox>

namespace {
Prompt::Handler *g_handler = nullptr;
}

void Prompt::install(Handler *handler) { g_handler = handler; }
Prompt::Handler *Prompt::installed() { return g_handler; }

bool Prompt::show(Kind kind, const QString &text)
{
    // An installed handler replaces the box completely, and its answer is returned unchanged.
    if (g_handler)
        return g_handler->show(kind, text);
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case Kind::Warn:
        break;
    case Kind::Error:
        icon = QMessageBox::Critical;
        break;
    case Kind::Ask:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Kind::AskYesNo:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case Kind::Plain:
        icon = QMessageBox::NoIcon;
        break;
    }
    // The box is parented to the active window, so it appears over whichever screen is in front.
    QMessageBox box(icon, QStringLiteral("提示"), text, buttons, QApplication::activeWindow());
    const int answer = box.exec();
    // Only OK or Yes count as true. Cancel, No and closing the box count as false, so the answer
    // from warn, error and plain does not matter.
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void Prompt::warn(const QString &text) { show(Kind::Warn, text); }
void Prompt::error(const QString &text) { show(Kind::Error, text); }
bool Prompt::ask(const QString &text) { return show(Kind::Ask, text); }
bool Prompt::askYesNo(const QString &text) { return show(Kind::AskYesNo, text); }
void Prompt::plain(const QString &text) { show(Kind::Plain, text); }
