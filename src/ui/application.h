#pragma once

#include <QApplication>
#include <functional>

// The application object. Its event guard is the program's default error report: whatever a
// handler does not catch is shown in a box captioned "提示", the operation stops there and
// the program goes on with the screen open.
class CarwashApp : public QApplication {
public:
    CarwashApp(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Qt's own Chinese texts (standard buttons, file dialogs) and a font that renders Chinese.
    void loadChinese();
};

// Shows an error's text as the default error report does.
void reportError(const QString &text);

class QWidget;

// The one gate before a permission's function: true when the logged-in operator holds the
// permission, otherwise the refusal is shown.
bool requireRight(const QString &right);

// Refuses bad input the one way the screens do: a warning, then the focus back in the field,
// its text selected when asked.
void refuseInput(QWidget *field, const QString &text, bool selectText = false);

// Runs work whose errors must not escape (a constructor, a step that others must follow);
// an error is reported as the default report does. Returns false when it failed.
bool guarded(const std::function<void()> &work);
