/*
 * Settles one order, either against a member card or as a walk-in sale. The caller sets
 * orderNumber and the two total boxes before showing it; each show clears the member fields and
 * reloads the payment methods. A member is found by pressing Enter in the card-number or mobile
 * box, or through the pick-card callback, and fill shows the card and computes the discounted
 * total from its discount. settle and settleWalkIn check the input, run the charge through
 * pending_.run, close the dialog and print a receipt.
 */
#include "orders/checkoutdialog.h"

#include "core/cardrules.h"
#include "core/checkout.h"
#include "core/frontdesk.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/handler.h"
#include "ui/paymentmethodcombo.h"
#include "ui/prompt.h"
#include "ui/receipt.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool isEnter(const QEvent *event)
{
    // Only reached for KeyPress events, so the cast to QKeyEvent matches the event's real type.
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Up to two rows: enough to tell one from several.
QList<QVariantMap> cardsWhere(const QString &column, const QString &value)
{
    // The column name goes into the SQL twice, as column and as parameter name: hykh gives
    // hykh=:hykh. Only the two literal columns in this file are passed. A result of 0, 1 or 2 rows
    // means none, exactly one, or several.
    QSqlQuery q = dm().exec(
        QStringLiteral("select * from hyda where %1=:%1 order by id limit 2").arg(column), { { column, value } });
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord record = q.record();
        // Each row becomes a map from field name to value, the form fill reads.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), q.value(i));
        rows << row;
    }
    return rows;
}

// Text that does not parse counts as Money(), the same floor settle tests amounts against.
Money moneyOr0(const QString &text) { return Money::parse(text).value_or(Money()); }

} // namespace

CheckoutDialog::CheckoutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("jzFrm"));
    setWindowTitle(QStringLiteral("结帐"));
    setFixedSize(495, 640);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);

    cardNumberEdit = makeNamedEdit(this, "edt_hykh");
    mobileEdit = makeNamedEdit(this, "edt_sj");
    cardTypeEdit = makeNamedEdit(this, "edt_klx");
    nameEdit = makeNamedEdit(this, "edt_xm");
    balanceEdit = makeNamedEdit(this, "edt_ye");
    expiryEdit = makeNamedEdit(this, "edt_yxq");
    discountEdit = makeNamedEdit(this, "edt_zk");
    totalEdit = makeNamedEdit(this, "edt_hjje");
    discountedTotalEdit = makeNamedEdit(this, "edt_zhje");
    paymentMethodCombo = makePaymentMethodCombo(this);
    // Card number and mobile stay editable for lookups, and the discounted total stays editable
    // for the cashier to change.
    for (QLineEdit *e : { cardTypeEdit, nameEdit, balanceEdit, expiryEdit, discountEdit, totalEdit })
        e->setReadOnly(true);
    QPalette red = discountedTotalEdit->palette();
    red.setColor(QPalette::Text, Qt::red);
    discountedTotalEdit->setPalette(red);

    auto *outer = new QVBoxLayout(this);
    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", cardNumberEdit },
            { "手机：", mobileEdit },
            { "卡类型：", cardTypeEdit },
            { "姓名：", nameEdit },
            { "余额：", balanceEdit },
            { "有效期至：", expiryEdit },
            { "折扣：", discountEdit },
            { "合计金额：", totalEdit },
            { "折后金额：", discountedTotalEdit },
            { "收款方式：", paymentMethodCombo },
        });
    grid->setContentsMargins(16, 18, 16, 8);
    grid->setVerticalSpacing(18);
    // The ninth entry's label, 折后金额, is turned red like its box.
    if (auto *label = qobject_cast<QLabel *>(grid->itemAtPosition(8, 0)->widget())) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
    }
    findMemberButton = new QToolButton(this);
    findMemberButton->setObjectName(QStringLiteral("btn1"));
    findMemberButton->setText(QStringLiteral("查找会员"));
    findMemberButton->setIcon(QIcon(QStringLiteral(":/img/tb_query.svg")));
    findMemberButton->setIconSize(QSize(24, 24));
    findMemberButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Spans the card-number and mobile rows, the two boxes a lookup starts from.
    grid->addWidget(findMemberButton, 0, 2, 2, 1, Qt::AlignTop);
    outer->addLayout(grid);
    outer->addStretch(1);

    settleButton = new QPushButton(QStringLiteral("结帐"), this);
    settleButton->setObjectName(QStringLiteral("btn_1"));
    walkInButton = new QPushButton(QStringLiteral("散客结帐"), this);
    walkInButton->setObjectName(QStringLiteral("btn_3"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(16, 8, 16, 16);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    for (QPushButton *b : { settleButton, walkInButton, cancelButton }) {
        b->setMinimumSize(110, 40);
        // With no auto-default button, Enter in a box presses no button by itself.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        buttons->addStretch(1);
    }
    outer->addLayout(buttons);

    cardNumberEdit->installEventFilter(this);
    mobileEdit->installEventFilter(this);
    // textEdited fires only for typing, not for setText, so filling in a found card does not clear
    // it again.
    connectHandler(cardNumberEdit, &QLineEdit::textEdited, this, [this] { forgetLookedUpMember(); });
    connectHandler(findMemberButton, &QToolButton::clicked, this, [this] { findMember(); });
    connectHandler(settleButton, &QPushButton::clicked, this, [this] { settle(); });
    connectHandler(walkInButton, &QPushButton::clicked, this, [this] { settleWalkIn(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void CheckoutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows asked for by the application reset the member fields; restoring a minimised
    // window keeps them.
    if (!event->spontaneous())
        guarded([this] { prepareForShow(); });
}

bool CheckoutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isEnter(event)) {
        if (watched == cardNumberEdit) {
            guarded([this] { lookUpByCard(); });
            // Enter is consumed so it reaches neither the box nor the dialog.
            return true;
        }
        if (watched == mobileEdit) {
            guarded([this] { lookUpByMobile(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CheckoutDialog::clearMember()
{
    // The totals and payment method are kept, since they belong to the order rather than to the
    // member.
    for (QLineEdit *e : { cardNumberEdit, mobileEdit, cardTypeEdit, nameEdit, balanceEdit, expiryEdit, discountEdit })
        e->clear();
}

void CheckoutDialog::prepareForShow()
{
    clearMember();
    // Reloaded on every show.
    fillPaymentMethods(paymentMethodCombo);
    cardNumberEdit->setFocus();
}

void CheckoutDialog::forgetLookedUpMember()
{
    // The shown member belongs to the number looked up; an edited number has to be looked up again.
    for (QLineEdit *e : { cardTypeEdit, nameEdit, balanceEdit, expiryEdit, discountEdit })
        e->clear();
}

void CheckoutDialog::fill(const QVariantMap &card, Found how)
{
    const QString state = card.value(QStringLiteral("zt")).toString();
    // Any state other than 正常 refuses the card and shows nothing of it.
    if (state != QStringLiteral("正常")) {
        refuseInput(cardNumberEdit,
            QStringLiteral("卡号") + card.value(QStringLiteral("hykh")).toString() + QStringLiteral("状态为") + state,
            true);
        return;
    }
    // The box the lookup came from keeps what was typed; a picked card overwrites both card number
    // and mobile.
    if (how != Found::ByCard)
        cardNumberEdit->setText(card.value(QStringLiteral("hykh")).toString());
    cardTypeEdit->setText(card.value(QStringLiteral("klx")).toString());
    nameEdit->setText(card.value(QStringLiteral("xm")).toString());
    if (how != Found::ByMobile)
        mobileEdit->setText(card.value(QStringLiteral("sj")).toString());
    balanceEdit->setText(Money::fromDbOrZero(card.value(QStringLiteral("ye"))).format0());
    expiryEdit->setText(card.value(QStringLiteral("yxq")).toString());
    // The discount follows the card type as shown, formatted to two decimals.
    discountEdit->setText(Checkout::CardDiscount(trimText(cardTypeEdit->text())).format00());
    // The total and the two-decimal discount as shown.
    const Checkout::Rounding rounding = Checkout::rounding();
    const std::optional<Money> due
        = Checkout::amountDue(moneyOr0(totalEdit->text()), moneyOr0(discountEdit->text()), rounding);
    // No amount means it fell outside the allowed range: the box is emptied and refused.
    if (!due) {
        discountedTotalEdit->clear();
        refuseInput(discountedTotalEdit, QStringLiteral("折后金额超出允许的范围，请重新填写！"), false);
        return;
    }
    discountedTotalEdit->setText(Checkout::dueText(*due, rounding));
    // Selected and focused so the cashier can overwrite the due amount at once.
    discountedTotalEdit->selectAll();
    discountedTotalEdit->setFocus();
}

void CheckoutDialog::lookUpByCard()
{
    const QString cardNo = trimText(cardNumberEdit->text());
    if (cardNo.isEmpty())
        return;
    const QList<QVariantMap> cards = cardsWhere(QStringLiteral("hykh"), cardNo);
    // Only a single match fills; none or several leaves the fields as they were.
    if (cards.size() == 1)
        fill(cards.first(), Found::ByCard);
}

void CheckoutDialog::lookUpByMobile()
{
    const QString mobile = trimText(mobileEdit->text());
    if (mobile.isEmpty())
        return;
    const QList<QVariantMap> cards = cardsWhere(QStringLiteral("sj"), mobile);
    // Mobile numbers may be shared: none clears the member, one fills it, several open the picker.
    if (cards.isEmpty())
        clearMember();
    else if (cards.size() == 1)
        fill(cards.first(), Found::ByMobile);
    else
        pickMember();
}

void CheckoutDialog::pickMember()
{
    // The picker is an optional callback given this dialog and its object name; without one
    // nothing opens.
    if (screens().pickCard)
        screens().pickCard(this, QStringLiteral("jzFrm"));
}

// The member list opens only for an operator holding the 会员档案 right.
void CheckoutDialog::findMember()
{
    // The whole member list, as the main window's 会员档案 shows it.
    if (requireRight(QStringLiteral("会员档案")))
        pickMember();
}

void CheckoutDialog::cardRefused()
{
    cardNumberEdit->selectAll();
    cardNumberEdit->setFocus();
}

void CheckoutDialog::cardPicked(const QVariantMap &card) { fill(card, Found::Picked); }

void CheckoutDialog::settle()
{
    // An empty name means no member was filled in, so the card is asked for before anything else.
    if (trimText(nameEdit->text()).isEmpty()) {
        refuseInput(cardNumberEdit, QStringLiteral("请刷会员卡！"), true);
        return;
    }
    const QString cardNo = trimText(cardNumberEdit->text());
    if (cardNo.isEmpty()) {
        refuseInput(cardNumberEdit, QStringLiteral("会员卡号项未填，请填好！"));
        return;
    }
    if (trimText(mobileEdit->text()).isEmpty()) {
        refuseInput(mobileEdit, QStringLiteral("手机项未填，请填好！"));
        return;
    }
    // The card is read again by number; its balance and expiry, not the boxes, decide below.
    const std::optional<Checkout::Card> card = Checkout::findCard(cardNo);
    if (!card) {
        refuseInput(cardNumberEdit, QStringLiteral("没有些会员卡号！"), true);
        return;
    }
    const std::optional<Money> amount = Money::parse(discountedTotalEdit->text());
    // An amount that is unparsable or below Money() is refused; one equal to it is accepted.
    if (!amount || *amount < Money()) {
        refuseInput(discountedTotalEdit, QStringLiteral("请按格式输入折后金额！"), true);
        return;
    }
    // Told before the question; the settlement checks again inside its transaction.
    if (const QString expired = CardRules::expiredRefusal(card->yxq, Clock::now().date()); !expired.isEmpty()) {
        Prompt::warn(expired);
        return;
    }
    // The stored balance, not the whole number shown: no card goes below zero.
    if (*amount > card->ye) {
        Prompt::warn(QStringLiteral("该会员卡余额不足！"));
        return;
    }
    if (!Prompt::ask(QStringLiteral("确定要对此单据进行结帐操作吗？")))
        return;
    const QString name = trimText(nameEdit->text());
    // Points are worked out from the amount actually charged.
    const Money points = Checkout::pointsFor(*amount);
    // Order, card and amount, one per line, describe the charge to pending_.run.
    const QString what = QStringList { orderNumber, cardNo, amount->toPlainString() }.join(u'\n');
    // ChargeCard receives the op string that pending_.run passes to the lambda.
    const Checkout::Settlement settled = pending_.run(what, [&](const QString &op) {
        return Checkout::ChargeCard({ cardNo, trimText(cardTypeEdit->text()), orderNumber, points, *amount,
                                        trimText(mobileEdit->text()), name },
            op);
    });
    // A notice from the settlement is shown but does not stop the receipt.
    if (!settled.notice.isEmpty())
        Prompt::warn(settled.notice);
    // Balance and points come from the settlement result, not from the dialog; the name is masked
    // by FrontDesk::maskName.
    const Receipt receipt { QStringLiteral("会员结帐小票"),
        { QStringLiteral("会员卡号：") + cardNo, QStringLiteral("会员称呼：") + FrontDesk::maskName(name),
            QStringLiteral("单据编号：") + orderNumber, QStringLiteral("消费金额：") + amount->format00(),
            QStringLiteral("卡内余额：") + settled.balance.format00(),
            QStringLiteral("本次积分：") + points.toPlainString(),
            QStringLiteral("剩余积分：") + settled.points.toPlainString(),
            QStringLiteral("结帐时间：") + DbTime::format(settled.at) } };
    // Closed before printing, so the dialog is gone whatever printing does.
    close();
    // The order is settled: the paper can only fail to come out, never undo it.
    printAfterSale(receipt, QStringLiteral("结帐已完成"));
}

void CheckoutDialog::settleWalkIn()
{
    // The walk-in charge is the undiscounted total; if it does not parse, the button does nothing.
    const std::optional<Money> shown = Money::parse(totalEdit->text());
    if (!shown)
        return;
    const QString method = paymentMethodCombo->currentText();
    // An empty combo text means no method was chosen.
    if (method.isEmpty()) {
        Prompt::warn(QStringLiteral("请选择收款方式！"));
        return;
    }
    if (!Prompt::ask(QStringLiteral("确定要对此单据进行散客结帐吗？收款方式：") + method))
        return;
    // The method travels as its id from chosenPaymentMethod; its text is used only for the
    // question and the receipt.
    const Checkout::WalkIn walkIn { orderNumber, chosenPaymentMethod(paymentMethodCombo), *shown };
    const QString what = QStringList { orderNumber, walkIn.methodId.toString(), shown->toPlainString() }.join(u'\n');
    const Checkout::WalkInSettlement settled
        = pending_.run(what, [&](const QString &op) { return Checkout::SettleWalkIn(walkIn, op); });
    if (!settled.notice.isEmpty())
        Prompt::warn(settled.notice);
    // The amount printed is what the settlement returned.
    const Receipt receipt { QStringLiteral("散客结帐小票"),
        { QStringLiteral("单据编号：") + orderNumber, QStringLiteral("消费金额：") + settled.amount.format00(),
            QStringLiteral("收款方式：") + method, QStringLiteral("结帐时间：") + DbTime::format(settled.at) } };
    close();
    printAfterSale(receipt, QStringLiteral("结帐已完成"));
}

// Closes without settling.
void CheckoutDialog::cancel() { close(); }
