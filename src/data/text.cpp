/*
 * Checks and tidies operator text before it is bound or stored. trimText strips blanks and control
 * characters from both ends. storableText rejects text holding a NUL or half of a surrogate pair.
 * fieldName turns a bound parameter's name into the field caption the operator knows, with a
 * generic caption for any other name.
 */
#include "data/text.h"

#include <QHash>

namespace {
// Every code unit up to U+0020 (space, tab, newline and the other C0 controls) counts, as does
// DEL; non-ASCII blanks such as U+3000 do not.
bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }
} // namespace

QString trimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    // This loop stops at begin, so an all-blank text gives an empty string, never a negative
    // length; " ab\n" gives begin 1, end 3 and returns "ab".
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool storableText(const QString &text)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == 0)
            return false;
        // A high surrogate must be followed by a low one, and the pair is stepped over together,
        // so a low surrogate reaching the else branch has no high half before it.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !p[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString fieldName(const QString &param)
{
    // Built once, on the first call; several parameter names share one caption, such as jkh and
    // old.
    static const QHash<QString, QString> names {
        { QStringLiteral("hykh"), QStringLiteral("会员卡号") },
        { QStringLiteral("xkh"), QStringLiteral("新卡号") },
        { QStringLiteral("jkh"), QStringLiteral("原卡号") },
        { QStringLiteral("old"), QStringLiteral("原卡号") },
        { QStringLiteral("xm"), QStringLiteral("姓名") },
        { QStringLiteral("sj"), QStringLiteral("手机") },
        { QStringLiteral("cx"), QStringLiteral("车型") },
        { QStringLiteral("cphm"), QStringLiteral("车牌号码") },
        { QStringLiteral("bz"), QStringLiteral("备注") },
        { QStringLiteral("klx"), QStringLiteral("会员卡类型") },
        { QStringLiteral("hyklx"), QStringLiteral("会员卡类型") },
        { QStringLiteral("fwxmmc"), QStringLiteral("服务项目名称") },
        { QStringLiteral("xmmc"), QStringLiteral("服务项目名称") },
        { QStringLiteral("pyjm"), QStringLiteral("拼音简码") },
        { QStringLiteral("yhm"), QStringLiteral("用户名") },
        { QStringLiteral("username"), QStringLiteral("用户名") },
        { QStringLiteral("czy"), QStringLiteral("操作员") },
        { QStringLiteral("pwd"), QStringLiteral("密码") },
        { QStringLiteral("xfmm"), QStringLiteral("会员卡密码") },
        { QStringLiteral("yybh"), QStringLiteral("单据编号") },
        { QStringLiteral("yy"), QStringLiteral("冲销原因") },
        { QStringLiteral("dxnr"), QStringLiteral("短信内容") },
        { QStringLiteral("mbsjh"), QStringLiteral("手机号码") },
        { QStringLiteral("czmsg"), QStringLiteral("充值时发送短信内容") },
        { QStringLiteral("xfmsg"), QStringLiteral("消费时发送短信内容") },
        { QStringLiteral("dhjfmsg"), QStringLiteral("兑换积分时发送短信内容") },
        { QStringLiteral("dxzhanghao"), QStringLiteral("短信帐号") },
        { QStringLiteral("dxmm"), QStringLiteral("短信密码") },
        { QStringLiteral("pattern"), QStringLiteral("查询内容") },
    };
    // A name not in the table, or an empty one, gets the generic 输入的内容.
    return names.value(param, QStringLiteral("输入的内容"));
}
