/*
 * Fills a RecordQuery::Setup for the recharge records in hyczjl and passes it to RecordQuery,
 * which builds the date and card filters, the grid with its footer, and export; the subclass adds
 * nothing else.
 */
#include "queries/rechargequery.h"

namespace {
RecordQuery::Setup setup()
{
    RecordQuery::Setup s;
    s.objectName = QStringLiteral("hyczcxFrm");
    s.caption = QStringLiteral("会员充值查询");
    s.size = QSize(1024, 738);
    // allOnShow keeps its default, so each showing starts with 查询全部 ticked and lists every card's
    // records regardless of dates.
    s.cardFilter = true;
    s.exportRight = QStringLiteral("充值查询");
    s.select = QStringLiteral("select * from hyczjl");
    s.order = { { QStringLiteral("rq"), true } };
    const Qt::Alignment right = Qt::AlignRight;
    s.columns = {
        { QStringLiteral("rq"), QStringLiteral("日期"), 180, GridDisplay::DateTime },
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 150 },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 120 },
        { QStringLiteral("czje"), QStringLiteral("充值金额"), 130, GridDisplay::Money00, {}, right },
        { QStringLiteral("kycs"), QStringLiteral("可用次数"), 100, GridDisplay::Integer, {}, right },
    };
    // A fixed label under 姓名 and, under 充值金额, the sum over the listed rows.
    s.footers = {
        { QStringLiteral("xm"), GridFooter::Static, QStringLiteral("充值合计：") },
        { QStringLiteral("czje"), GridFooter::Sum, {}, GridDisplay::Money00 },
    };
    return s;
}
} // namespace

RechargeQuery::RechargeQuery(QWidget *parent)
    : RecordQuery(setup(), parent)
{
}
