#pragma once

#include <functional>

class QString;
class QWidget;

// Lazy screens with a factory, in the order they were given one, for makeScreenNamed.
void rememberLazyScreen(const void *lazy, std::function<QWidget *()> make);
void forgetLazyScreen(const void *lazy);

// For a tool that knows a screen by its objectName alone: the screen of that name, made now if it
// was not yet; null when no screen has that name.
QWidget *makeScreenNamed(const QString &objectName);

// A screen made at its first use, then kept until the end of the run, so start-up builds only
// what it shows. It reads like the pointer it holds.
template <class T>
class Lazy {
public:
    void make(std::function<T *()> factory)
    {
        factory_ = std::move(factory);
        rememberLazyScreen(this, [this]() -> QWidget * { return get(); });
    }
    T *get() const
    {
        if (!screen_ && factory_)
            screen_ = factory_();
        return screen_;
    }
    T *made() const { return screen_; } // without making it
    operator T *() const { return get(); }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    void reset()
    {
        forgetLazyScreen(this);
        delete screen_;
        screen_ = nullptr;
        factory_ = {};
    }

private:
    mutable T *screen_ = nullptr;
    std::function<T *()> factory_;
};

// The screens of the program, each created once and living until the end of the run; screens
// reach each other through here. The main window, the login dialogs, the about box and the
// desk's password prompt are made at start-up, every other screen at its first use.
class MainWindow;
class LoginDialog;
class AboutDialog;
class TqczlFrm;
class ThyklxFrm;
class TcxzlFrm;
class TfwxmszFrm;
class TyylrFrm;
class TyyxxlrFrm;
class TlrfwxmFrm;
class ThydaFrm;
class TxtcsFrm;
class TblhykFrm;
class TbjhydaFrm;
class ThyczFrm;
class TdhjfFrm;
class TjzFrm;
class ThyczcxFrm;
class ThyxfcxFrm;
class TyyxxcxFrm;
class SignInDialog;
class Tczygl_frm;
class Txgmm_frm;
class TqxszFrm;
class Tzjyh_frm;
class TdxfsjlFrm;
class CardPasswordDialog;

struct Screens {
    MainWindow *mainWindow = nullptr;
    LoginDialog *loginDialog = nullptr;
    AboutDialog *aboutDialog = nullptr;
    Lazy<TqczlFrm> qczlFrm;
    Lazy<ThyklxFrm> hyklxFrm;
    Lazy<TcxzlFrm> cxzlFrm;
    Lazy<TfwxmszFrm> fwxmszFrm;
    Lazy<TyylrFrm> yylrFrm;
    Lazy<TyyxxlrFrm> yyxxlrFrm;
    Lazy<TlrfwxmFrm> lrfwxmFrm;
    Lazy<ThydaFrm> hydaFrm;
    Lazy<TxtcsFrm> xtcsFrm;
    Lazy<TblhykFrm> blhykFrm;
    Lazy<TbjhydaFrm> bjhydaFrm;
    Lazy<ThyczFrm> hyczFrm;
    Lazy<TdhjfFrm> dhjfFrm;
    Lazy<TjzFrm> jzFrm;
    Lazy<ThyczcxFrm> hyczcxFrm;
    Lazy<ThyxfcxFrm> hyxfcxFrm;
    Lazy<TyyxxcxFrm> yyxxcxFrm;
    SignInDialog *signInDialog = nullptr;
    Lazy<Tczygl_frm> czygl_frm;
    Lazy<Txgmm_frm> xgmm_frm;
    Lazy<TqxszFrm> qxszFrm;
    Lazy<Tzjyh_frm> zjyh_frm;
    Lazy<TdxfsjlFrm> dxfsjlFrm;
    CardPasswordDialog *cardPasswordDialog = nullptr;
    // The parameters as the main window opens them: asks for 系统参数设置 and applies
    // 显示全部功能 at once after a save. Set by the main window; other screens open them here.
    std::function<void()> openParameters;
};

Screens &screens();
