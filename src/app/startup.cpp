/*
 * Drives the whole run. parseStartOptions reads the command line; runProgram takes the
 * single-instance lock, enters the shop folder, opens the data module, makes the screens, shows
 * the main window and runs the loop, then tears down. createScreens makes the main window first
 * because every later screen is its child; destroyScreens clears the stored callbacks, then
 * deletes screens in reverse, the main window last. With --check-install every prompt is printed
 * instead of shown, and the run ends once the login dialog has painted.
 */
#include "app/startup.h"

#include "app/mainwindow.h"
#include "app/logindialog.h"
#include "app/aboutdialog.h"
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
#include "app/signindialog.h"
#include "operators/operatorsdialog.h"
#include "operators/changepassworddialog.h"
#include "operators/permissionsdialog.h"
#include "operators/addoperatordialog.h"
#include "catalogue/smslogdialog.h"
#include "app/cardpassworddialog.h"
#include "ui/screens.h"
#include "app/singleinstance.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/shopfolder.h"
#include "ui/application.h"
#include "ui/prompt.h"
#include "ui/seams.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>

namespace {
// A card's records, as the member browser opens them: the number filled in, then shown.
void showForCard(RecordQuery &query, const QString &cardNo)
{
    query.cardNumberEdit->setText(cardNo);
    showModal(query);
}

// --check-install: no box waits for an operator; each is printed and makes the check fail.
class PrintedPrompts : public Prompt::Handler {
public:
    // Prints the text without waiting and answers false for every kind; any prompt at all makes
    // the check exit with 1.
    bool show(Prompt::Kind, const QString &text) override
    {
        QTextStream(stderr) << text << "\n";
        failed = true;
        return false;
    }
    bool failed = false;
};

// The login is on screen once its first picture is out; the check ends when the loop next turns to
// wait, where the window behind it would start to fill in.
class EndAtFirstPaint : public QObject {
public:
    // Parented to the dialog, so it is deleted with the dialog if the check never reaches end.
    EndAtFirstPaint(QDialog &dialog, PrintedPrompts &prompts)
        : QObject(&dialog)
        , dialog_(dialog)
        , prompts_(prompts)
    {
        dialog.installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the first paint counts: the filter comes off at once, and end waits for the
        // dispatcher's next aboutToBlock, a single-shot connection, so the events already queued
        // are handled first.
        if (watched == &dialog_ && event->type() == QEvent::Paint) {
            dialog_.removeEventFilter(this);
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { end(); }, Qt::SingleShotConnection);
        }
        // The paint itself always goes on.
        return false;
    }

private:
    void end()
    {
        // If the dialog is no longer visible by then, nothing is printed and the exit code is 1.
        if (dialog_.isVisible())
            QTextStream(stdout) << "登录窗口：" << dialog_.windowTitle() << "\n"
                                << "数据目录：" << QDir::currentPath() << "\n";
        // Exit 0 needs all three: the dialog visible, the data module open and no prompt printed;
        // any one missing gives 1.
        quitProgram(dialog_.isVisible() && dm().isOpen() && !prompts_.failed ? 0 : 1);
        deleteLater();
    }
    QDialog &dialog_;
    PrintedPrompts &prompts_;
};

void endAtLogin(PrintedPrompts &prompts)
{
    // Every modal show passes through this hook; only the login dialog, named xtdlFrm, gets the
    // watcher, and each dialog still runs its own exec.
    setShowModalHook([&prompts](QDialog &dialog) {
        if (dialog.objectName() == QStringLiteral("xtdlFrm"))
            new EndAtFirstPaint(dialog, prompts);
        return dialog.exec();
    });
}
} // namespace

StartOptions parseStartOptions(const QStringList &arguments, QString *error)
{
    StartOptions options;
    // Index 0 is the program itself. "--shop /srv/a" and "--shop=/srv/a" both give "/srv/a"
    // (mid(7) skips "--shop="); a later --shop wins; a bare "--shop" at the end, or any unknown
    // word, sets the usage text but parsing goes on and the options are still returned.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QStringLiteral("--shop") && i + 1 < arguments.size())
            options.shop = arguments.at(++i);
        else if (a.startsWith(QStringLiteral("--shop=")))
            options.shop = a.mid(7);
        else if (a == QStringLiteral("--check-install"))
            options.checkInstall = true;
        else if (error)
            *error = QStringLiteral("用法：carwash [--shop 目录] [--check-install]");
    }
    return options;
}

void createScreens()
{
    Screens &s = screens();
    // The main window opens the database while it is built; the screens after it may read at once.
    s.mainWindow = new MainWindow();
    s.loginDialog.make([&s] { return new LoginDialog(s.mainWindow); });
    s.aboutDialog.make([&s] { return new AboutDialog(s.mainWindow); });
    s.clearDataDialog.make([&s] { return new ClearDataDialog(s.mainWindow); });
    s.cardTypesDialog.make([&s] { return new CardTypesDialog(s.mainWindow); });
    s.carModelsDialog.make([&s] { return new CarModelsDialog(s.mainWindow); });
    s.serviceItemsDialog.make([&s] { return new ServiceItemsDialog(s.mainWindow); });
    s.businessEntryDialog.make([&s] { return new BusinessEntryDialog(s.mainWindow); });
    s.orderHeaderDialog.make([&s] { return new OrderHeaderDialog(s.mainWindow); });
    s.serviceLineDialog.make([&s] { return new ServiceLineDialog(s.mainWindow); });
    s.memberBrowser.make([&s] { return new MemberBrowser(s.mainWindow); });
    s.parametersDialog.make([&s] { return new ParametersDialog(s.mainWindow); });
    s.issueCardDialog.make([&s] { return new IssueCardDialog(s.mainWindow); });
    s.editMemberDialog.make([&s] { return new EditMemberDialog(s.mainWindow); });
    s.rechargeDialog.make([&s] { return new RechargeDialog(s.mainWindow); });
    s.redeemPointsDialog.make([&s] { return new RedeemPointsDialog(s.mainWindow); });
    s.checkoutDialog.make([&s] { return new CheckoutDialog(s.mainWindow); });
    s.rechargeQuery.make([&s] { return new RechargeQuery(s.mainWindow); });
    s.consumptionQuery.make([&s] { return new ConsumptionQuery(s.mainWindow); });
    s.businessQuery.make([&s] { return new BusinessQuery(s.mainWindow); });
    // This dialog and the card password dialog are made here with new rather than through make,
    // and destroyScreens deletes both by hand.
    s.signInDialog = new SignInDialog(s.mainWindow);
    s.operatorsDialog.make([&s] { return new OperatorsDialog(s.mainWindow); });
    s.changePasswordDialog.make([&s] { return new ChangePasswordDialog(s.mainWindow); });
    s.permissionsDialog.make([&s] { return new PermissionsDialog(s.mainWindow); });
    s.addOperatorDialog.make([&s] { return new AddOperatorDialog(s.mainWindow); });
    s.smsLogDialog.make([&s] { return new SmsLogDialog(s.mainWindow); });
    s.cardPasswordDialog = new CardPasswordDialog(s.mainWindow);
    // These callbacks reach the main window and the query screens only when called, so
    // destroyScreens clears them before deleting anything.
    s.openParameters = [&s] { s.mainWindow->openParameters(); };
    s.openConsumptionQuery = [&s](const QString &cardNo) { showForCard(*s.consumptionQuery, cardNo); };
    s.openRechargeQuery = [&s](const QString &cardNo) { showForCard(*s.rechargeQuery, cardNo); };
    s.pickCard = [&s](CardPicker *picker, const QString &caller) {
        MemberBrowser *browser = s.memberBrowser;
        // Without a member browser no card is picked and the picker is left untouched.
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
    // Cleared first so that no callback can reach a screen once deletion starts.
    s.openParameters = {};
    s.openConsumptionQuery = {};
    s.openRechargeQuery = {};
    s.pickCard = {};
    delete s.cardPasswordDialog;
    s.cardPasswordDialog = nullptr;
    s.smsLogDialog.reset();
    s.addOperatorDialog.reset();
    s.permissionsDialog.reset();
    s.changePasswordDialog.reset();
    s.operatorsDialog.reset();
    delete s.signInDialog;
    s.signInDialog = nullptr;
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
    s.aboutDialog.reset();
    s.loginDialog.reset();
    // Deleted last, after every screen that was made with it as parent.
    delete s.mainWindow;
    s.mainWindow = nullptr;
}

int runProgram(CarwashApp &app, const StartOptions &options)
{
    app.loadChinese();
    const QString title = QStringLiteral("朔岚洗车行业软件");
    SingleInstance instance(title);
    // A second copy shows a message and ends with 0, not an error code.
    if (!instance.acquire()) {
        Prompt::plain(QStringLiteral("已经有一个实例在运行"));
        return 0;
    }
    PrintedPrompts printed;
    // The destructor takes the hook and the prompt handler off on every return below, early ones
    // too; declared after printed, it runs before printed is destroyed, so the handler never
    // outlives the object it points at.
    struct CheckEnd {
        bool on;
        ~CheckEnd()
        {
            if (on) {
                setShowModalHook({});
                Prompt::install(nullptr);
            }
        }
    } checkEnd { options.checkInstall };
    if (options.checkInstall) {
        Prompt::install(&printed);
        endAtLogin(printed);
    }
    // Every part of the program finds the shop's files under the working folder, the sender too.
    QString folder;
    // When choosing the folder fails, the run ends with 1.
    if (!guarded([&] { folder = ShopFolder::choose(options.shop); }))
        return 1;
    if (!QDir::setCurrent(folder)) {
        Prompt::error(QStringLiteral("找不到数据目录：") + folder);
        return 1;
    }
    // The folder is remembered only after it has been entered.
    ShopFolder::remember(folder);
    QApplication::setApplicationName(title);
    dm(); // the data module comes first
    createScreens();
    screens().mainWindow->show(); // shows the login dialog over itself
    // A quit asked for before this point returns its code without entering the loop.
    const int code = quitRequested() ? quitCode() : app.exec();
    // The screens go while the data module is still open; the module closes last.
    destroyScreens();
    dm().close();
    return code;
}
