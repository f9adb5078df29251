#include "app/startup.h"

#include "app/maincode.h"
#include "app/logincode.h"
#include "app/aboutcode.h"
#include "maintenance/cleardatadialog.h"
#include "membership/hyklxcode.h"
#include "catalogue/cxzlcode.h"
#include "catalogue/fwxmszcode.h"
#include "orders/businessentrydialog.h"
#include "orders/orderheaderdialog.h"
#include "orders/servicelinedialog.h"
#include "membership/hydacode.h"
#include "catalogue/xtcscode.h"
#include "membership/blhykcode.h"
#include "membership/bjhydacode.h"
#include "membership/hyczcode.h"
#include "membership/dhjfcode.h"
#include "orders/checkoutdialog.h"
#include "queries/hyczcxcode.h"
#include "queries/hyxfcxcode.h"
#include "queries/yyxxcxcode.h"
#include "app/xtdlcode.h"
#include "operators/operatorsdialog.h"
#include "operators/changepassworddialog.h"
#include "operators/permissionsdialog.h"
#include "operators/addoperatordialog.h"
#include "catalogue/dxfsjlcode.h"
#include "app/inputpsw.h"
#include "ui/screens.h"
#include "app/singleinstance.h"
#include "data/dmcode.h"
#include "ui/application.h"
#include "ui/prompt.h"
#include "ui/seams.h"

#include <QApplication>

void createScreens()
{
    Screens &s = screens();
    // The main window opens the database while it is built; the screens after it may read at once.
    s.MainFrm = new TMainFrm();
    s.login_frm = new Tlogin_frm(s.MainFrm);
    s.aboutFrm = new TaboutFrm(s.MainFrm);
    s.clearDataDialog.make([&s] { return new ClearDataDialog(s.MainFrm); });
    s.hyklxFrm.make([&s] { return new ThyklxFrm(s.MainFrm); });
    s.cxzlFrm.make([&s] { return new TcxzlFrm(s.MainFrm); });
    s.fwxmszFrm.make([&s] { return new TfwxmszFrm(s.MainFrm); });
    s.businessEntryDialog.make([&s] { return new BusinessEntryDialog(s.MainFrm); });
    s.orderHeaderDialog.make([&s] { return new OrderHeaderDialog(s.MainFrm); });
    s.serviceLineDialog.make([&s] { return new ServiceLineDialog(s.MainFrm); });
    s.hydaFrm.make([&s] { return new ThydaFrm(s.MainFrm); });
    s.xtcsFrm.make([&s] { return new TxtcsFrm(s.MainFrm); });
    s.blhykFrm.make([&s] { return new TblhykFrm(s.MainFrm); });
    s.bjhydaFrm.make([&s] { return new TbjhydaFrm(s.MainFrm); });
    s.hyczFrm.make([&s] { return new ThyczFrm(s.MainFrm); });
    s.dhjfFrm.make([&s] { return new TdhjfFrm(s.MainFrm); });
    s.checkoutDialog.make([&s] { return new CheckoutDialog(s.MainFrm); });
    s.hyczcxFrm.make([&s] { return new ThyczcxFrm(s.MainFrm); });
    s.hyxfcxFrm.make([&s] { return new ThyxfcxFrm(s.MainFrm); });
    s.yyxxcxFrm.make([&s] { return new TyyxxcxFrm(s.MainFrm); });
    s.xtdlFrm = new TxtdlFrm(s.MainFrm);
    s.operatorsDialog.make([&s] { return new OperatorsDialog(s.MainFrm); });
    s.changePasswordDialog.make([&s] { return new ChangePasswordDialog(s.MainFrm); });
    s.permissionsDialog.make([&s] { return new PermissionsDialog(s.MainFrm); });
    s.addOperatorDialog.make([&s] { return new AddOperatorDialog(s.MainFrm); });
    s.dxfsjlFrm.make([&s] { return new TdxfsjlFrm(s.MainFrm); });
    s.inputFrm = new TinputFrm(s.MainFrm);
    s.openParameters = [&s] { s.MainFrm->btn_45Click(); };
    s.pickCard = [&s](CardPicker *picker, const QString &caller) {
        ThydaFrm *browser = s.hydaFrm;
        if (!browser)
            return;
        browser->setCardPicker(picker);
        browser->CallerForm = caller;
        showModal(*browser);
    };
}

void destroyScreens()
{
    Screens &s = screens();
    s.openParameters = {};
    s.pickCard = {};
    delete s.inputFrm;
    s.inputFrm = nullptr;
    s.dxfsjlFrm.reset();
    s.addOperatorDialog.reset();
    s.permissionsDialog.reset();
    s.changePasswordDialog.reset();
    s.operatorsDialog.reset();
    delete s.xtdlFrm;
    s.xtdlFrm = nullptr;
    s.yyxxcxFrm.reset();
    s.hyxfcxFrm.reset();
    s.hyczcxFrm.reset();
    s.checkoutDialog.reset();
    s.dhjfFrm.reset();
    s.hyczFrm.reset();
    s.bjhydaFrm.reset();
    s.blhykFrm.reset();
    s.xtcsFrm.reset();
    s.hydaFrm.reset();
    s.serviceLineDialog.reset();
    s.orderHeaderDialog.reset();
    s.businessEntryDialog.reset();
    s.fwxmszFrm.reset();
    s.cxzlFrm.reset();
    s.hyklxFrm.reset();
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
