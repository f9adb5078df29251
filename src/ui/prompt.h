#pragma once

#include <QString>

// Every message box of the program: a modal box captioned "提示".
class Prompt {
public:
    enum class Kind { Warn, Error, Ask, AskYesNo, Plain };

    static void warn(const QString &text); // warning icon, OK
    static void error(const QString &text); // error icon, OK
    static bool ask(const QString &text); // question icon, OK and Cancel: true for OK
    static bool askYesNo(const QString &text); // question icon, Yes and No: true for Yes
    static void plain(const QString &text); // no icon, OK

    // Tests put a handler in place of the real boxes; nullptr restores them.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual bool show(Kind kind, const QString &text) = 0;
    };
    static void install(Handler *handler);
    static Handler *installed();

private:
    static bool show(Kind kind, const QString &text);
};
