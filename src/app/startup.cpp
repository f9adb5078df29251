#include "app/startup.h"

#include "app/maincode.h"
#include "app/logincode.h"
#include "app/aboutcode.h"
#include "maintenance/qczlcode.h"
#include "membership/cardtypesdialog.h"
#include "catalogue/carmodelsdialog.h"
#include "catalogue/serviceitemsdialog.h"
#include "orders/yylrcode.h"
#include "orders/yyxxlrcode.h"
#include "orders/lrfwxmcode.h"
#include "membership/memberbrowser.h"
#include "catalogue/parametersdialog.h"
#include "membership/issuecarddialog.h"
#include "membership/editmemberdialog.h"
#include "membership/rechargedialog.h"
#include "membership/redeempointsdialog.h"
#include "orders/jzcode.h"
#include "queries/rechargequery.h"
#include "queries/consumptionquery.h"
#include "queries/businessquery.h"
#include "app/xtdlcode.h"
#include "operators/czyglcode.h"
#include "operators/xgczyzlcode.h"
#include "operators/qxszcode.h"
#include "operators/zjyhcode.h"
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
    s.qczlFrm.make([&s] { return new TqczlFrm(s.MainFrm); });
    s.cardTypesDialog.make([&s] { return new CardTypesDialog(s.MainFrm); });
    s.carModelsDialog.make([&s] { return new CarModelsDialog(s.MainFrm); });
    s.serviceItemsDialog.make([&s] { return new ServiceItemsDialog(s.MainFrm); });
    s.yylrFrm.make([&s] { return new TyylrFrm(s.MainFrm); });
    s.yyxxlrFrm.make([&s] { return new TyyxxlrFrm(s.MainFrm); });
    s.lrfwxmFrm.make([&s] { return new TlrfwxmFrm(s.MainFrm); });
    s.memberBrowser.make([&s] { return new MemberBrowser(s.MainFrm); });
    s.parametersDialog.make([&s] { return new ParametersDialog(s.MainFrm); });
    s.issueCardDialog.make([&s] { return new IssueCardDialog(s.MainFrm); });
    s.editMemberDialog.make([&s] { return new EditMemberDialog(s.MainFrm); });
    s.rechargeDialog.make([&s] { return new RechargeDialog(s.MainFrm); });
    s.redeemPointsDialog.make([&s] { return new RedeemPointsDialog(s.MainFrm); });
    s.jzFrm.make([&s] { return new TjzFrm(s.MainFrm); });
    s.rechargeQuery.make([&s] { return new RechargeQuery(s.MainFrm); });
    s.consumptionQuery.make([&s] { return new ConsumptionQuery(s.MainFrm); });
    s.businessQuery.make([&s] { return new BusinessQuery(s.MainFrm); });
    s.xtdlFrm = new TxtdlFrm(s.MainFrm);
    s.czygl_frm.make([&s] { return new Tczygl_frm(s.MainFrm); });
    s.xgmm_frm.make([&s] { return new Txgmm_frm(s.MainFrm); });
    s.qxszFrm.make([&s] { return new TqxszFrm(s.MainFrm); });
    s.zjyh_frm.make([&s] { return new Tzjyh_frm(s.MainFrm); });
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
}

void destroyScreens()
{
    Screens &s = screens();
    s.openParameters = {};
    s.openConsumptionQuery = {};
    s.openRechargeQuery = {};
    delete s.inputFrm;
    s.inputFrm = nullptr;
    s.smsLogDialog.reset();
    s.zjyh_frm.reset();
    s.qxszFrm.reset();
    s.xgmm_frm.reset();
    s.czygl_frm.reset();
    delete s.xtdlFrm;
    s.xtdlFrm = nullptr;
    s.businessQuery.reset();
    s.consumptionQuery.reset();
    s.rechargeQuery.reset();
    s.jzFrm.reset();
    s.redeemPointsDialog.reset();
    s.rechargeDialog.reset();
    s.editMemberDialog.reset();
    s.issueCardDialog.reset();
    s.parametersDialog.reset();
    s.memberBrowser.reset();
    s.lrfwxmFrm.reset();
    s.yyxxlrFrm.reset();
    s.yylrFrm.reset();
    s.serviceItemsDialog.reset();
    s.carModelsDialog.reset();
    s.cardTypesDialog.reset();
    s.qczlFrm.reset();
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
