#include "app/startup.h"

#include "app/maincode.h"
#include "app/logincode.h"
#include "app/aboutcode.h"
#include "maintenance/cleardatadialog.h"
#include "membership/cardtypesdialog.h"
#include "catalogue/carmodelsdialog.h"
#include "catalogue/serviceitemsdialog.h"
#include "orders/businessentrydialog.h"
#include "orders/orderheaderdialog.h"
#include "orders/servicelinedialog.h"
#include "membership/memberbrowser.h"
#include "catalogue/parametersdialog.h"
#include "membership/issuecarddialog.h"
#include "membership/editmemberdialog.h"
#include "membership/rechargedialog.h"
#include "membership/redeempointsdialog.h"
#include "orders/checkoutdialog.h"
#include "queries/rechargequery.h"
#include "queries/consumptionquery.h"
#include "queries/businessquery.h"
#include "app/xtdlcode.h"
#include "operators/operatorsdialog.h"
#include "operators/changepassworddialog.h"
#include "operators/permissionsdialog.h"
#include "operators/addoperatordialog.h"
#include "catalogue/smslogdialog.h"
#include "app/inputpsw.h"
#include "ui/screens.h"
#include "app/singleinstance.h"
#include "data/dmcode.h"
#include "ui/application.h"
#include "ui/prompt.h"
#include "ui/seams.h"

#include <QApplication>
#include <QLineEdit>

void createScreens()
{
    Screens &s = screens();
    // The main window opens the database while it is built; the screens after it may read at once.
    s.MainFrm = new TMainFrm();
    s.login_frm = new Tlogin_frm(s.MainFrm);
    s.aboutFrm = new TaboutFrm(s.MainFrm);
    s.clearDataDialog.make([&s] { return new ClearDataDialog(s.MainFrm); });
    s.cardTypesDialog.make([&s] { return new CardTypesDialog(s.MainFrm); });
    s.carModelsDialog.make([&s] { return new CarModelsDialog(s.MainFrm); });
    s.serviceItemsDialog.make([&s] { return new ServiceItemsDialog(s.MainFrm); });
    s.businessEntryDialog.make([&s] { return new BusinessEntryDialog(s.MainFrm); });
    s.orderHeaderDialog.make([&s] { return new OrderHeaderDialog(s.MainFrm); });
    s.serviceLineDialog.make([&s] { return new ServiceLineDialog(s.MainFrm); });
    s.memberBrowser.make([&s] { return new MemberBrowser(s.MainFrm); });
    s.parametersDialog.make([&s] { return new ParametersDialog(s.MainFrm); });
    s.issueCardDialog.make([&s] { return new IssueCardDialog(s.MainFrm); });
    s.editMemberDialog.make([&s] { return new EditMemberDialog(s.MainFrm); });
    s.rechargeDialog.make([&s] { return new RechargeDialog(s.MainFrm); });
    s.redeemPointsDialog.make([&s] { return new RedeemPointsDialog(s.MainFrm); });
    s.checkoutDialog.make([&s] { return new CheckoutDialog(s.MainFrm); });
    s.rechargeQuery.make([&s] { return new RechargeQuery(s.MainFrm); });
    s.consumptionQuery.make([&s] { return new ConsumptionQuery(s.MainFrm); });
    s.businessQuery.make([&s] { return new BusinessQuery(s.MainFrm); });
    s.xtdlFrm = new TxtdlFrm(s.MainFrm);
    s.operatorsDialog.make([&s] { return new OperatorsDialog(s.MainFrm); });
    s.changePasswordDialog.make([&s] { return new ChangePasswordDialog(s.MainFrm); });
    s.permissionsDialog.make([&s] { return new PermissionsDialog(s.MainFrm); });
    s.addOperatorDialog.make([&s] { return new AddOperatorDialog(s.MainFrm); });
    s.smsLogDialog.make([&s] { return new SmsLogDialog(s.MainFrm); });
    s.inputFrm = new TinputFrm(s.MainFrm);
    s.openParameters = [&s] { s.MainFrm->btn_45Click(); };
    s.openConsumptionQuery = [&s](const QString &cardNo) {
        ConsumptionQuery &query = *s.consumptionQuery;
        query.cardNumberEdit->setText(cardNo);
        showModal(query);
    };
    s.openRechargeQuery = [&s](const QString &cardNo) {
        RechargeQuery &query = *s.rechargeQuery;
        query.cardNumberEdit->setText(cardNo);
        showModal(query);
    };
    s.pickCard = [&s](CardPicker *picker, const QString &caller) {
        MemberBrowser *browser = s.memberBrowser;
        if (!browser)
            return;
        browser->setCardPicker(picker);
        browser->callerName = caller;
        showModal(*browser);
    };
}

void destroyScreens()
{
    Screens &s = screens();
    s.openParameters = {};
    s.openConsumptionQuery = {};
    s.openRechargeQuery = {};
    s.pickCard = {};
    delete s.inputFrm;
    s.inputFrm = nullptr;
    s.smsLogDialog.reset();
    s.addOperatorDialog.reset();
    s.permissionsDialog.reset();
    s.changePasswordDialog.reset();
    s.operatorsDialog.reset();
    delete s.xtdlFrm;
    s.xtdlFrm = nullptr;
    s.businessQuery.reset();
    s.consumptionQuery.reset();
    s.rechargeQuery.reset();
    s.checkoutDialog.reset();
    s.redeemPointsDialog.reset();
    s.rechargeDialog.reset();
    s.editMemberDialog.reset();
    s.issueCardDialog.reset();
    s.parametersDialog.reset();
    s.memberBrowser.reset();
    s.serviceLineDialog.reset();
    s.orderHeaderDialog.reset();
    s.businessEntryDialog.reset();
    s.serviceItemsDialog.reset();
    s.carModelsDialog.reset();
    s.cardTypesDialog.reset();
    s.clearDataDialog.reset();
    delete s.aboutFrm;
    s.aboutFrm = nullptr;
    delete s.login_frm;
    s.login_frm = nullptr;
    delete s.MainFrm;
    s.MainFrm = nullptr;
}

int runProgram(CarwashApp &app)
{
    app.loadChinese();
    const QString title = QStringLiteral("朔岚洗车行业软件");
    SingleInstance instance(title);
    if (!instance.acquire()) {
        Prompt::plain(QStringLiteral("已经有一个实例在运行"));
        return 0;
    }
    QApplication::setApplicationName(title);
    dm(); // the data module comes first
    createScreens();
    screens().MainFrm->show(); // shows the login dialog over itself
    const int code = quitRequested() ? quitCode() : app.exec();
    destroyScreens();
    dm().close();
    return code;
}
