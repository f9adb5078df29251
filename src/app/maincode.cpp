#include "app/maincode.h"

#include "app/xtdlcode.h"
#include "data/dmcode.h"
#include "ui/application.h"
#include "ui/prompt.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("朔岚洗车会员计次系统"));
    resize(1041, 770);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    edt_kh = new QLineEdit(central);
    edt_kh->setObjectName(QStringLiteral("edt_kh"));
    lst_xfxx = new QPlainTextEdit(central);
    lst_xfxx->setObjectName(QStringLiteral("lst_xfxx"));
    lst_xfxx->setReadOnly(true);
    lst_xfxx->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edt_kh);
    layout->addWidget(lst_xfxx);
    setCentralWidget(central);

    auto *bar = statusBar();
    bar->setObjectName(QStringLiteral("sta"));
    panelCaption_ = new QLabel(QStringLiteral("操作员："), bar);
    panelCaption_->setObjectName(QStringLiteral("sta_0"));
    panelCaption_->setFixedWidth(60);
    panelCaption_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panelOperator_ = new QLabel(bar);
    panelOperator_->setObjectName(QStringLiteral("sta_1"));
    panelOperator_->setFixedWidth(88);
    bar->addWidget(panelCaption_);
    bar->addWidget(panelOperator_);
    bar->addWidget(new QLabel(QStringLiteral("技术支持："), bar));
    bar->addWidget(new QLabel(QStringLiteral("朔岚软件工作室"), bar), 1);

    FormCreate();
}

void TMainFrm::FormCreate()
{
    if (!dm().open(QDir::current().filePath(QStringLiteral("Database/data.mdb"))))
        Prompt::error(QStringLiteral("数据连接发生异常，请与开发商连系！"));
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The login goes over the window once it is on screen, from the running event loop.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TMainFrm::FormShow()
{
    ShowCategory(QStringLiteral("营业录入"));
    // The login must follow whatever the database says, so a failure here is reported and passed.
    guarded([this] { DeskPasswordOn = ReadUsePsw(); });
    lst_xfxx->clear();
    if (TxtdlFrm *login = screens().xtdlFrm)
        showModal(*login);
}

void TMainFrm::ShowCategory(const QString &caption)
{
    if (caption == QStringLiteral("营业录入")) {
        edt_kh->clear();
        edt_kh->setFocus();
    }
}

bool TMainFrm::ReadUsePsw()
{
    QSqlQuery q = dm().exec(QStringLiteral("select usepsw from xtcs"));
    return q.next() ? q.value(0).toInt() != 0 : true;
}

void TMainFrm::setOperatorName(const QString &name) { panelOperator_->setText(name); }
QString TMainFrm::operatorPanelText() const { return panelCaption_->text() + panelOperator_->text(); }

void TMainFrm::closeEvent(QCloseEvent *event)
{
    event->accept();
    quitProgram(0);
}
