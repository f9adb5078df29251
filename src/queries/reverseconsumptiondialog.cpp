#include "queries/reverseconsumptiondialog.h"

#include "core/reversal.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/prompt.h"

#include <QLineEdit>

ReverseConsumptionDialog::ReverseConsumptionDialog(QWidget *parent)
    : CorrectionForm(parent, "cxxfFrm", QStringLiteral("冲销消费记录"), QStringLiteral("冲销"))
{
    edt_hykh = shownField("edt_hykh");
    edt_rq = shownField("edt_rq");
    edt_xfnr = shownField("edt_xfnr");
    edt_cxyy = makeNamedEdit(this, "edt_cxyy");
    edt_cxyy->setMaxLength(200);
    setForm(makeFormGrid(this,
        { { "会员卡号：", edt_hykh }, { "消费日期：", edt_rq }, { "消费内容：", edt_xfnr },
            { "冲销原因：", edt_cxyy } }));
}

void ReverseConsumptionDialog::setRecord(const QVariant &id, const QString &cardNo, const QString &time, const QString &what)
{
    id_ = id;
    edt_hykh->setText(cardNo);
    edt_rq->setText(time);
    edt_xfnr->setText(what);
    edt_xfnr->setCursorPosition(0);
    edt_cxyy->clear();
    edt_cxyy->setFocus();
}

bool ReverseConsumptionDialog::apply()
{
    if (edt_cxyy->text().trimmed().isEmpty()) {
        refuseInput(edt_cxyy, QStringLiteral("请输入冲销原因！"));
        return false;
    }
    const QString what = id_.toString() + u'\n' + edt_cxyy->text();
    const QString notice = pending_.run(
        what, [&](const QString &op) { return Reversal::ReverseConsumption(id_, edt_cxyy->text(), op); });
    Prompt::warn(notice.isEmpty() ? QStringLiteral("冲销成功！") : notice);
    return true;
}
