#include "app/startup.h"

#include "app/mainwindow.h"
#include "app/logindialog.h"
#include "app/aboutdialog.h"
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
#include "app/signindialog.h"
#include "operators/czyglcode.h"
#include "operators/xgczyzlcode.h"
#include "operators/qxszcode.h"
#include "operators/zjyhcode.h"
#include "catalogue/dxfsjlcode.h"
#include "app/cardpassworddialog.h"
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
    s.mainWindow = new MainWindow();
    s.loginDialog = new LoginDialog(s.mainWindow);
    s.aboutDialog = new AboutDialog(s.mainWindow);
    s.qczlFrm.make([&s] { return new TqczlFrm(s.mainWindow); });
    s.hyklxFrm.make([&s] { return new ThyklxFrm(s.mainWindow); });
    s.cxzlFrm.make([&s] { return new TcxzlFrm(s.mainWindow); });
    s.fwxmszFrm.make([&s] { return new TfwxmszFrm(s.mainWindow); });
    s.yylrFrm.make([&s] { return new TyylrFrm(s.mainWindow); });
    s.yyxxlrFrm.make([&s] { return new TyyxxlrFrm(s.mainWindow); });
    s.lrfwxmFrm.make([&s] { return new TlrfwxmFrm(s.mainWindow); });
    s.hydaFrm.make([&s] { return new ThydaFrm(s.mainWindow); });
    s.xtcsFrm.make([&s] { return new TxtcsFrm(s.mainWindow); });
    s.blhykFrm.make([&s] { return new TblhykFrm(s.mainWindow); });
    s.bjhydaFrm.make([&s] { return new TbjhydaFrm(s.mainWindow); });
    s.hyczFrm.make([&s] { return new ThyczFrm(s.mainWindow); });
    s.dhjfFrm.make([&s] { return new TdhjfFrm(s.mainWindow); });
    s.jzFrm.make([&s] { return new TjzFrm(s.mainWindow); });
    s.hyczcxFrm.make([&s] { return new ThyczcxFrm(s.mainWindow); });
    s.hyxfcxFrm.make([&s] { return new ThyxfcxFrm(s.mainWindow); });
    s.yyxxcxFrm.make([&s] { return new TyyxxcxFrm(s.mainWindow); });
    s.signInDialog = new SignInDialog(s.mainWindow);
    s.czygl_frm.make([&s] { return new Tczygl_frm(s.mainWindow); });
    s.xgmm_frm.make([&s] { return new Txgmm_frm(s.mainWindow); });
    s.qxszFrm.make([&s] { return new TqxszFrm(s.mainWindow); });
    s.zjyh_frm.make([&s] { return new Tzjyh_frm(s.mainWindow); });
    s.dxfsjlFrm.make([&s] { return new TdxfsjlFrm(s.mainWindow); });
    s.cardPasswordDialog = new CardPasswordDialog(s.mainWindow);
    s.openParameters = [&s] { s.mainWindow->openParameters(); };
}

void destroyScreens()
{
    Screens &s = screens();
    s.openParameters = {};
    delete s.cardPasswordDialog;
    s.cardPasswordDialog = nullptr;
    s.dxfsjlFrm.reset();
    s.zjyh_frm.reset();
    s.qxszFrm.reset();
    s.xgmm_frm.reset();
    s.czygl_frm.reset();
    delete s.signInDialog;
    s.signInDialog = nullptr;
    s.yyxxcxFrm.reset();
    s.hyxfcxFrm.reset();
    s.hyczcxFrm.reset();
    s.jzFrm.reset();
    s.dhjfFrm.reset();
    s.hyczFrm.reset();
    s.bjhydaFrm.reset();
    s.blhykFrm.reset();
    s.xtcsFrm.reset();
    s.hydaFrm.reset();
    s.lrfwxmFrm.reset();
    s.yyxxlrFrm.reset();
    s.yylrFrm.reset();
    s.fwxmszFrm.reset();
    s.cxzlFrm.reset();
    s.hyklxFrm.reset();
    s.qczlFrm.reset();
    delete s.aboutDialog;
    s.aboutDialog = nullptr;
    delete s.loginDialog;
    s.loginDialog = nullptr;
    delete s.mainWindow;
    s.mainWindow = nullptr;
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
    screens().mainWindow->show(); // shows the login dialog over itself
    const int code = quitRequested() ? quitCode() : app.exec();
    destroyScreens();
    dm().close();
    return code;
}
