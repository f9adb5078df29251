#include "membership/issuecarddialog.h"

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

IssueCardDialog::IssueCardDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("blhykFrm"));
    setWindowTitle(QStringLiteral("办理会员卡"));
    setFixedSize(426, 519);
    QVBoxLayout *outer = makeBannerColumn(this, QStringLiteral(":/img/blhyk_banner.svg"), 426);

    edt_hykh = makeNamedEdit(this, "edt_hykh");
    edt_xm = makeNamedEdit(this, "edt_xm");
    edt_sj = makeNamedEdit(this, "edt_sj");
    cob_cx = new QComboBox(this);
    cob_cx->setObjectName(QStringLiteral("cob_cx"));
    cob_cx->setEditable(true);
    cob_cx->setInsertPolicy(QComboBox::NoInsert); // a typed model is added by the issue, not by Enter
    edt_cphm = makeNamedEdit(this, "edt_cphm");
    edt_mm = makeStarredEdit(this, "edt_mm");
    edt_hdmm = makeStarredEdit(this, "edt_hdmm");
    edt_czje = makeNamedEdit(this, "edt_czje");
    edt_kycs = makeNamedEdit(this, "edt_kycs");

    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", edt_hykh },
            { "姓名：", edt_xm },
            { "手机：", edt_sj },
            { "车型：", cob_cx },
            { "车牌号码：", edt_cphm },
            { "密码：", edt_mm },
            { "核对密码：", edt_hdmm },
            { "充值金额：", edt_czje },
            { "可用次数：", edt_kycs },
        });
    outer->addLayout(grid);
    outer->addStretch(1);

    btn_1 = new QPushButton(QStringLiteral("办卡(&B)"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_2 = new QPushButton(QStringLiteral("取消(&X)"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    QHBoxLayout *buttons = makeFormButtonRow(btn_1, btn_2);
    outer->addLayout(buttons);

    tabOrder_ = { edt_hykh, edt_xm, edt_sj, cob_cx, edt_cphm, edt_mm, edt_hdmm, edt_czje, edt_kycs, btn_1, btn_2 };
    for (int i = 1; i < tabOrder_.size(); ++i)
        setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
    // The screen sees Enter before the edits do; the buttons keep the toolkit's own Enter.
    for (QWidget *w : tabOrder_)
        if (!qobject_cast<QPushButton *>(w))
            w->installEventFilter(this);
    cob_cx->lineEdit()->installEventFilter(this);

    connectHandler(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
}

void IssueCardDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool IssueCardDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QWidget *control = watched == cob_cx->lineEdit() ? cob_cx : qobject_cast<QWidget *>(watched);
            if (FormKeyPress(control))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool IssueCardDialog::FormKeyPress(QWidget *control)
{
    const qsizetype at = tabOrder_.indexOf(control);
    if (at < 0)
        return false;
    tabOrder_[(at + 1) % tabOrder_.size()]->setFocus(Qt::TabFocusReason);
    return true;
}

void IssueCardDialog::FormShow()
{
    cob_cx->clear();
    cob_cx->addItem(QStringLiteral(""));
    guarded([this] {
        QSqlQuery q = dm().exec(QStringLiteral("select cx from cxda"));
        while (q.next())
            cob_cx->addItem(q.value(0).toString());
    });
    cob_cx->setCurrentIndex(0);
    for (QLineEdit *e : { edt_hykh, edt_xm, edt_sj, edt_kycs, edt_czje, edt_mm, edt_hdmm, edt_cphm })
        e->clear();
    edt_hykh->setFocus();
}

void IssueCardDialog::btn_1Click()
{
    const auto refuse = [](const QString &text, QWidget *field, bool select) { refuseInput(field, text, select); };
    const QString cardNo = trimText(edt_hykh->text());
    if (cardNo.isEmpty())
        return refuse(QStringLiteral("请填写会员卡号！"), edt_hykh, false);
    const QString name = trimText(edt_xm->text());
    if (name.isEmpty())
        return refuse(QStringLiteral("请填写姓名项！"), edt_xm, false);
    const QString mobile = trimText(edt_sj->text());
    if (mobile.isEmpty())
        return refuse(QStringLiteral("请填写手机项！"), edt_sj, false);
    const std::optional<Money> amount = Money::parse(edt_czje->text());
    if (!amount)
        return refuse(QStringLiteral("请填写充值金额项，注意数字格式！"), edt_czje, true);
    const std::optional<int> visits = CardLedger::parseVisits(edt_kycs->text());
    if (!visits)
        return refuse(QStringLiteral("请填写可用次数项，注意数字格式！"), edt_kycs, true);
    // A sign may be typed, but a new card never starts below zero.
    if (*amount < Money())
        return refuse(QStringLiteral("充值金额不能为负数！"), edt_czje, true);
    if (*visits < 0)
        return refuse(QStringLiteral("充值次数不能为负数！"), edt_kycs, true);
    // Compared exactly as typed; stored trimmed.
    if (edt_mm->text() != edt_hdmm->text()) {
        Prompt::warn(QStringLiteral("密码与核对密码不符！"));
        edt_mm->clear();
        edt_hdmm->clear();
        edt_mm->setFocus();
        return;
    }
    if (CardLedger::cardNumberTaken(cardNo))
        return refuse(QStringLiteral("该会员卡号已经被占用！"), edt_hykh, true);
    if (CardLedger::mobileTaken(mobile))
        return refuse(QStringLiteral("该手机号已经被占用！"), edt_sj, true);
    const QString carModel = trimText(cob_cx->currentText());
    CardEntry entry;
    entry.cardNo = cardNo;
    entry.name = name;
    entry.mobile = mobile;
    entry.carModel = carModel;
    entry.plate = trimText(edt_cphm->text());
    entry.password = trimText(edt_mm->text());
    entry.amount = *amount;
    entry.visits = *visits;
    CardLedger::checkEntry(entry);
    // Before the question: a model typed here stays listed even when the issue is cancelled.
    CardLedger::AddCarModel(carModel);
    if (!Prompt::ask(QStringLiteral("确定要办理此卡吗？")))
        return;
    const QStringList fields { entry.cardNo, entry.name, entry.mobile, entry.carModel, entry.plate,
        entry.amount.toPlainString(), QString::number(entry.visits) };
    const QString what = fields.join(u'\n');
    const QString notice = pending_.run(what, [&](const QString &op) { return CardLedger::RechargeCard(entry, op); });
    if (!notice.isEmpty())
        Prompt::warn(notice);
    accept();
}

void IssueCardDialog::btn_2Click() { reject(); }
