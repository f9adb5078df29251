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
    edt_ykh = shownField("edt_ykh");
    edt_xm = shownField("edt_xm");
    edt_kn = shownField("edt_kn");
    edt_xkh = makeNamedEdit(this, "edt_xkh");
    edt_xkh->setMaxLength(50);
    setForm(makeFormGrid(
        this, { { "原卡号：", edt_ykh }, { "姓名：", edt_xm }, { "卡内余额：", edt_kn }, { "新卡号：", edt_xkh } }));
}

void ReissueCardDialog::setCard(const QVariantMap &row)
{
    id_ = row.value(QStringLiteral("id"));
    newCardNo_.clear();
    edt_ykh->setText(row.value(QStringLiteral("hykh")).toString());
    edt_xm->setText(row.value(QStringLiteral("xm")).toString());
    edt_kn->setText(QStringLiteral("可用次数 ") + QString::number(row.value(QStringLiteral("sycs")).toLongLong())
        + QStringLiteral("，余额 ") + Money::fromDbOrZero(row.value(QStringLiteral("ye"))).format00()
        + QStringLiteral("，积分 ") + Money::fromDbOrZero(row.value(QStringLiteral("jf"))).toPlainString());
    edt_xkh->clear();
    edt_xkh->setFocus();
}

bool ReissueCardDialog::apply()
{
    const QString number = trimText(edt_xkh->text());
    if (number.isEmpty()) {
        refuseInput(edt_xkh, QStringLiteral("请输入新卡号！"));
        return false;
    }
    const QString notice = pending_.run(
        id_.toString() + u'\n' + number, [&](const QString &op) { return Members::ReissueCard(id_, number, op); });
    newCardNo_ = number;
    Prompt::warn(notice.isEmpty() ? QStringLiteral("补卡成功！原卡") + edt_ykh->text()
                + QStringLiteral("已作废，新卡号为") + number + QStringLiteral("。")
                                  : notice);
    return true;
}
