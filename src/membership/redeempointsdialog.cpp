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

    edt_hykh = makeNamedEdit(this, "edt_hykh");
    cob_klx = new QComboBox(this);
    cob_klx->setObjectName(QStringLiteral("cob_klx"));
    cob_klx->setEditable(true); // shows the card's type as text; the list stays empty
    cob_klx->setEnabled(false);
    edt_xm = makeNamedEdit(this, "edt_xm", false);
    edt_sj = makeNamedEdit(this, "edt_sj", false);
    edt_jf = makeNamedEdit(this, "edt_jf", false);
    edt_dhjf = makeNamedEdit(this, "edt_dhjf");
    edt_lp = makeNamedEdit(this, "edt_lp");

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", edt_hykh },
            { "卡类型：", cob_klx },
            { "姓名：", edt_xm },
            { "手机：", edt_sj },
            { "积分：", edt_jf },
            { "兑换的积分：", edt_dhjf },
            { "兑换的礼品：", edt_lp },
        });
    grid->setContentsMargins(20, 18, 32, 8);
    grid->setVerticalSpacing(18);
    outer->addLayout(grid);
    outer->addStretch(1);

    btn_1 = new QPushButton(QStringLiteral("兑换"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_2 = new QPushButton(QStringLiteral("取消"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    for (QPushButton *b : { btn_1, btn_2 })
        b->setAutoDefault(false);
    outer->addLayout(makeFormButtonRow(btn_1, btn_2));

    setTabOrder(edt_hykh, edt_dhjf);
    setTabOrder(edt_dhjf, edt_lp);
    setTabOrder(edt_lp, btn_1);
    setTabOrder(btn_1, btn_2);

    edt_hykh->installEventFilter(this);
    connectHandler(edt_hykh, &QLineEdit::textChanged, this, [this] { edt_hykhChange(); });
    connectHandler(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
}

void RedeemPointsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

bool RedeemPointsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt_hykh && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { edt_hykhKeyPress(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RedeemPointsDialog::FormShow()
{
    for (QLineEdit *e : { edt_hykh, edt_xm, edt_sj, edt_jf, edt_lp, edt_dhjf })
        e->clear();
    cob_klx->setEditText(QString());
    edt_hykh->setFocus();
}

void RedeemPointsDialog::edt_hykhChange()
{
    cob_klx->setEditText(QString());
    for (QLineEdit *e : { edt_xm, edt_sj, edt_jf })
        e->clear();
}

void RedeemPointsDialog::edt_hykhKeyPress()
{
    const QString cardNo = trimText(edt_hykh->text());
    if (cardNo.isEmpty())
        return;
    const std::optional<Checkout::Card> card = Checkout::findCard(cardNo);
    if (!card) {
        refuseInput(edt_hykh, QStringLiteral("该会员卡号不存在！"), true);
        return;
    }
    edt_xm->setText(card->xm);
    cob_klx->setEditText(card->klx);
    edt_sj->setText(card->sj);
    edt_jf->setText(card->jf.format0());
    // All the stored points, exactly: a rounded-up figure could never be redeemed.
    edt_dhjf->setText(Points::proposedRedemption(card->jf).toPlainString());
    edt_lp->clear();
    edt_lp->setFocus();
}

void RedeemPointsDialog::btn_1Click()
{
    if (trimText(edt_xm->text()).isEmpty()) {
        refuseInput(edt_hykh, QStringLiteral("请刷会员卡！"), true);
        return;
    }
    const std::optional<Money> points = Money::parse(edt_dhjf->text());
    if (!points || *points < Money()) {
        refuseInput(edt_dhjf, QStringLiteral("请按格式输入兑换积分！"), true);
        return;
    }
    const Points::Redemption redemption { trimText(edt_hykh->text()), edt_hykh->text(), *points, edt_dhjf->text(),
        trimText(edt_lp->text()), edt_sj->text() };
    const QString what = QStringList { redemption.cardNo, points->toPlainString(), redemption.gift }.join(u'\n');
    const Points::Outcome out
        = pending_.run(what, [&](const QString &op) { return Points::RedeemPoints(redemption, op); });
    if (out.result == Points::Outcome::Exceeds) {
        refuseInput(edt_dhjf, QStringLiteral("兑换的积分超出剩余积分！"), true);
        return;
    }
    if (out.result == Points::Outcome::NoCard) {
        Prompt::warn(QStringLiteral("会员卡号不存在！"));
        return;
    }
    Prompt::warn(out.notice.isEmpty() ? QStringLiteral("积分已兑换！") : out.notice);
    close();
}

void RedeemPointsDialog::btn_2Click() { close(); }
