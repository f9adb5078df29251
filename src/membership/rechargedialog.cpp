#include "membership/rechargedialog.h"

#include "core/cardledger.h"
#include "data/dberror.h"
#include "data/dmcode.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

bool isEnter(const QKeyEvent *event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

} // namespace

RechargeDialog::RechargeDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("hyczFrm"));
    setWindowTitle(QStringLiteral("会员充值"));
    setFixedSize(425, 463);
    QVBoxLayout *outer = makeBannerColumn(this, QStringLiteral(":/img/hycz_banner.svg"), 425);

    edt_hykh = makeNamedEdit(this, "edt_hykh");
    edt_xm = makeNamedEdit(this, "edt_xm", false);
    edt_sj = makeNamedEdit(this, "edt_sj", false);
    cob_cx = new QComboBox(this);
    cob_cx->setObjectName(QStringLiteral("cob_cx"));
    cob_cx->setEditable(true); // shows the card's model as text; the list stays empty
    cob_cx->setEnabled(false);
    edt_cphm = makeNamedEdit(this, "edt_cphm", false);
    edt_czje = makeNamedEdit(this, "edt_czje");
    edt_kycs = makeNamedEdit(this, "edt_kycs");

    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", edt_hykh },
            { "姓名：", edt_xm },
            { "手机：", edt_sj },
            { "车型：", cob_cx },
            { "车牌号码：", edt_cphm },
            { "充值金额：", edt_czje },
            { "可用次数：", edt_kycs },
        });
    outer->addLayout(grid);
    outer->addStretch(1);

    btn_1 = new QPushButton(QStringLiteral("充值"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_2 = new QPushButton(QStringLiteral("取消"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    QHBoxLayout *buttons = makeFormButtonRow(btn_1, btn_2);
    outer->addLayout(buttons);

    setTabOrder(edt_hykh, edt_czje);
    setTabOrder(edt_czje, edt_kycs);
    setTabOrder(edt_kycs, btn_1);
    setTabOrder(btn_1, btn_2);

    edt_hykh->installEventFilter(this);
    for (QLineEdit *e : { edt_czje, edt_kycs }) {
        e->installEventFilter(this);
        e->setAttribute(Qt::WA_InputMethodEnabled, false); // typed characters arrive as keys, through the filter
    }
    connectHandler(edt_hykh, &QLineEdit::textChanged, this, [this] { edt_hykhChange(); });
    connectHandler(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
}

void RechargeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void RechargeDialog::FormShow()
{
    for (QLineEdit *e : { edt_hykh, edt_xm, edt_sj, edt_czje, edt_kycs, edt_cphm })
        e->clear();
    cob_cx->setEditText(QString());
    edt_hykh->setFocus();
}

bool RechargeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == edt_hykh)
            return edt_hykhKeyPress(key) || QDialog::eventFilter(watched, event);
        if (watched == edt_czje || watched == edt_kycs)
            return edt_czjeKeyPress(key) || QDialog::eventFilter(watched, event);
    }
    return QDialog::eventFilter(watched, event);
}

bool RechargeDialog::edt_hykhKeyPress(QKeyEvent *event)
{
    if (!isEnter(event))
        return false;
    const QString cardNo = trimText(edt_hykh->text());
    if (cardNo.isEmpty())
        return true;
    const std::optional<CardHolder> holder = CardLedger::findHolder(cardNo);
    if (!holder) {
        refuseInput(edt_hykh, QStringLiteral("该会员卡号不存在！"), true);
        return true;
    }
    edt_xm->setText(holder->name);
    cob_cx->setEditText(holder->carModel);
    edt_sj->setText(holder->mobile);
    edt_cphm->setText(holder->plate);
    edt_czje->clear();
    edt_kycs->clear();
    edt_czje->setFocus();
    return true;
}

void RechargeDialog::edt_hykhChange()
{
    edt_xm->clear();
    edt_sj->clear();
}

bool RechargeDialog::edt_czjeKeyPress(QKeyEvent *event)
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

void RechargeDialog::btn_1Click()
{
    if (!CardLedger::cardNumberTaken(trimText(edt_hykh->text())))
        return refuseInput(edt_hykh, QStringLiteral("该会员卡不存在！"), true);
    if (!Prompt::ask(QStringLiteral("确定要进行充值操作吗？")))
        return;
    const QString name = trimText(edt_xm->text());
    // A conversion the screen does not test goes to the default error report.
    const std::optional<Money> amount = Money::parse(edt_czje->text());
    if (!amount)
        throw AppError(QStringLiteral("充值金额不是有效的数字！"));
    const QString mobile = trimText(edt_sj->text());
    const std::optional<int> visits = CardLedger::parseVisits(edt_kycs->text());
    if (!visits)
        throw AppError(QStringLiteral("可用次数不是有效的整数！"));
    CardEntry entry;
    entry.cardNo = trimText(edt_hykh->text());
    entry.name = name;
    entry.mobile = mobile;
    entry.amount = *amount;
    entry.visits = *visits;
    const QString what
        = QStringList { entry.cardNo, entry.amount.toPlainString(), QString::number(entry.visits) }.join(u'\n');
    const QString notice = pending_.run(what, [&](const QString &op) { return CardLedger::RechargeCard(entry, op); });
    Prompt::warn(notice.isEmpty() ? QStringLiteral("充值成功！") : notice);
    accept();
}

void RechargeDialog::btn_2Click() { reject(); }
