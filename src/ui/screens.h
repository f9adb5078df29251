#pragma once

#include <QString>

#include <functional>

class CardPicker;

// A screen made at its first use, then kept until the end of the run, so start-up builds only
// what it shows. It reads like the pointer it holds.
template <class T>
class Lazy {
public:
    void make(std::function<T *()> factory) { factory_ = std::move(factory); }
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
class TMainFrm;
class Tlogin_frm;
class TaboutFrm;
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
class TxtdlFrm;
class OperatorsDialog;
class ChangePasswordDialog;
class PermissionsDialog;
class AddOperatorDialog;
class SmsLogDialog;
class TinputFrm;

struct Screens {
    TMainFrm *MainFrm = nullptr;
    Tlogin_frm *login_frm = nullptr;
    TaboutFrm *aboutFrm = nullptr;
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
    TxtdlFrm *xtdlFrm = nullptr;
    Lazy<OperatorsDialog> operatorsDialog;
    Lazy<ChangePasswordDialog> changePasswordDialog;
    Lazy<PermissionsDialog> permissionsDialog;
    Lazy<AddOperatorDialog> addOperatorDialog;
    Lazy<SmsLogDialog> smsLogDialog;
    TinputFrm *inputFrm = nullptr;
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
