/*
 * Builds the recharge form and drives it from the keyboard: Enter in the card-number edit looks
 * the holder up in CardLedger and fills the read-only holder fields, and any change of the number
 * empties name and mobile again. The event filter swallows Enter and printable non-digit keys in
 * the amount and visits edits. The 充值 button checks that the card exists, asks for confirmation,
 * parses amount and visits, and passes a CardEntry to CardLedger::RechargeCard through pending_;
 * on success it shows a notice and accepts. Each non-spontaneous show clears the fields and
 * refills the payment methods.
 */
#include "membership/rechargedialog.h"

#include "core/cardledger.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/handler.h"
#include "ui/paymentmethodcombo.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Return is the main-keyboard key and Enter the keypad key; both count.
bool isEnter(const QKeyEvent *event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

} // namespace

RechargeDialog::RechargeDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("hyczFrm"));
    setWindowTitle(QStringLiteral("会员充值"));
    setFixedSize(425, 503);
    QVBoxLayout *outer = makeBannerColumn(this, QStringLiteral(":/img/hycz_banner.svg"), 425);

    cardNumberEdit = makeNamedEdit(this, "edt_hykh");
    nameEdit = makeNamedEdit(this, "edt_xm", false);
    mobileEdit = makeNamedEdit(this, "edt_sj", false);
    carModelCombo = new QComboBox(this);
    carModelCombo->setObjectName(QStringLiteral("cob_cx"));
    carModelCombo->setEditable(true); // shows the card's model as text; the list stays empty
    carModelCombo->setEnabled(false);
    plateEdit = makeNamedEdit(this, "edt_cphm", false);
    amountEdit = makeNamedEdit(this, "edt_czje");
    visitsEdit = makeNamedEdit(this, "edt_kycs");
    paymentMethodCombo = makePaymentMethodCombo(this);

    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", cardNumberEdit },
            { "姓名：", nameEdit },
            { "手机：", mobileEdit },
            { "车型：", carModelCombo },
            { "车牌号码：", plateEdit },
            { "充值金额：", amountEdit },
            { "可用次数：", visitsEdit },
            { "收款方式：", paymentMethodCombo },
        });
    outer->addLayout(grid);
    outer->addStretch(1);

    rechargeButton = new QPushButton(QStringLiteral("充值"), this);
    rechargeButton->setObjectName(QStringLiteral("btn_1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    QHBoxLayout *buttons = makeFormButtonRow(rechargeButton, cancelButton);
    outer->addLayout(buttons);

    // The chain runs card number, amount, visits, payment method, 充值, 取消, so Tab skips the holder
    // fields that the lookup fills.
    setTabOrder(cardNumberEdit, amountEdit);
    setTabOrder(amountEdit, visitsEdit);
    setTabOrder(visitsEdit, paymentMethodCombo);
    setTabOrder(paymentMethodCombo, rechargeButton);
    setTabOrder(rechargeButton, cancelButton);

    cardNumberEdit->installEventFilter(this);
    for (QLineEdit *e : { amountEdit, visitsEdit }) {
        e->installEventFilter(this);
        e->setAttribute(Qt::WA_InputMethodEnabled, false); // typed characters arrive as keys, through the filter
    }
    // Any change of the number, typed or set by code, empties name and mobile; plate and car model
    // keep their text.
    connectHandler(cardNumberEdit, &QLineEdit::textChanged, this, [this] { clearHolder(); });
    connectHandler(rechargeButton, &QPushButton::clicked, this, [this] { recharge(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void RechargeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareForShow();
}

void RechargeDialog::prepareForShow()
{
    for (QLineEdit *e : { cardNumberEdit, nameEdit, mobileEdit, amountEdit, visitsEdit, plateEdit })
        e->clear();
    carModelCombo->setEditText(QString());
    // Refilled on every showing, so the choices are reloaded whenever the form is shown.
    fillPaymentMethods(paymentMethodCombo);
    cardNumberEdit->setFocus();
}

// Only key presses on the three filtered edits are examined; a helper returning true swallows the
// key, otherwise the base filter decides.
bool RechargeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == cardNumberEdit)
            return lookUpOnEnter(key) || QDialog::eventFilter(watched, event);
        if (watched == amountEdit || watched == visitsEdit)
            return refuseNonDigitKey(key) || QDialog::eventFilter(watched, event);
    }
    return QDialog::eventFilter(watched, event);
}

// Every Enter is consumed, even with an empty number, so it never reaches the buttons; other keys
// pass on.
bool RechargeDialog::lookUpOnEnter(QKeyEvent *event)
{
    if (!isEnter(event))
        return false;
    const QString cardNo = trimText(cardNumberEdit->text());
    if (cardNo.isEmpty())
        return true;
    const std::optional<CardHolder> holder = CardLedger::findHolder(cardNo);
    if (!holder) {
        refuseInput(cardNumberEdit, QStringLiteral("该会员卡号不存在！"), true);
        return true;
    }
    nameEdit->setText(holder->name);
    carModelCombo->setEditText(holder->carModel);
    mobileEdit->setText(holder->mobile);
    plateEdit->setText(holder->plate);
    amountEdit->clear();
    visitsEdit->clear();
    // Amount and visits are emptied and focused for the newly found card, so values typed for an
    // earlier card do not carry over.
    amountEdit->setFocus();
    return true;
}

void RechargeDialog::clearHolder()
{
    nameEdit->clear();
    mobileEdit->clear();
}

// Example: a key with text "a" (0x61) is swallowed; "5" passes; Backspace (0x08) and Delete (0x7f)
// carry no printable character and pass.
bool RechargeDialog::refuseNonDigitKey(QKeyEvent *event)
{
    // Enter is let through but has nothing to do here: it must not reach the buttons.
    if (isEnter(event))
        return true;
    // Keys without a printable character (Backspace, arrows, shortcuts such as paste) pass.
    for (const QChar c : event->text())
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && (c < u'0' || c > u'9'))
            return true;
    return false;
}

void RechargeDialog::recharge()
{
    // Checked again at press time, because the number may have been edited after the lookup or
    // never looked up at all.
    if (!CardLedger::cardNumberTaken(trimText(cardNumberEdit->text())))
        return refuseInput(cardNumberEdit, QStringLiteral("该会员卡不存在！"), true);
    if (!Prompt::ask(QStringLiteral("确定要进行充值操作吗？")))
        return;
    const QString name = trimText(nameEdit->text());
    // A conversion the screen does not test goes to the default error report.
    const std::optional<Money> amount = Money::parse(amountEdit->text());
    if (!amount)
        throw AppError(QStringLiteral("充值金额不是有效的数字！"));
    const QString mobile = trimText(mobileEdit->text());
    const std::optional<int> visits = CardLedger::parseVisits(visitsEdit->text());
    if (!visits)
        throw AppError(QStringLiteral("可用次数不是有效的整数！"));
    CardEntry entry;
    entry.cardNo = trimText(cardNumberEdit->text());
    entry.name = name;
    entry.mobile = mobile;
    entry.amount = *amount;
    entry.visits = *visits;
    entry.paymentMethod = chosenPaymentMethod(paymentMethodCombo);
    // Card, amount, visits and payment method joined on four lines describe this recharge to
    // pending_, which passes the op string to the ledger call.
    const QString what = QStringList { entry.cardNo, entry.amount.toPlainString(), QString::number(entry.visits),
        entry.paymentMethod.toString() }
                             .join(u'\n');
    const QString notice = pending_.run(what, [&](const QString &op) { return CardLedger::RechargeCard(entry, op); });
    // An empty notice from the ledger means the plain success text is shown.
    Prompt::warn(notice.isEmpty() ? QStringLiteral("充值成功！") : notice);
    accept();
}

void RechargeDialog::cancel() { reject(); }
