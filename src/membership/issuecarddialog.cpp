/*
 * Issues a new member card from a form of edits and boxes. Each time the program shows it,
 * prepareForShow refills the car model and card type boxes from the database and clears the edits;
 * while it is open, Enter in a field moves focus along tabOrder_ through the event filter.
 * issueCard checks the entries in form order and stops at the first refusal, then checks that the
 * card number and mobile are free, adds the car model, asks for confirmation and writes the card
 * through pending_.
 */
#include "membership/issuecarddialog.h"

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

IssueCardDialog::IssueCardDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("blhykFrm"));
    setWindowTitle(QStringLiteral("办理会员卡"));
    setFixedSize(426, 593);
    QVBoxLayout *outer = makeBannerColumn(this, QStringLiteral(":/img/blhyk_banner.svg"), 426);

    cardNumberEdit = makeNamedEdit(this, "edt_hykh");
    cardTypeCombo = new QComboBox(this);
    cardTypeCombo->setObjectName(QStringLiteral("cob_klx"));
    nameEdit = makeNamedEdit(this, "edt_xm");
    mobileEdit = makeNamedEdit(this, "edt_sj");
    carModelCombo = new QComboBox(this);
    carModelCombo->setObjectName(QStringLiteral("cob_cx"));
    carModelCombo->setEditable(true);
    carModelCombo->setInsertPolicy(QComboBox::NoInsert); // a typed model is added by the issue, not by Enter
    plateEdit = makeNamedEdit(this, "edt_cphm");
    passwordEdit = makeStarredEdit(this, "edt_mm");
    confirmPasswordEdit = makeStarredEdit(this, "edt_hdmm");
    amountEdit = makeNamedEdit(this, "edt_czje");
    visitsEdit = makeNamedEdit(this, "edt_kycs");
    paymentMethodCombo = makePaymentMethodCombo(this);

    QGridLayout *grid = makeFormGrid(this,
        {
            { "会员卡号：", cardNumberEdit },
            { "卡类型：", cardTypeCombo },
            { "姓名：", nameEdit },
            { "手机：", mobileEdit },
            { "车型：", carModelCombo },
            { "车牌号码：", plateEdit },
            { "密码：", passwordEdit },
            { "核对密码：", confirmPasswordEdit },
            { "充值金额：", amountEdit },
            { "可用次数：", visitsEdit },
            { "收款方式：", paymentMethodCombo },
        });
    outer->addLayout(grid);
    outer->addStretch(1);

    issueButton = new QPushButton(QStringLiteral("办卡(&B)"), this);
    issueButton->setObjectName(QStringLiteral("btn_1"));
    cancelButton = new QPushButton(QStringLiteral("取消(&X)"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    QHBoxLayout *buttons = makeFormButtonRow(issueButton, cancelButton);
    outer->addLayout(buttons);

    // One list serves both the tab chain and Enter handling, so a new control must be added here
    // in its place.
    tabOrder_ = { cardNumberEdit, cardTypeCombo, nameEdit, mobileEdit, carModelCombo, plateEdit, passwordEdit,
        confirmPasswordEdit, amountEdit, visitsEdit, paymentMethodCombo, issueButton, cancelButton };
    // Chains each control to the next, giving Tab the same order Enter follows.
    for (int i = 1; i < tabOrder_.size(); ++i)
        setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
    // The screen sees Enter before the edits do; the buttons keep the toolkit's own Enter.
    for (QWidget *w : tabOrder_)
        if (!qobject_cast<QPushButton *>(w))
            w->installEventFilter(this);
    // The editable combo's key presses arrive at its line edit, not the combo, so that edit needs
    // its own filter; lineEdit() exists only because the combo was made editable above.
    carModelCombo->lineEdit()->installEventFilter(this);

    connectHandler(issueButton, &QPushButton::clicked, this, [this] { issueCard(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void IssueCardDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows caused by the program refill the form, so a window restored by the system keeps
    // what was typed.
    if (!event->spontaneous())
        prepareForShow();
}

bool IssueCardDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // tabOrder_ holds the combo, so a key from its line edit is looked up as the combo.
            QWidget *control = watched == carModelCombo->lineEdit() ? carModelCombo : qobject_cast<QWidget *>(watched);
            // Consumed when the control is in tabOrder_, so neither the field nor the dialog's
            // default button acts on that Enter.
            if (focusNextOnEnter(control))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool IssueCardDialog::focusNextOnEnter(QWidget *control)
{
    const qsizetype at = tabOrder_.indexOf(control);
    // A control outside tabOrder_ keeps the usual Enter handling.
    if (at < 0)
        return false;
    // The modulo keeps the next index in range; Enter in 收款方式 (index 10) moves to the 办卡 button
    // (index 11).
    tabOrder_[(at + 1) % tabOrder_.size()]->setFocus(Qt::TabFocusReason);
    return true;
}

void IssueCardDialog::prepareForShow()
{
    carModelCombo->clear();
    // The empty first entry means no car model is chosen when the form opens.
    carModelCombo->addItem(QStringLiteral(""));
    guarded([this] {
        QSqlQuery q = dm().exec(QStringLiteral("select cx from cxda"));
        while (q.next())
            carModelCombo->addItem(q.value(0).toString());
    });
    carModelCombo->setCurrentIndex(0);
    // Empty: a card without a type, which no discount applies to.
    cardTypeCombo->clear();
    cardTypeCombo->addItem(QStringLiteral(""));
    guarded([this] {
        // Types are offered in the id order of hyklx.
        QSqlQuery q = dm().exec(QStringLiteral("select hyklx from hyklx order by id"));
        while (q.next())
            cardTypeCombo->addItem(q.value(0).toString());
    });
    cardTypeCombo->setCurrentIndex(0);
    fillPaymentMethods(paymentMethodCombo);
    for (QLineEdit *e :
        { cardNumberEdit, nameEdit, mobileEdit, visitsEdit, amountEdit, passwordEdit, confirmPasswordEdit, plateEdit })
        e->clear();
    cardNumberEdit->setFocus();
}

void IssueCardDialog::issueCard()
{
    // Puts the message first to match the calls below; select asks for the refused text to be
    // selected, used for numbers and taken values, not for empty fields.
    const auto refuse = [](const QString &text, QWidget *field, bool select) { refuseInput(field, text, select); };
    const QString cardNo = trimText(cardNumberEdit->text());
    if (cardNo.isEmpty())
        return refuse(QStringLiteral("请填写会员卡号！"), cardNumberEdit, false);
    const QString name = trimText(nameEdit->text());
    if (name.isEmpty())
        return refuse(QStringLiteral("请填写姓名项！"), nameEdit, false);
    const QString mobile = trimText(mobileEdit->text());
    if (mobile.isEmpty())
        return refuse(QStringLiteral("请填写手机项！"), mobileEdit, false);
    // Number checks come after the required texts, so an empty name is reported before a bad
    // amount.
    const std::optional<Money> amount = Money::parse(amountEdit->text());
    if (!amount)
        return refuse(QStringLiteral("请填写充值金额项，注意数字格式！"), amountEdit, true);
    const std::optional<int> visits = CardLedger::parseVisits(visitsEdit->text());
    if (!visits)
        return refuse(QStringLiteral("请填写可用次数项，注意数字格式！"), visitsEdit, true);
    // A sign may be typed, but a new card never starts below zero.
    if (*amount < Money())
        return refuse(QStringLiteral("充值金额不能为负数！"), amountEdit, true);
    if (*visits < 0)
        return refuse(QStringLiteral("充值次数不能为负数！"), visitsEdit, true);
    // Compared exactly as typed; stored trimmed.
    if (passwordEdit->text() != confirmPasswordEdit->text()) {
        Prompt::warn(QStringLiteral("密码与核对密码不符！"));
        passwordEdit->clear();
        confirmPasswordEdit->clear();
        passwordEdit->setFocus();
        return;
    }
    // Uniqueness is checked only after every entry is well-formed and the passwords agree.
    if (CardLedger::cardNumberTaken(cardNo))
        return refuse(QStringLiteral("该会员卡号已经被占用！"), cardNumberEdit, true);
    if (CardLedger::mobileTaken(mobile))
        return refuse(QStringLiteral("该手机号已经被占用！"), mobileEdit, true);
    const QString carModel = trimText(carModelCombo->currentText());
    CardEntry entry;
    entry.cardNo = cardNo;
    entry.cardType = cardTypeCombo->currentText();
    entry.name = name;
    entry.mobile = mobile;
    entry.carModel = carModel;
    entry.plate = trimText(plateEdit->text());
    entry.password = trimText(passwordEdit->text());
    entry.amount = *amount;
    entry.visits = *visits;
    entry.paymentMethod = chosenPaymentMethod(paymentMethodCombo);
    // Runs after the form checks and before the car model is added and the question asked.
    CardLedger::checkEntry(entry);
    // Before the question: a model typed here stays listed even when the issue is cancelled.
    CardLedger::AddCarModel(carModel);
    if (!Prompt::ask(QStringLiteral("确定要办理此卡吗？")))
        return;
    // The entry's values, one per line, form the text pending_ keeps for this write.
    const QStringList fields { entry.cardNo, entry.cardType, entry.name, entry.mobile, entry.carModel, entry.plate,
        entry.amount.toPlainString(), QString::number(entry.visits), entry.paymentMethod.toString() };
    const QString what = fields.join(u'\n');
    // RechargeCard is given the op that run supplies; a non-empty returned notice is shown before
    // the screen closes.
    const QString notice = pending_.run(what, [&](const QString &op) { return CardLedger::RechargeCard(entry, op); });
    if (!notice.isEmpty())
        Prompt::warn(notice);
    // Closes as accepted once the write was handed to pending_, also after a notice.
    accept();
}

void IssueCardDialog::cancel() { reject(); }
