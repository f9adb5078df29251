/*
 * Reverses one consumption record with a reason. setRecord loads the record's id and shown fields
 * and empties the reason. apply refuses a blank reason, then runs Reversal::ReverseConsumption
 * through pending_ and reports the outcome.
 */
#include "queries/reverseconsumptiondialog.h"

#include "core/reversal.h"
#include "ui/application.h"
#include "ui/formlayout.h"
#include "ui/prompt.h"

#include <QLineEdit>

ReverseConsumptionDialog::ReverseConsumptionDialog(QWidget *parent)
    : CorrectionForm(parent, "cxxfFrm", QStringLiteral("冲销消费记录"), QStringLiteral("冲销"))
{
    cardNumberEdit = shownField("edt_hykh");
    timeEdit = shownField("edt_rq");
    consumptionEdit = shownField("edt_xfnr");
    reasonEdit = makeNamedEdit(this, "edt_cxyy");
    reasonEdit->setMaxLength(200);
    setForm(makeFormGrid(this,
        { { "会员卡号：", cardNumberEdit }, { "消费日期：", timeEdit }, { "消费内容：", consumptionEdit },
            { "冲销原因：", reasonEdit } }));
}

// The id is kept for apply; the focus goes to the reason, the only field to fill.
void ReverseConsumptionDialog::setRecord(const QVariant &id, const QString &cardNo, const QString &time, const QString &what)
{
    id_ = id;
    cardNumberEdit->setText(cardNo);
    timeEdit->setText(time);
    consumptionEdit->setText(what);
    // A long content text is shown from its start.
    consumptionEdit->setCursorPosition(0);
    reasonEdit->clear();
    reasonEdit->setFocus();
}

bool ReverseConsumptionDialog::apply()
{
    // A reason of spaces alone counts as empty and is refused with false.
    if (reasonEdit->text().trimmed().isEmpty()) {
        refuseInput(reasonEdit, QStringLiteral("请输入冲销原因！"));
        return false;
    }
    // The id and the untrimmed reason, joined by a newline, go to pending_.run together with the
    // call that receives the operator.
    const QString what = id_.toString() + u'\n' + reasonEdit->text();
    const QString notice = pending_.run(
        what, [&](const QString &op) { return Reversal::ReverseConsumption(id_, reasonEdit->text(), op); });
    // An empty notice means success; any other notice is shown as it is. Either way the result is
    // true.
    Prompt::warn(notice.isEmpty() ? QStringLiteral("冲销成功！") : notice);
    return true;
}
