/*
 * Edits an order's car model and remark, and creates the order on its first save. setOrder fills
 * the dialog and takes the car model the caller remembered; each show reloads the model list from
 * cxda and selects the order's model. save updates the header or adds the order, then offers to
 * reprice its services when the model differs from the remembered one. The member card and name
 * rows are hidden, but their text still travels through save.
 */
#include "orders/orderheaderdialog.h"

#include "data/dmcode.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

OrderHeaderDialog::OrderHeaderDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("yyxxlrFrm"));
    setWindowTitle(QStringLiteral("营业信息录入"));
    setFixedSize(531, 235);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    carModelCombo = new QComboBox(this);
    carModelCombo->setObjectName(QStringLiteral("cob_cx"));
    // Not editable, so only listed models can be chosen.
    carModelCombo->setEditable(false);
    remarkEdit = makeNamedEdit(this, "edt_bz");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(makeFormGrid(this, { { "消费车型：", carModelCombo }, { "备注：", remarkEdit } }));
    layout->addStretch(1);

    // The order's member is set at checkout: these rows are never seen nor reached.
    cardNumberEdit = makeNamedEdit(this, "edt_hykh");
    nameEdit = makeNamedEdit(this, "edt_xm");
    nameEdit->setReadOnly(true);
    for (auto [caption, edit] : { std::pair { "会员卡号：", cardNumberEdit }, std::pair { "姓名：", nameEdit } }) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(edit);
        // Hidden rather than removed, so setOrder and save still carry the member fields.
        label->hide();
        edit->hide();
    }

    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("btn_1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    for (QPushButton *b : { saveButton, cancelButton })
        b->setAutoDefault(false);
    layout->addLayout(makeFormButtonRow(saveButton, cancelButton));

    connectHandler(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connectHandler(cardNumberEdit, &QLineEdit::returnPressed, this, [this] { lookUpByCard(); });
    // Any change to the card number empties the name, which belongs to the card that was looked
    // up.
    connectHandler(cardNumberEdit, &QLineEdit::textChanged, this, [this] { clearName(); });
}

void OrderHeaderDialog::setOrder(const Orders::Order &order, const QString &rememberedCarModel)
{
    order_ = order;
    remembered_ = rememberedCarModel;
    // Reset so a cancelled showing reports no id.
    savedId_ = QVariant();
    remarkEdit->setText(order.bz);
    // The card number is set before the name: setting it empties the name through textChanged, so
    // the reverse order would lose the name.
    cardNumberEdit->setText(order.hykh);
    nameEdit->setText(order.xm);
}

void OrderHeaderDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { prepareForShow(); });
}

void OrderHeaderDialog::prepareForShow()
{
    // Reloaded at each show, so the list reflects cxda at that moment.
    carModelCombo->clear();
    QSqlQuery q = dm().exec(QStringLiteral("select * from cxda "));
    while (q.next())
        carModelCombo->addItem(q.value(QStringLiteral("cx")).toString());
    selectCarModel(order_.cx);
    carModelCombo->setFocus();
}

void OrderHeaderDialog::selectCarModel(const QString &cx)
{
    // A model not in the list shows nothing, as there is nothing to choose it by.
    carModelCombo->setCurrentIndex(carModelCombo->findText(cx, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void OrderHeaderDialog::save()
{
    const QString cx = carModelCombo->currentText();
    // A model the list lacks selects nothing, leaving currentText empty, so saving is refused
    // here.
    if (trimText(cx).isEmpty()) {
        refuseInput(carModelCombo, QStringLiteral("请选择消费车型否则系统无法准确的确定消费金额！"));
        return;
    }
    Orders::Order order = order_;
    order.cx = cx;
    order.bz = remarkEdit->text();
    order.hykh = cardNumberEdit->text();
    order.xm = nameEdit->text();
    // An order with an id is updated; a new one gets its id and order number from addOrder.
    if (order.id.isValid()) {
        Orders::saveHeader(order);
    } else {
        const Orders::Stored stored = Orders::addOrder(order);
        order.id = stored.id;
        order.yybh = stored.yybh;
    }
    order_ = order;
    savedId_ = order.id;
    // Repricing runs only after the order is stored and has its number. An empty remembered model
    // asks nothing; remembered A and chosen B asks, chosen A does not.
    if (!remembered_.isEmpty() && remembered_ != trimText(cx)
        && Prompt::ask(QStringLiteral("车型已经发生改变，是否让系统自动更新服务价格？")))
        Orders::repriceOrder(order.yybh, order.cx);
    accept();
}

void OrderHeaderDialog::cancel() { reject(); }

void OrderHeaderDialog::lookUpByCard()
{
    const QString card = trimText(cardNumberEdit->text());
    if (card.isEmpty())
        return;
    QSqlQuery q = dm().exec(QStringLiteral("select hykh,cx from hyda where hykh=:hykh"), { { "hykh", card } });
    // Zero or several cards with this number change nothing.
    if (!q.next())
        return;
    const QString hykh = q.value(0).toString();
    const QString cx = q.value(1).toString();
    if (q.next())
        return;
    q.finish();
    // Writing the stored number empties the name through textChanged; the card's model becomes the
    // order's model and is selected in the list.
    cardNumberEdit->setText(hykh);
    order_.cx = cx;
    selectCarModel(cx);
}

void OrderHeaderDialog::clearName() { nameEdit->clear(); }
