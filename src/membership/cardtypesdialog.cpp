#include "membership/cardtypesdialog.h"

#include "core/cardtypes.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/footergrid.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kList = QStringLiteral("select * from hyklx");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kListWithNewRow
    = QStringLiteral("select *, 0 as new_row from hyklx union all select null, null, null, 1");
} // namespace

CardTypesDialog::CardTypesDialog(QWidget *parent)
    : ListEditor(parent, QStringLiteral("hyklxFrm"), QStringLiteral("会员卡类型"))
{
    setFixedSize(606, 415);
    QVBoxLayout *layout
        = makeLayout(13, QStringLiteral("增加卡型"), QStringLiteral("修改卡型"), QStringLiteral("删除卡型"));

    QFont bold = font();
    bold.setPixelSize(16);
    bold.setBold(true);
    const auto label = [&](const QString &text, QLineEdit *buddy) {
        auto *l = new QLabel(text, this);
        l->setFont(bold);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(buddy);
        return l;
    };
    cardTypeEdit = new QLineEdit(this);
    cardTypeEdit->setObjectName(QStringLiteral("edt_hyklx"));
    discountEdit = new QLineEdit(this);
    discountEdit->setObjectName(QStringLiteral("edt_zk"));
    auto *panel = new QGridLayout();
    panel->setContentsMargins(12, 10, 12, 10);
    panel->setVerticalSpacing(8);
    panel->addWidget(label(QStringLiteral("会员卡类型："), cardTypeEdit), 0, 0);
    panel->addWidget(cardTypeEdit, 0, 1, 1, 2);
    panel->addWidget(label(QStringLiteral("折扣："), discountEdit), 1, 0);
    panel->addWidget(discountEdit, 1, 1);
    auto *hint = new QLabel(QStringLiteral("格式如下：0.8 即八折"), this);
    hint->setObjectName(QStringLiteral("lbl_hint"));
    panel->addWidget(hint, 1, 2);
    for (QLineEdit *e : { cardTypeEdit, discountEdit })
        e->setMinimumHeight(26);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(2, 1);
    layout->addLayout(panel);

    cardTypesGrid = new FooterGrid(this);
    cardTypesGrid->setObjectName(QStringLiteral("DBGridEh1"));
    cardTypesGrid->setColumns({
        { QStringLiteral("hyklx"), QStringLiteral("会员卡类型"), 286 },
        { QStringLiteral("zk"), QStringLiteral("折扣"), 97, GridDisplay::Money00, {}, Qt::AlignRight },
    });
    cardTypesGrid->setFooters({});
    cardTypesGrid->setFindEnabled(true);
    cardTypesGrid->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(cardTypesGrid, 1);

    setList(cardTypesGrid, cardTypeEdit,
        { .list = kList,
            .listWithNewRow = kListWithNewRow,
            .nameField = QStringLiteral("hyklx"),
            .count = &CardTypes::count,
            .remove = &CardTypes::remove });
}

void CardTypesDialog::showCurrent()
{
    cardTypeEdit->setText(cardTypesGrid->value(QStringLiteral("hyklx")).toString());
    const std::optional<Money> zk = Money::fromDb(cardTypesGrid->value(QStringLiteral("zk")));
    discountEdit->setText(zk ? zk->toPlainString() : QString());
}

bool CardTypesDialog::write(bool adding)
{
    if (trimText(cardTypeEdit->text()).isEmpty()) {
        refuseInput(cardTypeEdit, QStringLiteral("请填写会员卡类型项！"));
        return false;
    }
    const std::optional<Money> discount = CardTypes::parseDiscount(discountEdit->text());
    if (!discount) {
        refuseInput(discountEdit, QStringLiteral("请填写折扣项，格式如：0.8 即八折！"),
            Money::parse(discountEdit->text()).has_value());
        return false;
    }
    if (adding)
        CardTypes::add(cardTypeEdit->text(), *discount);
    else
        CardTypes::change(cardTypesGrid->value(QStringLiteral("id")), cardTypeEdit->text(), *discount);
    return true;
}
