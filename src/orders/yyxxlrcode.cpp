/*
 * Edits the header of an order in a dialog: the car model, chosen from the models in cxda, and a
 * remark. setOrder loads a copy of the order and the model the caller remembered. Each show
 * requested by the program refills the model list and selects the order's model. 保存 adds or
 * updates the order and keeps its id for savedId; when a remembered model differs from the chosen
 * one and the user agrees, it also reprices the order's lines. The card number and name edits stay
 * hidden. A card number entered in them looks up the member and takes the member's car model.
 */
#include "orders/yyxxlrcode.h"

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

TyyxxlrFrm::TyyxxlrFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("yyxxlrFrm"));
    setWindowTitle(QStringLiteral("营业信息录入"));
    setFixedSize(531, 235);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    cob_cx = new QComboBox(this);
    cob_cx->setObjectName(QStringLiteral("cob_cx"));
    // Not editable, so only a model from the list can be chosen.
    cob_cx->setEditable(false);
    edt_bz = makeNamedEdit(this, "edt_bz");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(makeFormGrid(this, { { "消费车型：", cob_cx }, { "备注：", edt_bz } }));
    layout->addStretch(1);

    // The order's member is set at checkout: these rows are never seen nor reached.
    edt_hykh = makeNamedEdit(this, "edt_hykh");
    edt_xm = makeNamedEdit(this, "edt_xm");
    edt_xm->setReadOnly(true);
    for (auto [caption, edit] : { std::pair { "会员卡号：", edt_hykh }, std::pair { "姓名：", edt_xm } }) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(edit);
        label->hide();
        edit->hide();
    }

    btn_1 = new QPushButton(QStringLiteral("保存"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_2 = new QPushButton(QStringLiteral("取消"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    // With auto-default off, Enter presses neither button through the dialog.
    for (QPushButton *b : { btn_1, btn_2 })
        b->setAutoDefault(false);
    layout->addLayout(makeFormButtonRow(btn_1, btn_2));

    connectHandler(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
    connectHandler(edt_hykh, &QLineEdit::returnPressed, this, [this] { edt_hykhKeyPress(); });
    // Any change to the card clears the name, so the name box never shows the name of a different
    // card.
    connectHandler(edt_hykh, &QLineEdit::textChanged, this, [this] { edt_hykhChange(); });
}

void TyyxxlrFrm::setOrder(const Orders::Order &order, const QString &rememberedCarModel)
{
    order_ = order;
    remembered_ = rememberedCarModel;
    // Reset so that a cancelled showing reports no id.
    savedId_ = QVariant();
    edt_bz->setText(order.bz);
    edt_hykh->setText(order.hykh);
    edt_xm->setText(order.xm);
}

void TyyxxlrFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TyyxxlrFrm::FormShow()
{
    // Refilled at each showing, so the list includes models added since the last one.
    cob_cx->clear();
    QSqlQuery q = dm().exec(QStringLiteral("select * from cxda "));
    while (q.next())
        cob_cx->addItem(q.value(QStringLiteral("cx")).toString());
    // Selects order_.cx, which a card lookup may have replaced.
    selectCarModel(order_.cx);
    cob_cx->setFocus();
}

void TyyxxlrFrm::selectCarModel(const QString &cx)
{
    // A model not in the list shows nothing, as there is nothing to choose it by.
    cob_cx->setCurrentIndex(cob_cx->findText(cx, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TyyxxlrFrm::btn_1Click()
{
    // This is empty when no model is selected, for example when the order's model is not in the
    // list.
    const QString cx = cob_cx->currentText();
    if (trimText(cx).isEmpty()) {
        refuseInput(cob_cx, QStringLiteral("请选择消费车型否则系统无法准确的确定消费金额！"));
        return;
    }
    Orders::Order order = order_;
    order.cx = cx;
    order.bz = edt_bz->text();
    order.hykh = edt_hykh->text();
    order.xm = edt_xm->text();
    // An order with an id is updated. Otherwise addOrder returns the stored id and yybh, and that
    // yybh replaces the draft's number.
    if (order.id.isValid()) {
        Orders::saveHeader(order);
    } else {
        const Orders::Stored stored = Orders::addOrder(order);
        order.id = stored.id;
        order.yybh = stored.yybh;
    }
    order_ = order;
    savedId_ = order.id;
    // Example: an order opened with model A and saved as B gets the question. A new order has
    // remembered_ empty and never gets it. Repricing runs only after the header has been stored.
    if (!remembered_.isEmpty() && remembered_ != trimText(cx)
        && Prompt::ask(QStringLiteral("车型已经发生改变，是否让系统自动更新服务价格？")))
        Orders::repriceOrder(order.yybh, order.cx);
    accept();
}

void TyyxxlrFrm::btn_2Click() { reject(); }

void TyyxxlrFrm::edt_hykhKeyPress()
{
    // The lookup acts only on exactly one match. An empty card, no match or more than one match
    // all return without changing anything.
    const QString card = trimText(edt_hykh->text());
    if (card.isEmpty())
        return;
    QSqlQuery q = dm().exec(QStringLiteral("select hykh,cx from hyda where hykh=:hykh"), { { "hykh", card } });
    if (!q.next())
        return;
    const QString hykh = q.value(0).toString();
    const QString cx = q.value(1).toString();
    if (q.next())
        return;
    q.finish();
    // Setting the text fires textChanged, which clears the name box.
    edt_hykh->setText(hykh);
    // The member's model is also kept in order_.cx, so selectCarModel at the next show keeps it.
    order_.cx = cx;
    selectCarModel(cx);
}

void TyyxxlrFrm::edt_hykhChange() { edt_xm->clear(); }
