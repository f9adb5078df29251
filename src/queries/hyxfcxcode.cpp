/*
 * Configures the member consumption query for ThyxfcxFrm. Unlike the setups that spell out SQL, it
 * names the hyxfjl table and a sort on rq. It also gives five columns and a footer that counts the
 * listed records by card number.
 */
#include "queries/hyxfcxcode.h"

namespace {
RecordQueryFrm::Setup setup()
{
    RecordQueryFrm::Setup s;
    s.objectName = QStringLiteral("hyxfcxFrm");
    s.caption = QStringLiteral("会员消费查询");
    s.size = QSize(1024, 738);
    s.cardFilter = true;
    s.table = QStringLiteral("hyxfjl");
    s.order = { { QStringLiteral("rq"), true } };
    s.columns = {
        { QStringLiteral("rq"), QStringLiteral("日期"), 180, GridDisplay::DateTime },
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 150 },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 120 },
        { QStringLiteral("sj"), QStringLiteral("手机"), 140 },
        { QStringLiteral("kycs"), QStringLiteral("可用次数"), 100, GridDisplay::Integer },
    };
    // No amount here: the footer counts the visits listed.
    s.footers = {
        { QStringLiteral("rq"), GridFooter::Static, QStringLiteral("消费次数：") },
        { QStringLiteral("hykh"), GridFooter::Count, {} },
    };
    return s;
}
} // namespace

ThyxfcxFrm::ThyxfcxFrm(QWidget *parent)
    : RecordQueryFrm(setup(), parent)
{
}
