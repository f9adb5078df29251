/*
 * Sets up the member consumption query over hyxfjl and adds a 冲销 button that reverses the selected
 * record. The select adds a cxzt column from hyxfcx. Through coalesce, a record that is itself a
 * reversal shows 冲销： with its reason, a reversed record shows 已冲销, and any other record shows an
 * empty string. reverseCurrent checks the right, the selection and Reversal::refusal before
 * opening ReverseConsumptionDialog.
 */
#include "queries/consumptionquery.h"

#include "core/reversal.h"
#include "data/money.h"
#include "queries/reverseconsumptiondialog.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/seams.h"

#include <QToolButton>

namespace {
RecordQuery::Setup setup()
{
    RecordQuery::Setup s;
    s.objectName = QStringLiteral("hyxfcxFrm");
    s.caption = QStringLiteral("会员消费查询");
    s.size = QSize(1024, 738);
    s.cardFilter = true;
    s.exportRight = QStringLiteral("消费查询");
    // A record tells whether it was reversed or reverses another.
    s.select = QStringLiteral("select hyxfjl.*,coalesce((select '冲销：'||yy from hyxfcx where cxid=hyxfjl.id),"
                              "(select '已冲销' from hyxfcx where yid=hyxfjl.id),'') as cxzt from hyxfjl");
    s.order = { { QStringLiteral("rq"), true } };
    s.columns = {
        { QStringLiteral("rq"), QStringLiteral("日期"), 180, GridDisplay::DateTime },
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 150 },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 120 },
        { QStringLiteral("sj"), QStringLiteral("手机"), 140 },
        { QStringLiteral("kycs"), QStringLiteral("可用次数"), 100, GridDisplay::Integer },
        { QStringLiteral("xfje"), QStringLiteral("消费金额"), 100, GridDisplay::Money00 },
        { QStringLiteral("cxzt"), QStringLiteral("冲销"), 150 },
    };
    // No amount here: the footer counts the visits listed.
    s.footers = {
        { QStringLiteral("rq"), GridFooter::Static, QStringLiteral("消费次数：") },
        { QStringLiteral("hykh"), GridFooter::Count, {} },
    };
    return s;
}
} // namespace

ConsumptionQuery::ConsumptionQuery(QWidget *parent)
    : RecordQuery(setup(), parent)
{
    reverseButton = addBarButton("btn_cxjl", QStringLiteral("冲销"), QStringLiteral("tb_cancel"));
    connectHandler(reverseButton, &QToolButton::clicked, this, [this] { reverseCurrent(); });
}

void ConsumptionQuery::reverseCurrent()
{
    // Reversing a record needs the 删除会员 right.
    if (!requireRight(QStringLiteral("删除会员")))
        return;
    const QVariantMap row = recordsGrid->currentValues();
    // An empty map means no row is current.
    if (row.isEmpty())
        return Prompt::warn(QStringLiteral("请先选择要冲销的消费记录！"));
    const QVariant id = row.value(QStringLiteral("id"));
    if (const QString refused = Reversal::refusal(id); !refused.isEmpty())
        return Prompt::warn(refused);
    const QString orderNo = row.value(QStringLiteral("yybh")).toString();
    // A record counts as a checkout when it has an order number or a consumption amount. Otherwise
    // it is a plain card swipe, described by the visits left after it.
    const bool checkout = !orderNo.isEmpty() || !row.value(QStringLiteral("xfje")).isNull();
    const QString what = !checkout
        ? QStringLiteral("刷卡消费，消费后可用次数 ") + row.value(QStringLiteral("kycs")).toString()
        : QStringLiteral("结帐，单号 ") + orderNo + QStringLiteral("，金额 ")
            + Money::fromDbOrZero(row.value(QStringLiteral("xfje"))).format00() + QStringLiteral("，积分 ")
            + Money::fromDbOrZero(row.value(QStringLiteral("jf"))).toPlainString();
    // The dialog is modal and lives on the stack. Only Accepted reopens the grid, so a cancelled
    // reversal leaves the rows as they were.
    ReverseConsumptionDialog form(this);
    form.setRecord(id, row.value(QStringLiteral("hykh")).toString(), row.value(QStringLiteral("rq")).toString(), what);
    if (showModal(form) == QDialog::Accepted)
        recordsGrid->reopen();
}
