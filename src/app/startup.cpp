#include "app/startup.h"

#include "app/maincode.h"
#include "app/logincode.h"
#include "app/aboutcode.h"
#include "maintenance/qczlcode.h"
#include "membership/hyklxcode.h"
#include "catalogue/cxzlcode.h"
#include "catalogue/fwxmszcode.h"
#include "orders/yylrcode.h"
#include "orders/yyxxlrcode.h"
#include "orders/lrfwxmcode.h"
#include "membership/hydacode.h"
#include "catalogue/xtcscode.h"
#include "membership/blhykcode.h"
#include "membership/bjhydacode.h"
#include "membership/hyczcode.h"
#include "membership/dhjfcode.h"
#include "orders/jzcode.h"
#include "queries/hyczcxcode.h"
#include "queries/hyxfcxcode.h"
#include "queries/yyxxcxcode.h"
#include "app/xtdlcode.h"
#include "operators/czyglcode.h"
#include "operators/xgczyzlcode.h"
#include "operators/qxszcode.h"
#include "operators/zjyhcode.h"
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
    s.qczlFrm = new TqczlFrm(s.MainFrm);
    s.hyklxFrm = new ThyklxFrm(s.MainFrm);
    s.cxzlFrm = new TcxzlFrm(s.MainFrm);
    s.fwxmszFrm = new TfwxmszFrm(s.MainFrm);
    s.yylrFrm = new TyylrFrm(s.MainFrm);
    s.yyxxlrFrm = new TyyxxlrFrm(s.MainFrm);
    s.lrfwxmFrm = new TlrfwxmFrm(s.MainFrm);
    s.hydaFrm = new ThydaFrm(s.MainFrm);
    s.xtcsFrm = new TxtcsFrm(s.MainFrm);
    s.blhykFrm = new TblhykFrm(s.MainFrm);
    s.bjhydaFrm = new TbjhydaFrm(s.MainFrm);
    s.hyczFrm = new ThyczFrm(s.MainFrm);
    s.dhjfFrm = new TdhjfFrm(s.MainFrm);
    s.jzFrm = new TjzFrm(s.MainFrm);
    s.hyczcxFrm = new ThyczcxFrm(s.MainFrm);
    s.hyxfcxFrm = new ThyxfcxFrm(s.MainFrm);
    s.yyxxcxFrm = new TyyxxcxFrm(s.MainFrm);
    s.xtdlFrm = new TxtdlFrm(s.MainFrm);
    s.czygl_frm = new Tczygl_frm(s.MainFrm);
    s.xgmm_frm = new Txgmm_frm(s.MainFrm);
    s.qxszFrm = new TqxszFrm(s.MainFrm);
    s.zjyh_frm = new Tzjyh_frm(s.MainFrm);
    s.dxfsjlFrm = new TdxfsjlFrm(s.MainFrm);
    s.inputFrm = new TinputFrm(s.MainFrm);
}

void destroyScreens()
{
    Screens &s = screens();
    delete s.inputFrm;
    s.inputFrm = nullptr;
    delete s.dxfsjlFrm;
    s.dxfsjlFrm = nullptr;
    delete s.zjyh_frm;
    s.zjyh_frm = nullptr;
    delete s.qxszFrm;
    s.qxszFrm = nullptr;
    delete s.xgmm_frm;
    s.xgmm_frm = nullptr;
    delete s.czygl_frm;
    s.czygl_frm = nullptr;
    delete s.xtdlFrm;
    s.xtdlFrm = nullptr;
    delete s.yyxxcxFrm;
    s.yyxxcxFrm = nullptr;
    delete s.hyxfcxFrm;
    s.hyxfcxFrm = nullptr;
    delete s.hyczcxFrm;
    s.hyczcxFrm = nullptr;
    delete s.jzFrm;
    s.jzFrm = nullptr;
    delete s.dhjfFrm;
    s.dhjfFrm = nullptr;
    delete s.hyczFrm;
    s.hyczFrm = nullptr;
    delete s.bjhydaFrm;
    s.bjhydaFrm = nullptr;
    delete s.blhykFrm;
    s.blhykFrm = nullptr;
    delete s.xtcsFrm;
    s.xtcsFrm = nullptr;
    delete s.hydaFrm;
    s.hydaFrm = nullptr;
    delete s.lrfwxmFrm;
    s.lrfwxmFrm = nullptr;
    delete s.yyxxlrFrm;
    s.yyxxlrFrm = nullptr;
    delete s.yylrFrm;
    s.yylrFrm = nullptr;
    delete s.fwxmszFrm;
    s.fwxmszFrm = nullptr;
    delete s.cxzlFrm;
    s.cxzlFrm = nullptr;
    delete s.hyklxFrm;
    s.hyklxFrm = nullptr;
    delete s.qczlFrm;
    s.qczlFrm = nullptr;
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
