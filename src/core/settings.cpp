#include "core/settings.h"

#include "core/audit.h"
#include "data/dmcode.h"

#include <QStringList>

namespace {
// Texts are stored as text, an empty box as empty text rather than NULL.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

QString yesNo(bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); }

// The fields that differ, before and after; the SMS password only as changed, never its value.
void recordChange(const SystemSettings &was, const SystemSettings &now)
{
    QStringList before;
    QStringList after;
    const auto compare = [&](const QString &label, const QString &a, const QString &b) {
        if (a == b)
            return;
        before << label + u':' + a;
        after << label + u':' + b;
    };
    compare(QStringLiteral("积分率"), was.pointsRate.toPlainString(), now.pointsRate.toPlainString());
    compare(QStringLiteral("刷卡时提示输入密码"), yesNo(was.usePassword), yesNo(now.usePassword));
    compare(QStringLiteral("充值发送短信"), yesNo(was.rechargeSms), yesNo(now.rechargeSms));
    compare(QStringLiteral("充值短信"), was.rechargeTemplate, now.rechargeTemplate);
    compare(QStringLiteral("消费发送短信"), yesNo(was.consumeSms), yesNo(now.consumeSms));
    compare(QStringLiteral("消费短信"), was.consumeTemplate, now.consumeTemplate);
    compare(QStringLiteral("兑换积分发送短信"), yesNo(was.redeemSms), yesNo(now.redeemSms));
    compare(QStringLiteral("兑换积分短信"), was.redeemTemplate, now.redeemTemplate);
    compare(QStringLiteral("短信帐号"), was.smsAccount, now.smsAccount);
    if (was.smsPassword != now.smsPassword) {
        before << QStringLiteral("短信密码:******");
        after << QStringLiteral("短信密码:已修改");
    }
    compare(QStringLiteral("显示全部功能"), yesNo(was.showAllFeatures), yesNo(now.showAllFeatures));
    if (!after.isEmpty())
        Audit::record(QStringLiteral("系统参数设置"), QString(), Audit::join(before), Audit::join(after));
}

} // namespace

namespace Settings {

bool showAllFeatures()
{
    // A database from before the switch has no table for it: the shipped look.
    if (!dm().exists(QStringLiteral("select 1 from sqlite_master where type='table' and name='xtsz'")))
        return false;
    return dm().scalar(QStringLiteral("select csz from xtsz where csm=:csm"), { { "csm", QStringLiteral("showall") } })
               .toString()
        == QLatin1String("1");
}

SystemSettings read()
{
    SystemSettings s;
    s.showAllFeatures = showAllFeatures();
    QSqlQuery q = dm().exec(QStringLiteral("select * from xtcs"));
    if (!q.next())
        return s;
    const auto value = [&](const char *field) { return q.value(QString::fromLatin1(field)); };
    s.id = value("id");
    const std::optional<Money> rate = Money::fromDb(value("jfl"));
    s.pointsRateStored = rate.has_value();
    if (rate)
        s.pointsRate = *rate;
    s.usePassword = value("usepsw").toInt() != 0;
    s.rechargeSms = value("czsendmsg").toInt() != 0;
    s.consumeSms = value("xfsendmsg").toInt() != 0;
    s.redeemSms = value("dhjfsendmsg").toInt() != 0;
    s.rechargeTemplate = value("czmsg").toString();
    s.consumeTemplate = value("xfmsg").toString();
    s.redeemTemplate = value("dhjfmsg").toString();
    s.smsAccount = value("dxzhanghao").toString();
    s.smsPassword = value("dxmm").toString();
    return s;
}

void write(const SystemSettings &s)
{
    Params p = { { "jfl", s.pointsRate.toDb() }, { "czsendmsg", s.rechargeSms ? 1 : 0 },
        { "czmsg", text(s.rechargeTemplate) }, { "xfsendmsg", s.consumeSms ? 1 : 0 },
        { "xfmsg", text(s.consumeTemplate) }, { "dhjfsendmsg", s.redeemSms ? 1 : 0 },
        { "dhjfmsg", text(s.redeemTemplate) }, { "dxzhanghao", text(s.smsAccount) }, { "dxmm", text(s.smsPassword) },
        { "usepsw", s.usePassword ? 1 : 0 } };
    Transaction tx(dm().db());
    recordChange(read(), s);
    dm().exec(QStringLiteral("create table if not exists xtsz(csm varchar(50),csz varchar(200))"));
    dm().exec(QStringLiteral("create unique index if not exists ix_xtsz_csm on xtsz(csm)"));
    dm().exec(
        QStringLiteral("insert into xtsz(csm,csz) values('showall',:csz) on conflict(csm) do update set csz=:same"),
        { { "csz", s.showAllFeatures ? QStringLiteral("1") : QStringLiteral("0") },
            { "same", s.showAllFeatures ? QStringLiteral("1") : QStringLiteral("0") } });
    if (s.id.isValid() && !s.id.isNull()) {
        p.insert(QStringLiteral("id"), s.id);
        dm().exec(QStringLiteral("update xtcs set jfl=:jfl,czsendmsg=:czsendmsg,czmsg=:czmsg,xfsendmsg=:xfsendmsg,"
                                 "xfmsg=:xfmsg,dhjfsendmsg=:dhjfsendmsg,dhjfmsg=:dhjfmsg,dxzhanghao=:dxzhanghao,"
                                 "dxmm=:dxmm,usepsw=:usepsw where id=:id"),
            p);
        tx.commit();
        return;
    }
    dm().exec(QStringLiteral("insert into xtcs(jfl,czsendmsg,czmsg,xfsendmsg,xfmsg,dhjfsendmsg,dhjfmsg,dxzhanghao,"
                             "dxmm,usepsw) values(:jfl,:czsendmsg,:czmsg,:xfsendmsg,:xfmsg,:dhjfsendmsg,:dhjfmsg,"
                             ":dxzhanghao,:dxmm,:usepsw)"),
        p);
    tx.commit();
}

} // namespace Settings
