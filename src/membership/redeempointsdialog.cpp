/*
 * Builds the points-redemption form. Enter in the card-number edit looks the card up with
 * Checkout::findCard, fills type, name, mobile and points, and proposes a redemption amount; any
 * edit of the number clears those holder fields. The 兑换 button needs a looked-up name and a
 * parsed, non-negative point count. It then runs Points::RedeemPoints through pending_ and acts on
 * the outcome: too many points or an unknown card keep the form open, and any other outcome shows
 * a notice and closes. The show handling and the Enter lookup both run inside guarded.
 */
#include "membership/redeempointsdialog.h"

#include "core/checkout.h"
#include "core/points.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

RedeemPointsDialog::RedeemPointsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dhjfFrm"));
    setWindowTitle(QStringLiteral("兑换积分"));
    setFixedSize(422, 492);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);

    cardNumberEdit = makeNamedEdit(this, "edt_hykh");
    cardTypeCombo = new QComboBox(this);
    cardTypeCombo->setObjectName(QStringLiteral("cob_klx"));
    cardTypeCombo->setEditable(true); // shows the card's type as text; the list stays empty
    cardTypeCombo->setEnabled(false);
    nameEdit = makeNamedEdit(this, "edt_xm", false);
    mobileEdit = makeNamedEdit(this, "edt_sj", false);
    pointsEdit = makeNamedEdit(this, "edt_jf", false);
    redeemedPointsEdit = makeNamedEdit(this, "edt_dhjf");
    giftEdit = makeNamedEdit(this, "edt_lp");

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", cardNumberEdit },
            { "卡类型：", cardTypeCombo },
            { "姓名：", nameEdit },
            { "手机：", mobileEdit },
            { "积分：", pointsEdit },
            { "兑换的积分：", redeemedPointsEdit },
            { "兑换的礼品：", giftEdit },
        });
    grid->setContentsMargins(20, 18, 32, 8);
    grid->setVerticalSpacing(18);
    outer->addLayout(grid);
    outer->addStretch(1);

    redeemButton = new QPushButton(QStringLiteral("兑换"), this);
    redeemButton->setObjectName(QStringLiteral("btn_1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    // With autoDefault off, no button turns default when focused, so Enter in an edit does not
    // press 兑换; the card edit handles Enter itself.
    for (QPushButton *b : { redeemButton, cancelButton })
        b->setAutoDefault(false);
    outer->addLayout(makeFormButtonRow(redeemButton, cancelButton));

    // Tab skips the read-only holder fields and goes from the card number to the fields the user
    // fills in.
    setTabOrder(cardNumberEdit, redeemedPointsEdit);
    setTabOrder(redeemedPointsEdit, giftEdit);
    setTabOrder(giftEdit, redeemButton);
    setTabOrder(redeemButton, cancelButton);

    cardNumberEdit->installEventFilter(this);
    connectHandler(cardNumberEdit, &QLineEdit::textChanged, this, [this] { clearCard(); });
    connectHandler(redeemButton, &QPushButton::clicked, this, [this] { redeem(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void RedeemPointsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { prepareForShow(); });
}

bool RedeemPointsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cardNumberEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed whatever the lookup finds, so it never reaches the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { lookUpByCard(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RedeemPointsDialog::prepareForShow()
{
    for (QLineEdit *e : { cardNumberEdit, nameEdit, mobileEdit, pointsEdit, giftEdit, redeemedPointsEdit })
        e->clear();
    cardTypeCombo->setEditText(QString());
    cardNumberEdit->setFocus();
}

// Clears the type, name, mobile and points; the proposed amount and the gift stay until the next
// lookup or showing.
void RedeemPointsDialog::clearCard()
{
    cardTypeCombo->setEditText(QString());
    for (QLineEdit *e : { nameEdit, mobileEdit, pointsEdit })
        e->clear();
}

void RedeemPointsDialog::lookUpByCard()
{
    const QString cardNo = trimText(cardNumberEdit->text());
    // An empty number does nothing, with no warning.
    if (cardNo.isEmpty())
        return;
    const std::optional<Checkout::Card> card = Checkout::findCard(cardNo);
    if (!card) {
        refuseInput(cardNumberEdit, QStringLiteral("该会员卡号不存在！"), true);
        return;
    }
    nameEdit->setText(card->xm);
    cardTypeCombo->setEditText(card->klx);
    mobileEdit->setText(card->sj);
    pointsEdit->setText(card->jf.format0());
    // All the stored points, exactly: a rounded-up figure could never be redeemed.
    redeemedPointsEdit->setText(Points::proposedRedemption(card->jf).toPlainString());
    giftEdit->clear();
    giftEdit->setFocus();
}

void RedeemPointsDialog::redeem()
{
    // An empty name means no lookup has succeeded since the number last changed, because clearCard
    // empties it on every edit.
    if (trimText(nameEdit->text()).isEmpty()) {
        refuseInput(cardNumberEdit, QStringLiteral("请刷会员卡！"), true);
        return;
    }
    const std::optional<Money> points = Money::parse(redeemedPointsEdit->text());
    // A text that does not parse, or a value below the default Money, sends focus back to the
    // redeemed points edit.
    if (!points || *points < Money()) {
        refuseInput(redeemedPointsEdit, QStringLiteral("请按格式输入兑换积分！"), true);
        return;
    }
    // Built positionally: the trimmed number, the raw number, the parsed points, the raw points
    // text, the trimmed gift and the mobile, in that order.
    const Points::Redemption redemption { trimText(cardNumberEdit->text()), cardNumberEdit->text(), *points,
        redeemedPointsEdit->text(), trimText(giftEdit->text()), mobileEdit->text() };
    const QString what = QStringList { redemption.cardNo, points->toPlainString(), redemption.gift }.join(u'\n');
    const Points::Outcome out
        = pending_.run(what, [&](const QString &op) { return Points::RedeemPoints(redemption, op); });
    // Exceeds and NoCard keep the form open for a correction; any other result shows the notice or
    // the default text and closes the form.
    if (out.result == Points::Outcome::Exceeds) {
        refuseInput(redeemedPointsEdit, QStringLiteral("兑换的积分超出剩余积分！"), true);
        return;
    }
    if (out.result == Points::Outcome::NoCard) {
        Prompt::warn(QStringLiteral("会员卡号不存在！"));
        return;
    }
    Prompt::warn(out.notice.isEmpty() ? QStringLiteral("积分已兑换！") : out.notice);
    close();
}

void RedeemPointsDialog::cancel() { close(); }
