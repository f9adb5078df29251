/*
 * Configures the recharge query over hyczjl for ThyczcxFrm. RecordQueryFrm receives statements for
 * all dates, for a date range and for the first open, along with right-aligned number columns and
 * a footer summing the recharge amount.
 */
#include "queries/hyczcxcode.h"

namespace {
RecordQueryFrm::Setup setup()
{
    RecordQueryFrm::Setup s;
    s.objectName = QStringLiteral("hyczcxFrm");
    s.caption = QStringLiteral("会员充值查询");
    s.size = QSize(1024, 738);
    s.cardFilter = true;
    s.exportRight = QStringLiteral("充值查询");
    // A card's history includes the numbers it was reissued from.
    const QString card = QStringLiteral("(hykh like :hykh or hykh in (select jkh from hybk where xkh like :xkh))");
    // Both filtered statements bind :hykh and :xkh. A search by card number also finds records
    // stored under an old number (jkh) that hybk links to a new number (xkh).
    s.allSql = QStringLiteral("select * from hyczjl where ") + card + QStringLiteral(" order by rq desc");
    s.rangeSql = QStringLiteral("select * from hyczjl where rq>=:rq1 and rq<=:rq2 and ") + card
        + QStringLiteral(" order by rq desc");
    // The opening statement has no card or date condition and no order.
    s.openSql = QStringLiteral("select * from hyczjl");
    // The amount and count columns are right-aligned so their digits line up.
    const Qt::Alignment right = Qt::AlignRight;
    s.columns = {
        { QStringLiteral("rq"), QStringLiteral("日期"), 180, GridDisplay::DateTime },
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 150 },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 120 },
        { QStringLiteral("czje"), QStringLiteral("充值金额"), 130, GridDisplay::Money00, {}, right },
        { QStringLiteral("kycs"), QStringLiteral("可用次数"), 100, GridDisplay::Integer, {}, right },
    };
    s.footers = {
        { QStringLiteral("xm"), GridFooter::Static, QStringLiteral("充值合计：") },
        { QStringLiteral("czje"), GridFooter::Sum, {}, GridDisplay::Money00 },
    };
    return s;
}
} // namespace

ThyczcxFrm::ThyczcxFrm(QWidget *parent)
    : RecordQueryFrm(setup(), parent)
{
}
