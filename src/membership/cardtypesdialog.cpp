/*
 * Edits the member card types in the hyklx table through ListEditor. A form with name, discount,
 * kind, validity in months and daily limit sits above a grid of the stored types. setList hands
 * ListEditor the two list queries, the name column and the CardTypes count and remove calls. The
 * showCurrent override copies the grid's current row into the form. The write override checks the
 * form and adds or changes one row through CardTypes.
 */
#include "membership/cardtypesdialog.h"

#include "core/cardtypes.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/footergrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// A null or empty kind lists as 计次卡, and a null validity or daily limit lists as 0. This way the
// kind combo finds a listed item and the spin boxes get numbers.
const QString kList = QStringLiteral("select id,hyklx,zk,coalesce(nullif(lb,''),'计次卡') as lb,coalesce(yxys,0) as "
                                     "yxys,coalesce(mrxc,0) as mrxc from hyklx");
// The stored rows and, at the end, the row being added (not written until it is saved).
const QString kListWithNewRow
    = QStringLiteral("select id,hyklx,zk,coalesce(nullif(lb,''),'计次卡') as lb,coalesce(yxys,0) "
                     "as yxys,coalesce(mrxc,0) as mrxc, 0 as new_row from hyklx union all "
                     "select null, null, null, null, null, null, 1");
} // namespace

CardTypesDialog::CardTypesDialog(QWidget *parent)
    : ListEditor(parent, QStringLiteral("hyklxFrm"), QStringLiteral("会员卡类型"))
{
    setFixedSize(606, 520);
    QVBoxLayout *layout
        = makeLayout(13, QStringLiteral("增加卡型"), QStringLiteral("修改卡型"), QStringLiteral("删除卡型"));

    QFont bold = font();
    bold.setPixelSize(16);
    bold.setBold(true);
    // A right-aligned bold caption whose buddy is the field it names.
    const auto label = [&](const QString &text, QWidget *buddy) {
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
    kindCombo = new QComboBox(this);
    kindCombo->setObjectName(QStringLiteral("cmb_klb"));
    // The only two kinds. showCurrent looks the stored lb text up among these items.
    kindCombo->addItems({ CardRules::visitCard(), CardRules::timeCard() });
    validityMonthsSpin = new QSpinBox(this);
    validityMonthsSpin->setObjectName(QStringLiteral("spn_yxys"));
    // As the side captions say, 0 months means no expiry and 0 a day means no daily limit; the
    // ranges cap them at 120 and 99.
    validityMonthsSpin->setRange(0, 120);
    dailyLimitSpin = new QSpinBox(this);
    dailyLimitSpin->setObjectName(QStringLiteral("spn_mrxc"));
    dailyLimitSpin->setRange(0, 99);
    panel->addWidget(label(QStringLiteral("卡种类："), kindCombo), 2, 0);
    panel->addWidget(kindCombo, 2, 1);
    panel->addWidget(new QLabel(QStringLiteral("期限卡在有效期内刷卡不扣次数"), this), 2, 2);
    panel->addWidget(label(QStringLiteral("有效期（月）："), validityMonthsSpin), 3, 0);
    panel->addWidget(validityMonthsSpin, 3, 1);
    panel->addWidget(new QLabel(QStringLiteral("0 表示不限期"), this), 3, 2);
    panel->addWidget(label(QStringLiteral("每日限次："), dailyLimitSpin), 4, 0);
    panel->addWidget(dailyLimitSpin, 4, 1);
    panel->addWidget(new QLabel(QStringLiteral("0 表示不限次"), this), 4, 2);
    for (QWidget *e :
        std::initializer_list<QWidget *> { cardTypeEdit, discountEdit, kindCombo, validityMonthsSpin, dailyLimitSpin })
        e->setMinimumHeight(26);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(2, 1);
    layout->addLayout(panel);

    cardTypesGrid = new FooterGrid(this);
    cardTypesGrid->setObjectName(QStringLiteral("DBGridEh1"));
    // Keys are the query's column names. showCurrent and write read the current row by these
    // names; write also reads id, which the query selects but no column shows.
    cardTypesGrid->setColumns({
        { QStringLiteral("hyklx"), QStringLiteral("会员卡类型"), 190 },
        { QStringLiteral("zk"), QStringLiteral("折扣"), 80, GridDisplay::Money00, {}, Qt::AlignRight },
        { QStringLiteral("lb"), QStringLiteral("卡种类"), 80 },
        { QStringLiteral("yxys"), QStringLiteral("有效期（月）"), 90, GridDisplay::Integer },
        { QStringLiteral("mrxc"), QStringLiteral("每日限次"), 70, GridDisplay::Integer },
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
    // When fromDb yields no value, the discount edit is emptied rather than keeping the last row's
    // text.
    const std::optional<Money> zk = Money::fromDb(cardTypesGrid->value(QStringLiteral("zk")));
    discountEdit->setText(zk ? zk->toPlainString() : QString());
    const int kind = kindCombo->findText(cardTypesGrid->value(QStringLiteral("lb")).toString());
    // A kind not among the items, including the null lb of the row being added, falls back to the
    // first item.
    kindCombo->setCurrentIndex(kind < 0 ? 0 : kind);
    // toInt of a null gives 0, so the row being added shows no validity and no daily limit.
    validityMonthsSpin->setValue(cardTypesGrid->value(QStringLiteral("yxys")).toInt());
    dailyLimitSpin->setValue(cardTypesGrid->value(QStringLiteral("mrxc")).toInt());
}

// Returns false with the offending field refused and nothing written. It returns true once
// CardTypes::add or change has run.
bool CardTypesDialog::write(bool adding)
{
    // Only the trimmed name must be non-empty; the name passed on is the text as typed.
    if (trimText(cardTypeEdit->text()).isEmpty()) {
        refuseInput(cardTypeEdit, QStringLiteral("请填写会员卡类型项！"));
        return false;
    }
    const std::optional<Money> discount = CardTypes::parseDiscount(discountEdit->text());
    if (!discount) {
        // The third argument is whether the same text parses as plain money, though parseDiscount
        // refused it.
        refuseInput(discountEdit, QStringLiteral("请填写折扣项，格式如：0.8 即八折！"),
            Money::parse(discountEdit->text()).has_value());
        return false;
    }
    // The kind goes in as the combo's display text, next to the two spin box values.
    const CardRules::TypeRule rule { kindCombo->currentText(), validityMonthsSpin->value(), dailyLimitSpin->value() };
    if (adding)
        CardTypes::add(cardTypeEdit->text(), *discount, rule);
    else
        CardTypes::change(cardTypesGrid->value(QStringLiteral("id")), cardTypeEdit->text(), *discount, rule);
    return true;
}
