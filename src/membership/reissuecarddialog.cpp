/*
 * Shows one member card in a correction form and moves it to a new card number. setCard fills the
 * summary fields from a member-list row, clears the new number and resets newCardNo_. apply then
 * refuses a blank number, runs Members::ReissueCard through pending_, records the number and shows
 * either a built success message or the notice the write returned.
 */
#include "membership/reissuecarddialog.h"

#include "core/members.h"
#include "data/money.h"
#include "data/text.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/prompt.h"

#include <QLineEdit>

ReissueCardDialog::ReissueCardDialog(QWidget *parent)
    : CorrectionForm(parent, "bkFrm", QStringLiteral("补办会员卡"), QStringLiteral("补卡"))
{
    oldCardNumberEdit = shownField("edt_ykh");
    nameEdit = shownField("edt_xm");
    balanceEdit = shownField("edt_kn");
    newCardNumberEdit = makeNamedEdit(this, "edt_xkh");
    newCardNumberEdit->setMaxLength(50);
    setForm(makeFormGrid(this,
        { { "原卡号：", oldCardNumberEdit }, { "姓名：", nameEdit }, { "卡内余额：", balanceEdit },
            { "新卡号：", newCardNumberEdit } }));
}

void ReissueCardDialog::setCard(const QVariantMap &row)
{
    id_ = row.value(QStringLiteral("id"));
    // Cleared so newCardNo() stays empty unless apply gets past the write for this card.
    newCardNo_.clear();
    oldCardNumberEdit->setText(row.value(QStringLiteral("hykh")).toString());
    nameEdit->setText(row.value(QStringLiteral("xm")).toString());
    balanceEdit->setText(QStringLiteral("可用次数 ") + QString::number(row.value(QStringLiteral("sycs")).toLongLong())
        + QStringLiteral("，余额 ") + Money::fromDbOrZero(row.value(QStringLiteral("ye"))).format00()
        + QStringLiteral("，积分 ") + Money::fromDbOrZero(row.value(QStringLiteral("jf"))).toPlainString());
    newCardNumberEdit->clear();
    newCardNumberEdit->setFocus();
}

bool ReissueCardDialog::apply()
{
    const QString number = trimText(newCardNumberEdit->text());
    if (number.isEmpty()) {
        refuseInput(newCardNumberEdit, QStringLiteral("请输入新卡号！"));
        return false;
    }
    // The key joins the card id and the trimmed new number with a newline, e.g. "17\nB200"; if run
    // throws, newCardNo_ keeps its cleared value.
    const QString notice = pending_.run(
        id_.toString() + u'\n' + number, [&](const QString &op) { return Members::ReissueCard(id_, number, op); });
    newCardNo_ = number;
    // An empty notice gives the built message, e.g. old card A100 and new card B200 give
    // 补卡成功！原卡A100已作废，新卡号为B200。
    Prompt::warn(notice.isEmpty() ? QStringLiteral("补卡成功！原卡") + oldCardNumberEdit->text()
                + QStringLiteral("已作废，新卡号为") + number + QStringLiteral("。")
                                  : notice);
    return true;
}
