#include "core/settings.h"

#include "data/dmcode.h"

namespace {
// Texts are stored as text, an empty box as empty text rather than NULL.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }
} // namespace

namespace Settings {

SystemSettings read()
{
    SystemSettings s;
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
    if (s.id.isValid() && !s.id.isNull()) {
        p.insert(QStringLiteral("id"), s.id);
        dm().exec(QStringLiteral("update xtcs set jfl=:jfl,czsendmsg=:czsendmsg,czmsg=:czmsg,xfsendmsg=:xfsendmsg,"
                                 "xfmsg=:xfmsg,dhjfsendmsg=:dhjfsendmsg,dhjfmsg=:dhjfmsg,dxzhanghao=:dxzhanghao,"
                                 "dxmm=:dxmm,usepsw=:usepsw where id=:id"),
            p);
        return;
    }
    dm().exec(QStringLiteral("insert into xtcs(jfl,czsendmsg,czmsg,xfsendmsg,xfmsg,dhjfsendmsg,dhjfmsg,dxzhanghao,"
                             "dxmm,usepsw) values(:jfl,:czsendmsg,:czmsg,:xfsendmsg,:xfmsg,:dhjfsendmsg,:dhjfmsg,"
                             ":dxzhanghao,:dxmm,:usepsw)"),
        p);
}

} // namespace Settings
