#pragma once

// Small helpers for the card screens' tests: showing a screen as the program does and
// typing into it as an operator would.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace cardtest {

// Shows the screen (its show step runs) and makes it the active window.
inline bool showScreen(QDialog &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    return QTest::qWaitForWindowActive(&dialog);
}

// Keys for plain ASCII, an input-method commit for Chinese (QTest types Latin-1 only).
inline void type(QWidget *target, const QString &text)
{
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(target, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

template <typename T> T *child(QWidget &screen, const char *name)
{
    T *w = screen.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// The objectName of the control the caption reading `text` names; empty when no caption reads
// so or it names nothing. With several such captions the last one counts.
inline QString buddyName(QWidget &screen, const char *text)
{
    QLabel *found = nullptr;
    for (QLabel *l : screen.findChildren<QLabel *>())
        if (l->text() == QString::fromUtf8(text))
            found = l;
    return found && found->buddy() ? found->buddy()->objectName() : QString();
}

// The control that has the focus, an editable combo box counting as itself.
inline QString focusName(QWidget &screen)
{
    QWidget *w = screen.focusWidget();
    if (!w)
        return QString();
    if (auto *combo = qobject_cast<QComboBox *>(w->parentWidget()); combo && combo->lineEdit() == w)
        return combo->objectName();
    return w->objectName();
}

} // namespace cardtest
