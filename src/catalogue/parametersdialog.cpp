/*
 * Edits the single settings row: each programmatic show reads it through Settings::read into the
 * widgets, and Save checks the inputs, copies every widget into a SystemSettings, writes it with
 * Settings::write and reads it back. The SMS password is kept sealed with Secret, and the text
 * shown is compared with what was opened to decide whether the stored value is kept. Payment
 * methods take a separate path: their add, rename and remove buttons write through Payments at
 * once, whether or not the settings are saved. Template buttons are found by object name once all
 * groups exist, and each appends one placeholder token to its box.
 */
#include "catalogue/parametersdialog.h"

#include "core/checkout.h"
#include "core/limits.h"
#include "core/payments.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "data/money.h"
#include "data/secret.h"
#include "data/text.h"
#include "ui/handler.h"
#include "ui/receipt.h"
#include "ui/prompt.h"
#include "ui/toolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The password box shows each character as "*".
class StarStyle : public QProxyStyle {
public:
    // Answers only the password-character hint and passes every other hint to the base style.
    int styleHint(
        StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The label is the buddy's caption, so its mnemonic moves focus to that widget.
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

// The object name lets the check box be found with findChild.
QCheckBox *makeCheck(const char *name, const QString &text, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Replaces the whole text with the old text plus the token; e.g. "Hi " becomes "Hi [Date]".
void appendPlaceholder(QPlainTextEdit *memo, const QString &placeholder)
{
    // At the very end, wherever the caret is.
    memo->setPlainText(memo->toPlainText() + placeholder);
}

} // namespace

ParametersDialog::ParametersDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("xtcsFrm"));
    setWindowTitle(QStringLiteral("系统参数"));
    resize(800, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolBar *bar = makeToolBar(this);
    // The object names given here are the ones findChild searches further down; they must not be
    // reused by template buttons.
    saveButton = addToolButton(bar, "ToolButton9", QStringLiteral("保存参数"), QStringLiteral("tb_save"));
    bar->addSeparator();
    closeButton = addToolButton(bar, "ToolButton17", QStringLiteral("关闭"), QStringLiteral("tb_close"));
    layout->addWidget(bar);

    pointsRateEdit = new QLineEdit(this);
    pointsRateEdit->setObjectName(QStringLiteral("edt_jfl"));
    cardPasswordCheck = makeCheck("chk_usepsw", QStringLiteral("刷卡时提示输入密码"), this);
    smsAccountEdit = new QLineEdit(this);
    smsAccountEdit->setObjectName(QStringLiteral("edt_dxzhanghao"));
    smsPasswordEdit = new QLineEdit(this);
    smsPasswordEdit->setObjectName(QStringLiteral("edt_dxmm"));
    // Password echo hides the text; StarStyle then sets the echo character.
    smsPasswordEdit->setEchoMode(QLineEdit::Password);
    auto *star = new StarStyle;
    // QWidget::setStyle does not take ownership, so the style is parented to the box to be deleted
    // with it.
    star->setParent(smsPasswordEdit);
    smsPasswordEdit->setStyle(star);

    auto *grid = new QGridLayout();
    grid->setContentsMargins(16, 8, 24, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Three rows: points rate with the card-password check, SMS account with the show-all check,
    // and SMS password; the two right columns share the spare width.
    grid->addWidget(boldLabel(QStringLiteral("积分率："), pointsRateEdit, this), 0, 0);
    grid->addWidget(pointsRateEdit, 0, 1);
    grid->addWidget(cardPasswordCheck, 0, 2);
    grid->addWidget(boldLabel(QStringLiteral("短信帐号："), smsAccountEdit, this), 1, 0);
    grid->addWidget(smsAccountEdit, 1, 1);
    showAllCheck = makeCheck("chk_showall", QStringLiteral("显示全部功能"), this);
    grid->addWidget(showAllCheck, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("短信密码："), smsPasswordEdit, this), 2, 0);
    grid->addWidget(smsPasswordEdit, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    // The receipt group and reminders panel stack on the left, the reminders taking the spare
    // height; the till group stands beside them at its fixed width.
    receiptGroup = makeReceiptGroup();
    auto *receiptRow = new QVBoxLayout();
    receiptRow->setContentsMargins(16, 4, 24, 12);
    receiptRow->addWidget(receiptGroup);
    auto *remindersRow = new QVBoxLayout();
    remindersRow->setContentsMargins(16, 0, 24, 12);
    remindersRow->addWidget(makeRemindersPanel());
    auto *leftColumn = new QVBoxLayout();
    leftColumn->addLayout(receiptRow);
    leftColumn->addLayout(remindersRow, 1);
    // Beside the rest: the screen keeps its height on a 768-line display.
    auto *tillColumn = new QVBoxLayout();
    tillColumn->setContentsMargins(0, 4, 16, 12);
    tillColumn->addWidget(makeTillGroup());
    tillColumn->addStretch(1);
    auto *columns = new QHBoxLayout();
    columns->setSpacing(0);
    columns->addLayout(leftColumn, 1);
    columns->addLayout(tillColumn);
    layout->addLayout(columns, 1);

    // Hidden and outside the window: in this layout the templates and switches change only
    // through clear data or in the database itself.
    rechargeSmsCheck = makeCheck("chk_czsendmsg", QStringLiteral("充值时发送短信"), this);
    consumeSmsCheck = makeCheck("chk_xfsendmsg", QStringLiteral("消费时发送短信"), this);
    redeemSmsCheck = makeCheck("chk_dhjfsendmsg", QStringLiteral("兑换积分发短信"), this);
    rechargeTemplateGroup = makeTemplateGroup("sGroupBox1", QStringLiteral("充值时发送短信内容"), rechargeTemplateEdit,
        { { "ToolButton1", QStringLiteral("插入卡号") }, { "ToolButton2", QStringLiteral("插入日期") },
            { "ToolButton4", QStringLiteral("充值金额") }, { "ToolButton3", QStringLiteral("卡内余额") } });
    rechargeTemplateEdit->setObjectName(QStringLiteral("memo_czmsg"));
    consumeTemplateGroup = makeTemplateGroup("sGroupBox2", QStringLiteral("消费时发送短信内容"), consumeTemplateEdit,
        { { "ToolButton5", QStringLiteral("插入卡号") }, { "btn_2", QStringLiteral("插入日期") },
            { "btn_3", QStringLiteral("消费金额") }, { "btn_4", QStringLiteral("卡内余额") },
            { "btn_5", QStringLiteral("插入积分") }, { "btn_6", QStringLiteral("剩余积分") } });
    consumeTemplateEdit->setObjectName(QStringLiteral("memo_xfmsg"));
    redeemTemplateGroup = makeTemplateGroup("sGroupBox3", QStringLiteral("兑换积分时发送短信内容"), redeemTemplateEdit,
        { { "ToolButton6", QStringLiteral("插入卡号") }, { "ToolButton7", QStringLiteral("插入日期") },
            { "ToolButton8", QStringLiteral("插入礼品") }, { "ToolButton10", QStringLiteral("插入积分") },
            { "ToolButton11", QStringLiteral("剩余积分") } });
    redeemTemplateEdit->setObjectName(QStringLiteral("memo_dhjfmsg"));
    // The hidden widgets are stacked from the top at x 1000: the checks at 0, 30 and 60, then the
    // groups at 90, 270 and 450.
    int top = 0;
    for (QWidget *w : std::initializer_list<QWidget *> { rechargeSmsCheck, consumeSmsCheck, redeemSmsCheck }) {
        w->setGeometry(1000, top, 200, 24);
        top += 30;
        w->hide();
    }
    for (QGroupBox *g : { rechargeTemplateGroup, consumeTemplateGroup, redeemTemplateGroup }) {
        g->setGeometry(1000, top, 520, 170);
        top += 180;
        g->hide();
    }

    // Each name must match a button made by makeTemplateGroup before this loop, the reminder
    // buttons included through makeRemindersPanel; findChild searches all descendants and takes
    // the first match, so names must be unique among them.
    const std::pair<const char *, void (ParametersDialog::*)()> handlers[] = {
        { "ToolButton1", &ParametersDialog::insertRechargeCardNumber },
        { "ToolButton2", &ParametersDialog::insertRechargeDate },
        { "ToolButton4", &ParametersDialog::insertRechargeAmount },
        { "ToolButton3", &ParametersDialog::insertRechargeBalance },
        { "ToolButton5", &ParametersDialog::insertConsumeCardNumber },
        { "btn_2", &ParametersDialog::insertConsumeDate },
        { "btn_3", &ParametersDialog::insertConsumeAmount },
        { "btn_4", &ParametersDialog::insertConsumeBalance },
        { "btn_5", &ParametersDialog::insertConsumePoints },
        { "btn_6", &ParametersDialog::insertConsumePointsBalance },
        { "ToolButton6", &ParametersDialog::insertRedeemCardNumber },
        { "ToolButton7", &ParametersDialog::insertRedeemDate },
        { "ToolButton8", &ParametersDialog::insertRedeemGift },
        { "ToolButton10", &ParametersDialog::insertRedeemPoints },
        { "ToolButton11", &ParametersDialog::insertRedeemPointsBalance },
        { "btn_txkh", &ParametersDialog::insertExpiryCardNumber },
        { "btn_txxm", &ParametersDialog::insertExpiryName },
        { "btn_txrq", &ParametersDialog::insertExpiryDate },
        { "btn_srkh", &ParametersDialog::insertBirthdayCardNumber },
        { "btn_srxm", &ParametersDialog::insertBirthdayName },
    };
    for (const auto &[name, handler] : handlers) {
        auto *button = findChild<QToolButton *>(QString::fromLatin1(name));
        // The member pointer is captured by value, so each button keeps its own handler after the
        // loop.
        connectHandler(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    }
    connectHandler(addMethodButton, &QPushButton::clicked, this, [this] { addMethod(); });
    connectHandler(renameMethodButton, &QPushButton::clicked, this, [this] { renameMethod(); });
    connectHandler(removeMethodButton, &QPushButton::clicked, this, [this] { removeMethod(); });
    // Picking a method copies its name into the box, so renaming starts from the current name.
    connectHandler(methodList, &QListWidget::currentTextChanged, this,
        [this](const QString &name) { methodNameEdit->setText(name); });
    connectHandler(saveButton, &QToolButton::clicked, this, [this] { save(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { close(); });
}

// memo is set through the reference, so the caller's member holds the new box once this returns.
QGroupBox *ParametersDialog::makeTemplateGroup(const char *name, const QString &title, QPlainTextEdit *&memo,
    const QList<std::pair<const char *, QString>> &buttons)
{
    auto *group = new QGroupBox(title, this);
    group->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(group);
    QToolBar *bar = makeToolBar(group);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each button gets the tb_add icon but shows only its caption.
    for (const auto &[buttonName, caption] : buttons)
        addToolButton(bar, buttonName, caption, QStringLiteral("tb_add"))->setToolButtonStyle(Qt::ToolButtonTextOnly);
    memo = new QPlainTextEdit(group);
    // The accessible name carries the title, since the box has no label of its own.
    memo->setAccessibleName(title + QStringLiteral("："));
    layout->addWidget(bar);
    layout->addWidget(memo, 1);
    return group;
}

QGroupBox *ParametersDialog::makeReceiptGroup()
{
    auto *group = new QGroupBox(QStringLiteral("小票打印"), this);
    group->setObjectName(QStringLiteral("grp_xpdy"));
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    printReceiptCheck = makeCheck("chk_dyxp", QStringLiteral("打印小票"), group);
    printerCombo = new QComboBox(group);
    printerCombo->setObjectName(QStringLiteral("cob_dyj"));
    paperWidthCombo = new QComboBox(group);
    paperWidthCombo->setObjectName(QStringLiteral("cob_zk"));
    // The data, 58 or 80, is what load looks up with findData and save stores; a stored width not
    // in the list leaves no entry chosen.
    paperWidthCombo->addItem(QStringLiteral("58毫米"), 58);
    paperWidthCombo->addItem(QStringLiteral("80毫米"), 80);
    // The labels are bold; what the operator chooses is not.
    QFont plain = bold;
    plain.setBold(false);
    for (QWidget *w : std::initializer_list<QWidget *> { printReceiptCheck, printerCombo, paperWidthCombo })
        w->setFont(plain);

    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(printReceiptCheck, 0, 1, 1, 3);
    grid->addWidget(boldLabel(QStringLiteral("打印机："), printerCombo, group), 1, 0);
    grid->addWidget(printerCombo, 1, 1);
    grid->addWidget(boldLabel(QStringLiteral("纸宽："), paperWidthCombo, group), 1, 2);
    grid->addWidget(paperWidthCombo, 1, 3);
    grid->setColumnStretch(1, 1);
    return group;
}

QGroupBox *ParametersDialog::makeTillGroup()
{
    tillGroup = new QGroupBox(QStringLiteral("收款方式与金额取整"), this);
    tillGroup->setObjectName(QStringLiteral("grp_skfs"));
    methodList = new QListWidget(tillGroup);
    methodList->setObjectName(QStringLiteral("lst_skfs"));
    methodList->setAccessibleName(QStringLiteral("收款方式："));
    methodList->setMinimumHeight(150);
    methodNameEdit = new QLineEdit(tillGroup);
    methodNameEdit->setObjectName(QStringLiteral("edt_skfs"));
    addMethodButton = new QPushButton(QStringLiteral("增加"), tillGroup);
    addMethodButton->setObjectName(QStringLiteral("btn_addskfs"));
    renameMethodButton = new QPushButton(QStringLiteral("改名"), tillGroup);
    renameMethodButton->setObjectName(QStringLiteral("btn_renameskfs"));
    removeMethodButton = new QPushButton(QStringLiteral("删除"), tillGroup);
    removeMethodButton->setObjectName(QStringLiteral("btn_delskfs"));
    roundingCombo = new QComboBox(tillGroup);
    roundingCombo->setObjectName(QStringLiteral("cob_jeqz"));
    // Each rounding is stored as its enum value in int form, which load looks up and save casts
    // back.
    for (Checkout::Rounding r : Checkout::roundings())
        roundingCombo->addItem(Checkout::roundingName(r), int(r));

    auto *grid = new QGridLayout(tillGroup);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->addWidget(methodList, 0, 0, 1, 3);
    grid->addWidget(boldLabel(QStringLiteral("名称："), methodNameEdit, tillGroup), 1, 0);
    grid->addWidget(methodNameEdit, 1, 1, 1, 2);
    auto *buttons = new QHBoxLayout();
    for (QPushButton *b : { addMethodButton, renameMethodButton, removeMethodButton })
        buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 3);
    grid->addWidget(boldLabel(QStringLiteral("金额取整："), roundingCombo, tillGroup), 3, 0);
    grid->addWidget(roundingCombo, 3, 1, 1, 2);
    // A fixed width keeps the till column from taking space from the left column.
    tillGroup->setFixedWidth(240);
    return tillGroup;
}

// Rebuilds the list from Payments::methods, keeping each id in the item's data, and makes current
// the item whose id equals current.
void ParametersDialog::loadMethods(const QVariant &current)
{
    methodList->clear();
    for (const Payments::Method &m : Payments::methods()) {
        auto *item = new QListWidgetItem(m.name, methodList);
        item->setData(Qt::UserRole, m.id);
        if (m.id == current)
            methodList->setCurrentItem(item);
    }
}

void ParametersDialog::addMethod()
{
    // The name is taken from the box as typed and written at once; the returned id becomes the
    // current item after the reload.
    const QVariant id = Payments::AddMethod(methodNameEdit->text());
    loadMethods(id);
}

// Warns and returns null when no method is chosen; callers stop on null.
QListWidgetItem *ParametersDialog::chosenMethod()
{
    QListWidgetItem *item = methodList->currentItem();
    if (!item)
        Prompt::warn(QStringLiteral("请先选择收款方式！"));
    return item;
}

// The id is read before the reload, since loadMethods clears the list and deletes the old items.
void ParametersDialog::renameMethod()
{
    QListWidgetItem *item = chosenMethod();
    if (!item)
        return;
    const QVariant id = item->data(Qt::UserRole);
    Payments::RenameMethod(id, methodNameEdit->text());
    loadMethods(id);
}

void ParametersDialog::removeMethod()
{
    QListWidgetItem *item = chosenMethod();
    if (!item)
        return;
    // The question names the method; saying no leaves it in place.
    if (!Prompt::ask(QStringLiteral("确定要删除收款方式“") + item->text() + QStringLiteral("”吗？")))
        return;
    Payments::RemoveMethod(item->data(Qt::UserRole));
    // After a removal no method is chosen, and the box is cleared so the old name is not reused by
    // mistake.
    loadMethods(QVariant());
    methodNameEdit->clear();
}

QWidget *ParametersDialog::makeRemindersPanel()
{
    auto *group = new QGroupBox(QStringLiteral("会员提醒短信"), this);
    group->setObjectName(QStringLiteral("grp_hytx"));
    expiryDaysSpin = new QSpinBox(group);
    expiryDaysSpin->setObjectName(QStringLiteral("spn_txts"));
    // Days before expiry, from 0 to 365; the label beside it says 0 means no reminder.
    expiryDaysSpin->setRange(0, 365);
    expiryDaysSpin->setSuffix(QStringLiteral(" 天"));
    birthdaySmsCheck = makeCheck("chk_srsendmsg", QStringLiteral("会员生日当天发送祝福短信"), group);
    expiryTemplateGroup = makeTemplateGroup("grp_txmsg", QStringLiteral("到期提醒短信内容"), expiryTemplateEdit,
        { { "btn_txkh", QStringLiteral("插入卡号") }, { "btn_txxm", QStringLiteral("插入姓名") },
            { "btn_txrq", QStringLiteral("到期日期") } });
    expiryTemplateEdit->setObjectName(QStringLiteral("memo_txmsg"));
    birthdayTemplateGroup = makeTemplateGroup("grp_srmsg", QStringLiteral("生日祝福短信内容"), birthdayTemplateEdit,
        { { "btn_srkh", QStringLiteral("插入卡号") }, { "btn_srxm", QStringLiteral("插入姓名") } });
    birthdayTemplateEdit->setObjectName(QStringLiteral("memo_srmsg"));
    // A fixed height of 52 keeps both reminder templates short so the panel fits beside the till
    // column.
    for (QPlainTextEdit *memo : { expiryTemplateEdit, birthdayTemplateEdit })
        memo->setFixedHeight(52);

    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(boldLabel(QStringLiteral("到期前提醒："), expiryDaysSpin, group), 0, 0);
    grid->addWidget(expiryDaysSpin, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("0 表示不提醒"), group), 0, 2);
    grid->addWidget(birthdaySmsCheck, 0, 3);
    grid->addWidget(expiryTemplateGroup, 1, 0, 1, 4);
    grid->addWidget(birthdayTemplateGroup, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    return group;
}

// The first entry, the system default, carries an empty name, so an empty chosen name selects
// index 0.
void ParametersDialog::fillPrinters(const QString &chosen)
{
    printerCombo->clear();
    printerCombo->addItem(QStringLiteral("（系统默认打印机）"), QString());
    for (const QString &name : receiptPrinterNames())
        printerCombo->addItem(name, name);
    // A printer not there today (switched off, removed) stays chosen until the operator changes it.
    if (!chosen.isEmpty() && printerCombo->findData(chosen) < 0)
        printerCombo->addItem(chosen, chosen);
    // qMax keeps the index at 0 or above even if findData finds nothing.
    printerCombo->setCurrentIndex(qMax(0, printerCombo->findData(chosen)));
}

void ParametersDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore, so only a programmatic
    // show reloads and drops unsaved edits.
    if (!event->spontaneous())
        prepareForShow();
}

void ParametersDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Only a programmatic hide clears the row and password state, not a minimise.
    if (!event->spontaneous())
        finishOnClose();
}

void ParametersDialog::prepareForShow()
{
    // saved_ starts false on each show and becomes true only after a write.
    saved_ = false;
    load();
    // Focus starts on the points rate, the first box.
    pointsRateEdit->setFocus();
}

void ParametersDialog::finishOnClose()
{
    // What was not saved is dropped: the next show reads the row afresh.
    rowId_ = QVariant();
    // The sealed value, the opened text and the box are all cleared, so the password stays in
    // memory only while the screen is shown.
    storedPassword_.clear();
    shownPassword_.clear();
    smsPasswordEdit->clear();
}

void ParametersDialog::load()
{
    const SystemSettings s = Settings::read();
    rowId_ = s.id;
    // With no rate stored the box is empty, and save then stores Money::fromUnits(1).
    pointsRateEdit->setText(s.pointsRateStored ? s.pointsRate.toPlainString() : QString());
    cardPasswordCheck->setChecked(s.usePassword);
    showAllCheck->setChecked(s.showAllFeatures);
    printReceiptCheck->setChecked(s.receipt.print);
    fillPrinters(s.receipt.printer);
    // findData gives -1 for a width not in the combo, which leaves no entry chosen.
    paperWidthCombo->setCurrentIndex(paperWidthCombo->findData(s.receipt.paperWidth));
    rechargeSmsCheck->setChecked(s.rechargeSms);
    consumeSmsCheck->setChecked(s.consumeSms);
    redeemSmsCheck->setChecked(s.redeemSms);
    rechargeTemplateEdit->setPlainText(s.rechargeTemplate);
    consumeTemplateEdit->setPlainText(s.consumeTemplate);
    redeemTemplateEdit->setPlainText(s.redeemTemplate);
    expiryDaysSpin->setValue(s.expiryReminderDays);
    expiryTemplateEdit->setPlainText(s.expiryTemplate);
    birthdaySmsCheck->setChecked(s.birthdaySms);
    birthdayTemplateEdit->setPlainText(s.birthdayTemplate);
    // The stored rounding is looked up by its int value among the entries made in makeTillGroup.
    roundingCombo->setCurrentIndex(roundingCombo->findData(int(s.rounding)));
    // Methods are reloaded with none chosen, and the name box is cleared to match.
    loadMethods(QVariant());
    methodNameEdit->clear();
    smsAccountEdit->setText(s.smsAccount);
    // The sealed form is kept so save can tell whether the password was changed.
    storedPassword_ = s.smsPassword;
    // A value that cannot be opened (another key) shows empty and is kept unless a new one is typed.
    shownPassword_ = Secret::open(storedPassword_).value_or(QString());
    smsPasswordEdit->setText(shownPassword_);
}

void ParametersDialog::save()
{
    // An empty or blank box stores the default rate; any other text must parse or the save stops
    // with an AppError before anything is written.
    const QString rateText = trimText(pointsRateEdit->text());
    Money rate = Money::fromUnits(1);
    if (!rateText.isEmpty()) {
        const std::optional<Money> parsed = Money::parse(rateText);
        if (!parsed)
            throw AppError(
                QStringLiteral("“") + pointsRateEdit->text() + QStringLiteral("”不是有效的积分率，参数未保存。"));
        rate = *parsed;
    }
    // The lengths are checked after the rate and before anything is written: 200 for each
    // template, 100 for the account and password.
    checkLength(rechargeTemplateEdit->toPlainText(), 200, QStringLiteral("充值时发送短信内容"));
    checkLength(consumeTemplateEdit->toPlainText(), 200, QStringLiteral("消费时发送短信内容"));
    checkLength(redeemTemplateEdit->toPlainText(), 200, QStringLiteral("兑换积分时发送短信内容"));
    checkLength(expiryTemplateEdit->toPlainText(), 200, QStringLiteral("到期提醒短信内容"));
    checkLength(birthdayTemplateEdit->toPlainText(), 200, QStringLiteral("生日祝福短信内容"));
    checkLength(smsAccountEdit->text(), 100, QStringLiteral("短信帐号"));
    checkLength(smsPasswordEdit->text(), 100, QStringLiteral("短信密码"));
    // An unchanged sealed value is kept (it may be sealed with a key this user cannot open); a value
    // found in clear is sealed now.
    const QString password = smsPasswordEdit->text() == shownPassword_ && Secret::isSealed(storedPassword_)
        ? storedPassword_
        : Secret::seal(smsPasswordEdit->text());

    SystemSettings s;
    // The row id comes from the last load, so the write targets the row that was read.
    s.id = rowId_;
    s.pointsRate = rate;
    s.usePassword = cardPasswordCheck->isChecked();
    s.showAllFeatures = showAllCheck->isChecked();
    s.receipt.print = printReceiptCheck->isChecked();
    // An empty printer name stands for the system default entry.
    s.receipt.printer = printerCombo->currentData().toString();
    s.receipt.paperWidth = paperWidthCombo->currentData().toInt();
    s.rechargeSms = rechargeSmsCheck->isChecked();
    s.consumeSms = consumeSmsCheck->isChecked();
    s.redeemSms = redeemSmsCheck->isChecked();
    s.rechargeTemplate = rechargeTemplateEdit->toPlainText();
    s.consumeTemplate = consumeTemplateEdit->toPlainText();
    s.redeemTemplate = redeemTemplateEdit->toPlainText();
    s.expiryReminderDays = expiryDaysSpin->value();
    s.expiryTemplate = expiryTemplateEdit->toPlainText();
    s.birthdaySms = birthdaySmsCheck->isChecked();
    s.birthdayTemplate = birthdayTemplateEdit->toPlainText();
    s.smsAccount = smsAccountEdit->text();
    s.smsPassword = password;
    // Cast back from the int kept in the entry's data.
    s.rounding = Checkout::Rounding(roundingCombo->currentData().toInt());
    Settings::write(s);
    // Set before the message and the reload, so a later close can see that a write happened.
    saved_ = true;
    Prompt::warn(QStringLiteral("系统参数已经被保存了！"));
    load(); // editing goes on with the row as stored
}

// Each insert handler appends one fixed token to the end of its template box; the card-number
// token serves all five templates and the date token the first three.
void ParametersDialog::insertRechargeCardNumber()
{
    appendPlaceholder(rechargeTemplateEdit, QStringLiteral("[CardNO.]"));
}
void ParametersDialog::insertRechargeDate() { appendPlaceholder(rechargeTemplateEdit, QStringLiteral("[Date]")); }
void ParametersDialog::insertRechargeAmount()
{
    appendPlaceholder(rechargeTemplateEdit, QStringLiteral("[RechargeAmount]"));
}
// The token is written exactly as it stands here; the consume template uses the same one.
void ParametersDialog::insertRechargeBalance() { appendPlaceholder(rechargeTemplateEdit, QStringLiteral("[Blance]")); }
void ParametersDialog::insertConsumeCardNumber()
{
    appendPlaceholder(consumeTemplateEdit, QStringLiteral("[CardNO.]"));
}
void ParametersDialog::insertConsumeDate() { appendPlaceholder(consumeTemplateEdit, QStringLiteral("[Date]")); }
void ParametersDialog::insertConsumeAmount()
{
    appendPlaceholder(consumeTemplateEdit, QStringLiteral("[ConsumeAmount]"));
}
void ParametersDialog::insertConsumeBalance() { appendPlaceholder(consumeTemplateEdit, QStringLiteral("[Blance]")); }
void ParametersDialog::insertConsumePoints() { appendPlaceholder(consumeTemplateEdit, QStringLiteral("[Points]")); }
// Appends the points-balance token to the consume template; the redeem template uses the same
// token.
void ParametersDialog::insertConsumePointsBalance()
{
    appendPlaceholder(consumeTemplateEdit, QStringLiteral("[PointsBlance]"));
}
void ParametersDialog::insertRedeemCardNumber() { appendPlaceholder(redeemTemplateEdit, QStringLiteral("[CardNO.]")); }
void ParametersDialog::insertRedeemDate() { appendPlaceholder(redeemTemplateEdit, QStringLiteral("[Date]")); }
void ParametersDialog::insertRedeemGift() { appendPlaceholder(redeemTemplateEdit, QStringLiteral("[Gift]")); }
void ParametersDialog::insertRedeemPoints() { appendPlaceholder(redeemTemplateEdit, QStringLiteral("[Points]")); }
void ParametersDialog::insertRedeemPointsBalance()
{
    appendPlaceholder(redeemTemplateEdit, QStringLiteral("[PointsBlance]"));
}
// The expiry and birthday templates share the card-number and name tokens; only the expiry
// template has a date token.
void ParametersDialog::insertExpiryCardNumber() { appendPlaceholder(expiryTemplateEdit, QStringLiteral("[CardNO.]")); }
void ParametersDialog::insertExpiryName() { appendPlaceholder(expiryTemplateEdit, QStringLiteral("[Name]")); }
void ParametersDialog::insertExpiryDate() { appendPlaceholder(expiryTemplateEdit, QStringLiteral("[ExpireDate]")); }
void ParametersDialog::insertBirthdayCardNumber()
{
    appendPlaceholder(birthdayTemplateEdit, QStringLiteral("[CardNO.]"));
}
void ParametersDialog::insertBirthdayName() { appendPlaceholder(birthdayTemplateEdit, QStringLiteral("[Name]")); }
