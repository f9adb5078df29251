/*
 * Fills a RecordQuery::Setup for the operation log in czrz, with both the card and the operator
 * filters, and passes it to RecordQuery, which does all the filtering and display.
 */
#include "queries/trailquery.h"

namespace {
RecordQuery::Setup setup()
{
    RecordQuery::Setup s;
    s.objectName = QStringLiteral("czrzFrm");
    s.caption = QStringLiteral("操作日志");
    s.size = QSize(1024, 738);
    s.cardFilter = true;
    // Export asks for the 权限设置 right.
    s.exportRight = QStringLiteral("权限设置");
    s.operatorFilter = true;
    // Each showing starts with 查询全部 unticked, so only today's entries are listed.
    s.allOnShow = false;
    s.select = QStringLiteral("select * from czrz");
    s.order = { { QStringLiteral("id"), true } };
    s.columns = {
        { QStringLiteral("rq"), QStringLiteral("时间"), 160, GridDisplay::DateTime },
        { QStringLiteral("czy"), QStringLiteral("操作员"), 80 },
        { QStringLiteral("dz"), QStringLiteral("操作"), 110 },
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 100 },
        { QStringLiteral("xgq"), QStringLiteral("修改前"), 250 },
        { QStringLiteral("xgh"), QStringLiteral("修改后"), 250 },
    };
    // A fixed label under 时间 and a count of the listed rows under 操作员.
    s.footers = {
        { QStringLiteral("rq"), GridFooter::Static, QStringLiteral("记录数：") },
        { QStringLiteral("czy"), GridFooter::Count, {} },
    };
    return s;
}
} // namespace

TrailQuery::TrailQuery(QWidget *parent)
    : RecordQuery(setup(), parent)
{
}
