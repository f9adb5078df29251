/*
 * Builds the member checkout dialog and runs its settle path. A member is found by card number or
 * mobile on Enter, or through the member browser, and fill copies the card into the read-only
 * fields and works out the discounted amount from the total already in the dialog. Editing the
 * card number empties the shown member, so 结帐 refuses until a lookup fills it again. 结帐 then
 * rechecks the card in storage, charges it through pending_, closes the dialog and prints the
 * receipt last.
 */
#include "orders/jzcode.h"

#include "core/checkout.h"
#include "core/frontdesk.h"
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/receipt.h"
#include "ui/screens.h"
#include "ui/seams.h"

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

// The cast assumes a key press; the caller tests the event type first and only then calls this.
bool isEnter(const QEvent *event)
{
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Up to two rows: enough to tell one from several.
QList<QVariantMap> cardsWhere(const QString &column, const QString &value)
{
    // The column name is pasted into the SQL and also names the bound parameter, so callers pass
    // only fixed column names such as hykh or sj; only the value is bound. Ordering by id keeps
    // the first of several matches stable.
    QSqlQuery q = dm().exec(
        QStringLiteral("select * from hyda where %1=:%1 order by id limit 2").arg(column), { { column, value } });
    // Each row becomes a map keyed by field name, the form fill reads.
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), q.value(i));
        rows << row;
    }
    return rows;
}

// Empty or unparsable text counts as zero, so a missing total gives a due amount of zero rather
// than a refusal.
Money moneyOr0(const QString &text) { return Money::parse(text).value_or(Money()); }

} // namespace

TjzFrm::TjzFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("jzFrm"));
    setWindowTitle(QStringLiteral("结帐"));
    setFixedSize(495, 549);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);

    edt_hykh = makeNamedEdit(this, "edt_hykh");
    edt_sj = makeNamedEdit(this, "edt_sj");
    edt_klx = makeNamedEdit(this, "edt_klx");
    edt_xm = makeNamedEdit(this, "edt_xm");
    edt_ye = makeNamedEdit(this, "edt_ye");
    edt_zk = makeNamedEdit(this, "edt_zk");
    edt_hjje = makeNamedEdit(this, "edt_hjje");
    edt_zhje = makeNamedEdit(this, "edt_zhje");
    // Only the card number, mobile and discounted amount stay editable; the rest come from the
    // card.
    for (QLineEdit *e : { edt_klx, edt_xm, edt_ye, edt_zk, edt_hjje })
        e->setReadOnly(true);
    QPalette red = edt_zhje->palette();
    red.setColor(QPalette::Text, Qt::red);
    edt_zhje->setPalette(red);

    auto *outer = new QVBoxLayout(this);
    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", edt_hykh },
            { "手机：", edt_sj },
            { "卡类型：", edt_klx },
            { "姓名：", edt_xm },
            { "余额：", edt_ye },
            { "折扣：", edt_zk },
            { "合计金额：", edt_hjje },
            { "折后金额：", edt_zhje },
        });
    grid->setContentsMargins(16, 18, 16, 8);
    grid->setVerticalSpacing(18);
    // The grid's eighth row is the 折后金额 label, coloured red to match its field.
    if (auto *label = qobject_cast<QLabel *>(grid->itemAtPosition(7, 0)->widget())) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
    }
    btn1 = new QToolButton(this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setText(QStringLiteral("查找会员"));
    btn1->setIcon(QIcon(QStringLiteral(":/img/tb_query.svg")));
    btn1->setIconSize(QSize(24, 24));
    btn1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The find button spans the card number and mobile rows in the third column.
    grid->addWidget(btn1, 0, 2, 2, 1, Qt::AlignTop);
    outer->addLayout(grid);
    outer->addStretch(1);

    btn_1 = new QPushButton(QStringLiteral("结帐"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_2 = new QPushButton(QStringLiteral("取消"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(16, 8, 16, 16);
    buttons->addStretch(1);
    for (QPushButton *b : { btn_1, btn_2 }) {
        b->setMinimumSize(120, 40);
        // With autoDefault off, focusing a button does not make it the dialog's default, so Enter
        // in the amount box does not press 结帐 by itself.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        buttons->addStretch(1);
    }
    outer->addLayout(buttons);

    edt_hykh->installEventFilter(this);
    edt_sj->installEventFilter(this);
    // textEdited fires only for typing, not for setText, so fill writing the number from a mobile
    // match or a picked card keeps the member it shows.
    connectHandler(edt_hykh, &QLineEdit::textEdited, this, [this] { edt_hykhEdited(); });
    connectHandler(btn1, &QToolButton::clicked, this, [this] { btn1Click(); });
    connectHandler(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
}

void TjzFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for reset the form; a window the system restores keeps its
    // member.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

bool TjzFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows Enter, so it reaches neither the line edit nor the dialog.
    if (event->type() == QEvent::KeyPress && isEnter(event)) {
        if (watched == edt_hykh) {
            guarded([this] { edt_hykhKeyPress(); });
            return true;
        }
        if (watched == edt_sj) {
            guarded([this] { edt_sjKeyPress(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TjzFrm::clearMember()
{
    // The totals are left as they are, so the amount set before showing survives each reset.
    for (QLineEdit *e : { edt_hykh, edt_sj, edt_klx, edt_xm, edt_ye, edt_zk })
        e->clear();
}

void TjzFrm::FormShow()
{
    clearMember();
    edt_hykh->setFocus();
}

void TjzFrm::edt_hykhEdited()
{
    // The shown member belongs to the number looked up; an edited number has to be looked up again.
    for (QLineEdit *e : { edt_klx, edt_xm, edt_ye, edt_zk })
        e->clear();
}

void TjzFrm::fill(const QVariantMap &card, Found how)
{
    // A card in any state but 正常 is refused with its state in the message, and none of its fields
    // are shown.
    const QString state = card.value(QStringLiteral("zt")).toString();
    if (state != QStringLiteral("正常")) {
        refuseInput(edt_hykh,
            QStringLiteral("卡号") + card.value(QStringLiteral("hykh")).toString() + QStringLiteral("状态为") + state,
            true);
        return;
    }
    // A card found by its number keeps the typed text; one found by mobile or picked writes its
    // stored number back. The mobile box follows the same rule below.
    if (how != Found::ByCard)
        edt_hykh->setText(card.value(QStringLiteral("hykh")).toString());
    edt_klx->setText(card.value(QStringLiteral("klx")).toString());
    edt_xm->setText(card.value(QStringLiteral("xm")).toString());
    if (how != Found::ByMobile)
        edt_sj->setText(card.value(QStringLiteral("sj")).toString());
    edt_ye->setText(Money::fromDbOrZero(card.value(QStringLiteral("ye"))).format0());
    // The discount depends only on the card type, read back from the box just filled.
    edt_zk->setText(Checkout::CardDiscount(trimText(edt_klx->text())).format00());
    // The whole total and the two-decimal discount as shown.
    const std::optional<Money> due = moneyOr0(edt_hjje->text()).times(moneyOr0(edt_zk->text()));
    // Example: a total of 120 and a discount of 0.85 give 102. When times yields nothing, the
    // amount box is emptied and the user is sent to it.
    if (!due) {
        edt_zhje->clear();
        refuseInput(edt_zhje, QStringLiteral("折后金额超出允许的范围，请重新填写！"), false);
        return;
    }
    edt_zhje->setText(due->format0());
    // Selected and focused so the cashier can type over the suggested amount before settling.
    edt_zhje->selectAll();
    edt_zhje->setFocus();
}

void TjzFrm::edt_hykhKeyPress()
{
    const QString cardNo = trimText(edt_hykh->text());
    if (cardNo.isEmpty())
        return;
    const QList<QVariantMap> cards = cardsWhere(QStringLiteral("hykh"), cardNo);
    // Zero or two matches do nothing, so an unknown or duplicated card number leaves the fields as
    // they are.
    if (cards.size() == 1)
        fill(cards.first(), Found::ByCard);
}

void TjzFrm::edt_sjKeyPress()
{
    const QString mobile = trimText(edt_sj->text());
    if (mobile.isEmpty())
        return;
    const QList<QVariantMap> cards = cardsWhere(QStringLiteral("sj"), mobile);
    // No match clears the whole member, the typed mobile too; several matches open the browser to
    // choose from.
    if (cards.isEmpty())
        clearMember();
    else if (cards.size() == 1)
        fill(cards.first(), Found::ByMobile);
    else
        showBrowser();
}

void TjzFrm::showBrowser()
{
    MemberBrowser *browser = screens().memberBrowser;
    // Without a browser the request is dropped silently.
    if (!browser)
        return;
    // Registered as the browser's CardPicker, so its choice comes back through cardPicked or
    // cardRefused.
    browser->setCardPicker(this);
    browser->callerName = QStringLiteral("jzFrm");
    showModal(*browser);
}

void TjzFrm::btn1Click()
{
    // The whole member list, as the main window's 会员档案 shows it.
    if (requireRight(QStringLiteral("会员档案")))
        showBrowser();
}

void TjzFrm::cardRefused()
{
    // A refused pick sends the cashier back to the card number, selected for retyping.
    edt_hykh->selectAll();
    edt_hykh->setFocus();
}

void TjzFrm::cardPicked(const QVariantMap &card) { fill(card, Found::Picked); }

void TjzFrm::btn_1Click()
{
    // A name is shown only after fill accepted a card, so an empty name means no looked-up member.
    if (trimText(edt_xm->text()).isEmpty()) {
        refuseInput(edt_hykh, QStringLiteral("请刷会员卡！"), true);
        return;
    }
    const QString cardNo = trimText(edt_hykh->text());
    if (cardNo.isEmpty()) {
        refuseInput(edt_hykh, QStringLiteral("会员卡号项未填，请填好！"));
        return;
    }
    if (trimText(edt_sj->text()).isEmpty()) {
        refuseInput(edt_sj, QStringLiteral("手机项未填，请填好！"));
        return;
    }
    // Looked up again in storage; the stored card, not the shown fields, supplies the balance
    // checked below.
    const std::optional<Checkout::Card> card = Checkout::findCard(cardNo);
    if (!card) {
        refuseInput(edt_hykh, QStringLiteral("没有些会员卡号！"), true);
        return;
    }
    const std::optional<Money> amount = Money::parse(edt_zhje->text());
    // Negative amounts are refused; zero passes.
    if (!amount || *amount < Money()) {
        refuseInput(edt_zhje, QStringLiteral("请按格式输入折后金额！"), true);
        return;
    }
    // The stored balance, not the whole number shown: no card goes below zero.
    if (*amount > card->ye) {
        Prompt::warn(QStringLiteral("该会员卡余额不足！"));
        return;
    }
    if (!Prompt::ask(QStringLiteral("确定要对此单据进行结帐操作吗？")))
        return;
    const QString name = trimText(edt_xm->text());
    // Points are computed from the discounted amount, not from the total.
    const Money points = Checkout::pointsFor(*amount);
    // The order number, card number and amount, one per line, go with the charge to pending_.run,
    // and ChargeCard receives the op string that run supplies.
    const QString what = QStringList { yybh, cardNo, amount->toPlainString() }.join(u'\n');
    const Checkout::Settlement settled = pending_.run(what, [&](const QString &op) {
        return Checkout::ChargeCard(
            { cardNo, trimText(edt_klx->text()), yybh, points, *amount, trimText(edt_sj->text()), name }, op);
    });
    // A non-empty notice is shown as a warning but does not stop the receipt.
    if (!settled.notice.isEmpty())
        Prompt::warn(settled.notice);
    // Balance and remaining points come from the charge's result, not from the values shown before
    // it; the name is masked.
    const Receipt receipt { QStringLiteral("会员结帐小票"),
        { QStringLiteral("会员卡号：") + cardNo, QStringLiteral("会员称呼：") + FrontDesk::maskName(name),
            QStringLiteral("单据编号：") + yybh, QStringLiteral("消费金额：") + amount->format00(),
            QStringLiteral("卡内余额：") + settled.balance.format00(),
            QStringLiteral("本次积分：") + points.toPlainString(),
            QStringLiteral("剩余积分：") + settled.points.toPlainString(),
            QStringLiteral("结帐时间：") + DbTime::format(settled.at) } };
    close();
    // The order is settled: the paper can only fail to come out, never undo it.
    printAfterSale(receipt, QStringLiteral("结帐已完成"));
}

void TjzFrm::btn_2Click() { close(); }
