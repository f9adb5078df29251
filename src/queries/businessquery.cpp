/*
 * Gives RecordQuery a fixed setup for reading the hyczjl table: the select, a single sort key on
 * rq, five columns and a footer. RecordQuery does the reading, display and export.
 */
#include "queries/businessquery.h"

namespace {
RecordQuery::Setup setup()
{
    RecordQuery::Setup s;
    s.objectName = QStringLiteral("yyxxcxFrm");
    s.caption = QStringLiteral("营业信息查询");
    s.size = QSize(1022, 736);
    s.exportRight = QStringLiteral("营业信息查询");
    s.select = QStringLiteral("select * from hyczjl");
    s.order = { { QStringLiteral("rq"), false } };
    s.columns = {
        { QStringLiteral("rq"), QStringLiteral("日期"), 130, GridDisplay::Date },
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 150 },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 120 },
        { QStringLiteral("czje"), QStringLiteral("充值金额"), 130, GridDisplay::Money00 },
        { QStringLiteral("kycs"), QStringLiteral("可用次数"), 100, GridDisplay::Integer },
    };
    // The 合计： caption is right-aligned in the name column, so it sits next to the summed recharge
    // amount in the column that follows.
    s.footers = {
        { QStringLiteral("xm"), GridFooter::Static, QStringLiteral("合计："), GridDisplay::Integer, Qt::AlignRight },
        { QStringLiteral("czje"), GridFooter::Sum, {}, GridDisplay::Money00 },
    };
    return s;
}
} // namespace

BusinessQuery::BusinessQuery(QWidget *parent)
    : RecordQuery(setup(), parent)
{
}
