#pragma once

#include <QString>

#include <functional>

class CardPicker;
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
// reach each other through here. The main window, the sign-in dialog and the desk's password
// prompt are made at start-up, every other screen at its first use.
class MainWindow;
class LoginDialog;
class AboutDialog;
class ClearDataDialog;
class CardTypesDialog;
class CarModelsDialog;
class ServiceItemsDialog;
class BusinessEntryDialog;
class OrderHeaderDialog;
class ServiceLineDialog;
class MemberBrowser;
class ParametersDialog;
class IssueCardDialog;
class EditMemberDialog;
class RechargeDialog;
class RedeemPointsDialog;
class CheckoutDialog;
class RechargeQuery;
class ConsumptionQuery;
class BusinessQuery;
class SignInDialog;
class OperatorsDialog;
class ChangePasswordDialog;
class PermissionsDialog;
class AddOperatorDialog;
class SmsLogDialog;
class CardPasswordDialog;

struct Screens {
    MainWindow *mainWindow = nullptr;
    Lazy<LoginDialog> loginDialog;
    Lazy<AboutDialog> aboutDialog;
    Lazy<ClearDataDialog> clearDataDialog;
    Lazy<CardTypesDialog> cardTypesDialog;
    Lazy<CarModelsDialog> carModelsDialog;
    Lazy<ServiceItemsDialog> serviceItemsDialog;
    Lazy<BusinessEntryDialog> businessEntryDialog;
    Lazy<OrderHeaderDialog> orderHeaderDialog;
    Lazy<ServiceLineDialog> serviceLineDialog;
    Lazy<MemberBrowser> memberBrowser;
    Lazy<ParametersDialog> parametersDialog;
    Lazy<IssueCardDialog> issueCardDialog;
    Lazy<EditMemberDialog> editMemberDialog;
    Lazy<RechargeDialog> rechargeDialog;
    Lazy<RedeemPointsDialog> redeemPointsDialog;
    Lazy<CheckoutDialog> checkoutDialog;
    Lazy<RechargeQuery> rechargeQuery;
    Lazy<ConsumptionQuery> consumptionQuery;
    Lazy<BusinessQuery> businessQuery;
    SignInDialog *signInDialog = nullptr;
    Lazy<OperatorsDialog> operatorsDialog;
    Lazy<ChangePasswordDialog> changePasswordDialog;
    Lazy<PermissionsDialog> permissionsDialog;
    Lazy<AddOperatorDialog> addOperatorDialog;
    Lazy<SmsLogDialog> smsLogDialog;
    CardPasswordDialog *cardPasswordDialog = nullptr;
    // The parameters as the main window opens them: asks for 系统参数设置 and applies
    // 显示全部功能 at once after a save. Set by the main window; other screens open them here.
    std::function<void()> openParameters;
    // The consumption and recharge queries of one card, as the member browser opens them: the card
    // number filled in, then shown modally. Set at start-up, so the browser needs no query headers.
    std::function<void(const QString &cardNo)> openConsumptionQuery;
    std::function<void(const QString &cardNo)> openRechargeQuery;
    // The member browser as a picker: the chosen card goes to `picker`. Set at start-up, so a
    // screen that picks a card needs no membership header.
    std::function<void(CardPicker *picker, const QString &caller)> pickCard;
};

Screens &screens();
