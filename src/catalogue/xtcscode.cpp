/*
 * Edits the system settings row: points rate, password prompt on card swipe, the show-all switch,
 * SMS account and password, receipt printing, and three SMS templates with their send switches.
 * Each program-made show calls load(), which reads the row through Settings::read into the
 * widgets. 保存参数 validates the widgets, writes the row back through Settings::write and reloads.
 * The SMS password is held twice, as stored and as opened for display, so an unchanged value can
 * be written back exactly as it was stored. The template boxes and switches are built hidden, and
 * their buttons append placeholder tags to the end of a template; a program-made hide drops the
 * row id and the password state.
 */
#include "catalogue/xtcscode.h"

#include "core/limits.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "data/money.h"
#include "data/secret.h"
#include "data/text.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProxyStyle>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The password box shows each character as "*".
class StarStyle : public QProxyStyle {
public:
    int styleHint(
        StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        // Returning '*' for the password-character hint replaces the platform's mask glyph; every
        // other hint goes to the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Right-aligned bold caption, tied to its field as buddy.
QLabel *boldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

QCheckBox *makeCheck(const char *name, const QString &text, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// setPlainText also clears the memo's undo and redo history.
void appendPlaceholder(QPlainTextEdit *memo, const QString &placeholder)
{
    // At the very end, wherever the caret is.
    memo->setPlainText(memo->toPlainText() + placeholder);
}

} // namespace

TxtcsFrm::TxtcsFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xtcsFrm"));
    setWindowTitle(QStringLiteral("系统参数"));
    resize(544, 290);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolBar *bar = makeToolBar(this);
    ToolButton9 = addToolButton(bar, "ToolButton9", QStringLiteral("保存参数"), QStringLiteral("tb_save"));
    bar->addSeparator();
    ToolButton17 = addToolButton(bar, "ToolButton17", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(bar);

    edt_jfl = new QLineEdit(this);
    edt_jfl->setObjectName(QStringLiteral("edt_jfl"));
    chk_usepsw = makeCheck("chk_usepsw", QStringLiteral("刷卡时提示输入密码"), this);
    edt_dxzhanghao = new QLineEdit(this);
    edt_dxzhanghao->setObjectName(QStringLiteral("edt_dxzhanghao"));
    edt_dxmm = new QLineEdit(this);
    edt_dxmm->setObjectName(QStringLiteral("edt_dxmm"));
    // QWidget::setStyle does not take ownership of the style, so it is parented to the edit and
    // deleted with it.
    edt_dxmm->setEchoMode(QLineEdit::Password);
    auto *star = new StarStyle;
    star->setParent(edt_dxmm);
    edt_dxmm->setStyle(star);

    // Three rows, each with a caption, a field and a check box in the third column (the last row
    // has none).
    auto *grid = new QGridLayout();
    grid->setContentsMargins(16, 8, 24, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(boldLabel(QStringLiteral("积分率："), edt_jfl, this), 0, 0);
    grid->addWidget(edt_jfl, 0, 1);
    grid->addWidget(chk_usepsw, 0, 2);
    grid->addWidget(boldLabel(QStringLiteral("短信帐号："), edt_dxzhanghao, this), 1, 0);
    grid->addWidget(edt_dxzhanghao, 1, 1);
    chk_showall = makeCheck("chk_showall", QStringLiteral("显示全部功能"), this);
    grid->addWidget(chk_showall, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("短信密码："), edt_dxmm, this), 2, 0);
    grid->addWidget(edt_dxmm, 2, 1);
    // Columns 1 and 2 share the spare width; the captions in column 0 keep their size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    // makeReceiptGroup also creates chk_dyxp, cob_dyj and cob_zk, which load() fills on each show.
    grp_xpdy = makeReceiptGroup();
    auto *receiptRow = new QVBoxLayout();
    receiptRow->setContentsMargins(16, 4, 24, 12);
    receiptRow->addWidget(grp_xpdy);
    layout->addLayout(receiptRow);
    layout->addStretch(1);

    // Hidden and outside the window: in this layout the templates and switches change only
    // through clear data or in the database itself.
    chk_czsendmsg = makeCheck("chk_czsendmsg", QStringLiteral("充值时发送短信"), this);
    chk_xfsendmsg = makeCheck("chk_xfsendmsg", QStringLiteral("消费时发送短信"), this);
    chk_dhjfsendmsg = makeCheck("chk_dhjfsendmsg", QStringLiteral("兑换积分发短信"), this);
    // makeTemplateGroup writes the new edit into memo_czmsg through its reference parameter, so
    // the name can be set only after it returns.
    sGroupBox1 = makeTemplateGroup("sGroupBox1", QStringLiteral("充值时发送短信内容"), memo_czmsg,
        { { "ToolButton1", QStringLiteral("插入卡号") }, { "ToolButton2", QStringLiteral("插入日期") },
            { "ToolButton4", QStringLiteral("充值金额") }, { "ToolButton3", QStringLiteral("卡内余额") } });
    memo_czmsg->setObjectName(QStringLiteral("memo_czmsg"));
    sGroupBox2 = makeTemplateGroup("sGroupBox2", QStringLiteral("消费时发送短信内容"), memo_xfmsg,
        { { "ToolButton5", QStringLiteral("插入卡号") }, { "btn_2", QStringLiteral("插入日期") },
            { "btn_3", QStringLiteral("消费金额") }, { "btn_4", QStringLiteral("卡内余额") },
            { "btn_5", QStringLiteral("插入积分") }, { "btn_6", QStringLiteral("剩余积分") } });
    memo_xfmsg->setObjectName(QStringLiteral("memo_xfmsg"));
    sGroupBox3 = makeTemplateGroup("sGroupBox3", QStringLiteral("兑换积分时发送短信内容"), memo_dhjfmsg,
        { { "ToolButton6", QStringLiteral("插入卡号") }, { "ToolButton7", QStringLiteral("插入日期") },
            { "ToolButton8", QStringLiteral("插入礼品") }, { "ToolButton10", QStringLiteral("插入积分") },
            { "ToolButton11", QStringLiteral("剩余积分") } });
    memo_dhjfmsg->setObjectName(QStringLiteral("memo_dhjfmsg"));
    // Stacked from y 0 at x 600: the switches at 0, 30 and 60, then the groups at 90, 270 and 450.
    int top = 0;
    for (QWidget *w : std::initializer_list<QWidget *> { chk_czsendmsg, chk_xfsendmsg, chk_dhjfsendmsg }) {
        w->setGeometry(600, top, 200, 24);
        top += 30;
        w->hide();
    }
    for (QGroupBox *g : { sGroupBox1, sGroupBox2, sGroupBox3 }) {
        g->setGeometry(600, top, 520, 170);
        top += 180;
        g->hide();
    }

    // Each of the fifteen names matches a button created by makeTemplateGroup, and each click
    // calls its member through the pointer.
    const std::pair<const char *, void (TxtcsFrm::*)()> handlers[] = {
        { "ToolButton1", &TxtcsFrm::ToolButton1Click },
        { "ToolButton2", &TxtcsFrm::ToolButton2Click },
        { "ToolButton4", &TxtcsFrm::ToolButton4Click },
        { "ToolButton3", &TxtcsFrm::ToolButton3Click },
        { "ToolButton5", &TxtcsFrm::ToolButton5Click },
        { "btn_2", &TxtcsFrm::btn_2Click },
        { "btn_3", &TxtcsFrm::btn_3Click },
        { "btn_4", &TxtcsFrm::btn_4Click },
        { "btn_5", &TxtcsFrm::btn_5Click },
        { "btn_6", &TxtcsFrm::btn_6Click },
        { "ToolButton6", &TxtcsFrm::ToolButton6Click },
        { "ToolButton7", &TxtcsFrm::ToolButton7Click },
        { "ToolButton8", &TxtcsFrm::ToolButton8Click },
        { "ToolButton10", &TxtcsFrm::ToolButton10Click },
        { "ToolButton11", &TxtcsFrm::ToolButton11Click },
    };
    for (const auto &[name, handler] : handlers) {
        // findChild searches recursively, so it reaches the buttons inside the groups' toolbars.
        auto *button = findChild<QToolButton *>(QString::fromLatin1(name));
        connectHandler(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    }
    connectHandler(ToolButton9, &QToolButton::clicked, this, [this] { ToolButton9Click(); });
    connectHandler(ToolButton17, &QToolButton::clicked, this, [this] { ToolButton17Click(); });
}

// memo is an out parameter: the caller's member pointer receives the new edit.
QGroupBox *TxtcsFrm::makeTemplateGroup(const char *name, const QString &title, QPlainTextEdit *&memo,
    const QList<std::pair<const char *, QString>> &buttons)
{
    auto *group = new QGroupBox(title, this);
    group->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(group);
    QToolBar *bar = makeToolBar(group);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const auto &[buttonName, caption] : buttons)
        addToolButton(bar, buttonName, caption, QStringLiteral("tb_add"))->setToolButtonStyle(Qt::ToolButtonTextOnly);
    memo = new QPlainTextEdit(group);
    // The accessible name is the title plus a full-width colon, matching the visible captions.
    memo->setAccessibleName(title + QStringLiteral("："));
    layout->addWidget(bar);
    layout->addWidget(memo, 1);
    return group;
}

QGroupBox *TxtcsFrm::makeReceiptGroup()
{
    auto *group = new QGroupBox(QStringLiteral("小票打印"), this);
    group->setObjectName(QStringLiteral("grp_xpdy"));
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    chk_dyxp = makeCheck("chk_dyxp", QStringLiteral("打印小票"), group);
    cob_dyj = new QComboBox(group);
    cob_dyj->setObjectName(QStringLiteral("cob_dyj"));
    cob_zk = new QComboBox(group);
    cob_zk->setObjectName(QStringLiteral("cob_zk"));
    // Item data holds the width in millimetres; load and save match and read that number, so 80
    // selects the second item.
    cob_zk->addItem(QStringLiteral("58毫米"), 58);
    cob_zk->addItem(QStringLiteral("80毫米"), 80);
    // The labels are bold; what the operator chooses is not.
    QFont plain = bold;
    plain.setBold(false);
    for (QWidget *w : std::initializer_list<QWidget *> { chk_dyxp, cob_dyj, cob_zk })
        w->setFont(plain);

    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // The check spans columns 1 to 3, aligned with the fields that follow the captions.
    grid->addWidget(chk_dyxp, 0, 1, 1, 3);
    grid->addWidget(boldLabel(QStringLiteral("打印机："), cob_dyj, group), 1, 0);
    grid->addWidget(cob_dyj, 1, 1);
    grid->addWidget(boldLabel(QStringLiteral("纸宽："), cob_zk, group), 1, 2);
    grid->addWidget(cob_zk, 1, 3);
    grid->setColumnStretch(1, 1);
    return group;
}

void TxtcsFrm::fillPrinters(const QString &chosen)
{
    cob_dyj->clear();
    // Item data is the printer name, and an empty string stands for the system default, so
    // currentData gives exactly what is stored.
    cob_dyj->addItem(QStringLiteral("（系统默认打印机）"), QString());
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        cob_dyj->addItem(name, name);
    // A printer not there today (switched off, removed) stays chosen until the operator changes it.
    if (!chosen.isEmpty() && cob_dyj->findData(chosen) < 0)
        cob_dyj->addItem(chosen, chosen);
    // If no item matches, findData gives -1 and qMax falls back to the default entry.
    cob_dyj->setCurrentIndex(qMax(0, cob_dyj->findData(chosen)));
}

void TxtcsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only program-made shows and hides run FormShow and FormClose, so minimising and restoring
    // keep edits that are not yet saved.
    if (!event->spontaneous())
        FormShow();
}

void TxtcsFrm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormClose();
}

void TxtcsFrm::FormShow()
{
    // saved_ is reset on each show and set only after a successful write.
    saved_ = false;
    load();
    edt_jfl->setFocus();
}

void TxtcsFrm::FormClose()
{
    // What was not saved is dropped: the next show reads the row afresh.
    rowId_ = QVariant();
    storedPassword_.clear();
    shownPassword_.clear();
    edt_dxmm->clear();
}

void TxtcsFrm::load()
{
    const SystemSettings s = Settings::read();
    rowId_ = s.id;
    // A rate that was never stored shows an empty box, and saving an empty box stores 1 unit.
    edt_jfl->setText(s.pointsRateStored ? s.pointsRate.toPlainString() : QString());
    chk_usepsw->setChecked(s.usePassword);
    chk_showall->setChecked(s.showAllFeatures);
    chk_dyxp->setChecked(s.receipt.print);
    fillPrinters(s.receipt.printer);
    // A stored width other than 58 or 80 gives -1, which leaves the box with no selection.
    cob_zk->setCurrentIndex(cob_zk->findData(s.receipt.paperWidth));
    chk_czsendmsg->setChecked(s.rechargeSms);
    chk_xfsendmsg->setChecked(s.consumeSms);
    chk_dhjfsendmsg->setChecked(s.redeemSms);
    memo_czmsg->setPlainText(s.rechargeTemplate);
    memo_xfmsg->setPlainText(s.consumeTemplate);
    memo_dhjfmsg->setPlainText(s.redeemTemplate);
    edt_dxzhanghao->setText(s.smsAccount);
    storedPassword_ = s.smsPassword;
    // A value that cannot be opened (another key) shows empty and is kept unless a new one is typed.
    shownPassword_ = Secret::open(storedPassword_).value_or(QString());
    edt_dxmm->setText(shownPassword_);
}

void TxtcsFrm::ToolButton9Click()
{
    // An empty rate is saved as 1 unit. Text that Money::parse rejects throws AppError before
    // anything is written, and the message quotes the box's untrimmed text.
    const QString rateText = trimText(edt_jfl->text());
    Money rate = Money::fromUnits(1);
    if (!rateText.isEmpty()) {
        const std::optional<Money> parsed = Money::parse(rateText);
        if (!parsed)
            throw AppError(QStringLiteral("“") + edt_jfl->text() + QStringLiteral("”不是有效的积分率，参数未保存。"));
        rate = *parsed;
    }
    // The limits are 200 for each template and 100 for the account and the password, checked
    // before the row is built.
    checkLength(memo_czmsg->toPlainText(), 200, QStringLiteral("充值时发送短信内容"));
    checkLength(memo_xfmsg->toPlainText(), 200, QStringLiteral("消费时发送短信内容"));
    checkLength(memo_dhjfmsg->toPlainText(), 200, QStringLiteral("兑换积分时发送短信内容"));
    checkLength(edt_dxzhanghao->text(), 100, QStringLiteral("短信帐号"));
    checkLength(edt_dxmm->text(), 100, QStringLiteral("短信密码"));
    // An unchanged sealed value is kept (it may be sealed with a key this user cannot open); a value
    // found in clear is sealed now.
    const QString password = edt_dxmm->text() == shownPassword_ && Secret::isSealed(storedPassword_)
        ? storedPassword_
        : Secret::seal(edt_dxmm->text());

    SystemSettings s;
    // rowId_ from the last load is carried as the row's id into Settings::write.
    s.id = rowId_;
    s.pointsRate = rate;
    s.usePassword = chk_usepsw->isChecked();
    s.showAllFeatures = chk_showall->isChecked();
    s.receipt.print = chk_dyxp->isChecked();
    // Empty data means the system default printer.
    s.receipt.printer = cob_dyj->currentData().toString();
    s.receipt.paperWidth = cob_zk->currentData().toInt();
    s.rechargeSms = chk_czsendmsg->isChecked();
    s.consumeSms = chk_xfsendmsg->isChecked();
    s.redeemSms = chk_dhjfsendmsg->isChecked();
    s.rechargeTemplate = memo_czmsg->toPlainText();
    s.consumeTemplate = memo_xfmsg->toPlainText();
    s.redeemTemplate = memo_dhjfmsg->toPlainText();
    s.smsAccount = edt_dxzhanghao->text();
    s.smsPassword = password;
    Settings::write(s);
    saved_ = true;
    Prompt::warn(QStringLiteral("系统参数已经被保存了！"));
    // Reloading also replaces both password copies with what was just stored, so the next save
    // compares against them.
    load(); // editing goes on with the row as stored
}

// close() hides the dialog, and that program-made hide runs FormClose.
void TxtcsFrm::ToolButton17Click() { close(); }

// Each of these buttons appends a fixed tag to its group's template: the recharge template here,
// the consume template from ToolButton5, the redeem template from ToolButton6. The tags are
// written exactly as spelled.
void TxtcsFrm::ToolButton1Click() { appendPlaceholder(memo_czmsg, QStringLiteral("[CardNO.]")); }
void TxtcsFrm::ToolButton2Click() { appendPlaceholder(memo_czmsg, QStringLiteral("[Date]")); }
void TxtcsFrm::ToolButton4Click() { appendPlaceholder(memo_czmsg, QStringLiteral("[RechargeAmount]")); }
void TxtcsFrm::ToolButton3Click() { appendPlaceholder(memo_czmsg, QStringLiteral("[Blance]")); }
void TxtcsFrm::ToolButton5Click() { appendPlaceholder(memo_xfmsg, QStringLiteral("[CardNO.]")); }
void TxtcsFrm::btn_2Click() { appendPlaceholder(memo_xfmsg, QStringLiteral("[Date]")); }
void TxtcsFrm::btn_3Click() { appendPlaceholder(memo_xfmsg, QStringLiteral("[ConsumeAmount]")); }
void TxtcsFrm::btn_4Click() { appendPlaceholder(memo_xfmsg, QStringLiteral("[Blance]")); }
void TxtcsFrm::btn_5Click() { appendPlaceholder(memo_xfmsg, QStringLiteral("[Points]")); }
void TxtcsFrm::btn_6Click() { appendPlaceholder(memo_xfmsg, QStringLiteral("[PointsBlance]")); }
void TxtcsFrm::ToolButton6Click() { appendPlaceholder(memo_dhjfmsg, QStringLiteral("[CardNO.]")); }
void TxtcsFrm::ToolButton7Click() { appendPlaceholder(memo_dhjfmsg, QStringLiteral("[Date]")); }
void TxtcsFrm::ToolButton8Click() { appendPlaceholder(memo_dhjfmsg, QStringLiteral("[Gift]")); }
void TxtcsFrm::ToolButton10Click() { appendPlaceholder(memo_dhjfmsg, QStringLiteral("[Points]")); }
void TxtcsFrm::ToolButton11Click() { appendPlaceholder(memo_dhjfmsg, QStringLiteral("[PointsBlance]")); }
