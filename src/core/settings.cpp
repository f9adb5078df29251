#include "core/settings.h"

#include "data/dmcode.h"

namespace {
// Texts are stored as text, an empty box as empty text rather than NULL.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }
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
    dm().exec(QStringLiteral("create table if not exists xtsz(csm varchar(50),csz varchar(200))"));
    dm().exec(QStringLiteral("create unique index if not exists ix_xtsz_csm on xtsz(csm)"));
    dm().exec(QStringLiteral("insert into xtsz(csm,csz) values('showall',:csz) on conflict(csm) do update set csz=:same"),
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
