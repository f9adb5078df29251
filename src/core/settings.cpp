/*
 * Reads and writes the shop's settings, which live in two places: name/value rows in xtsz for the
 * program's own values, and the first xtcs row by id for the rest. read merges both into one
 * SystemSettings. write checks ranges, then in one transaction under the named lock xtcs it
 * records an audit line of the changed fields, upserts every xtsz value, and updates or inserts
 * the xtcs row. The desk's password prompt and receipt settings come from one statement over both
 * tables; deskKept keeps that result per connection on the server engine and rereads it on a new
 * session or a notice on the settings channel.
 */
#include "core/settings.h"

#include "core/audit.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/locks.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace {
// The names of the program's own values in xtsz.
const QString kShowAll = QStringLiteral("showall");
const QString kPrintReceipt = QStringLiteral("printreceipt");
const QString kPrinter = QStringLiteral("printer");
const QString kPaperWidth = QStringLiteral("paperwidth");
const QString kExpiryDays = QStringLiteral("txts");
const QString kExpiryTemplate = QStringLiteral("txmsg");
const QString kBirthdaySms = QStringLiteral("srsendmsg");
const QString kBirthdayTemplate = QStringLiteral("srmsg");
// Stored as the rounding's words and read back by roundingNamed, so a missing or unknown value
// reads as 四舍五入到元.
const QString kRounding = QStringLiteral("jeqz");

// Texts are stored as text, an empty box as empty text rather than NULL.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// yesNo words the audit trail; oneZero is what gets stored, and the readers take only "1" as on,
// so any other stored text reads as off.
QString yesNo(bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); }
QString oneZero(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Used only for the audit line, where an empty printer name is shown as the system default.
QString printerName(const QString &printer) { return printer.isEmpty() ? QStringLiteral("系统默认") : printer; }

// The program's own values by name; a value not stored reads as empty.
QHash<QString, QString> ownValues(const QSqlDatabase &db)
{
    // Read at every swipe (the receipt switch): the statement stays prepared.
    QHash<QString, QString> values;
    Sql::run(db, QStringLiteral("select csm,csz from xtsz"), {}, [&](Rows &q) {
        while (q.next())
            values.insert(q.value(0).toString(), q.value(1).toString());
    });
    return values;
}
QHash<QString, QString> ownValues() { return ownValues(dm().db()); }

Settings::ReminderSettings remindersFrom(const QHash<QString, QString> &values)
{
    Settings::ReminderSettings r;
    // A missing, non-numeric or negative day count reads as 0: toInt gives 0 for "abc", and qMax
    // turns -5 into 0.
    r.expiryDays = qMax(0, values.value(kExpiryDays).toInt());
    // Only a missing key falls back to the default text; a template saved empty stays empty.
    r.expiryTemplate
        = values.contains(kExpiryTemplate) ? values.value(kExpiryTemplate) : Settings::defaultExpiryTemplate();
    r.birthday = values.value(kBirthdaySms) == QLatin1String("1");
    r.birthdayTemplate
        = values.contains(kBirthdayTemplate) ? values.value(kBirthdayTemplate) : Settings::defaultBirthdayTemplate();
    return r;
}

ReceiptSettings receiptFrom(const QString &print, const QString &printer, const QString &paperWidth)
{
    ReceiptSettings r;
    r.print = print == QLatin1String("1");
    r.printer = printer;
    // Anything but 80 is the narrow roll, the one every receipt printer takes.
    r.paperWidth = paperWidth == QLatin1String("80") ? 80 : 58;
    return r;
}

ReceiptSettings receiptFrom(const QHash<QString, QString> &values)
{
    return receiptFrom(values.value(kPrintReceipt), values.value(kPrinter), values.value(kPaperWidth));
}

void putOwnValue(const QString &name, const QString &value)
{
    dm().exec(QStringLiteral("insert into xtsz(csm,csz) values(:csm,:csz) on conflict(csm) do update set csz=:same"),
        { { "csm", name }, { "csz", value }, { "same", value } });
}

// The fields that differ, before and after; the SMS password only as changed, never its value.
void recordChange(const SystemSettings &was, const SystemSettings &now)
{
    // Labels and values go into both lists together, one entry per changed field, so the before
    // and after lines stay in step.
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
    compare(QStringLiteral("到期前提醒天数"), QString::number(was.expiryReminderDays),
        QString::number(now.expiryReminderDays));
    compare(QStringLiteral("到期提醒短信"), was.expiryTemplate, now.expiryTemplate);
    compare(QStringLiteral("生日祝福发送短信"), yesNo(was.birthdaySms), yesNo(now.birthdaySms));
    compare(QStringLiteral("生日祝福短信"), was.birthdayTemplate, now.birthdayTemplate);
    compare(QStringLiteral("显示全部功能"), yesNo(was.showAllFeatures), yesNo(now.showAllFeatures));
    compare(QStringLiteral("金额取整"), Checkout::roundingName(was.rounding), Checkout::roundingName(now.rounding));
    compare(QStringLiteral("打印小票"), yesNo(was.receipt.print), yesNo(now.receipt.print));
    compare(QStringLiteral("小票打印机"), printerName(was.receipt.printer), printerName(now.receipt.printer));
    compare(QStringLiteral("小票纸宽"), QString::number(was.receipt.paperWidth) + QStringLiteral("毫米"),
        QString::number(now.receipt.paperWidth) + QStringLiteral("毫米"));
    // No line is recorded when nothing differs; the card number is empty because the change
    // belongs to no card.
    if (!after.isEmpty())
        Audit::record(QStringLiteral("系统参数设置"), QString(), Audit::join(before), Audit::join(after));
}

} // namespace

namespace Settings {

// Off unless ticked and saved: the shipped look.
bool showAllFeatures() { return ownValues().value(kShowAll) == QLatin1String("1"); }

// Reads both tables afresh on each call, without the per-connection copy that deskKept keeps.
ReceiptSettings receipt() { return desk(dm().db()).receipt; }

// Built on first call. The max(case ...) columns fold the three xtsz rows into one row, and an
// aggregate with no group by gives that row even when xtsz is empty.
const QString &deskSettingsTable()
{
    // No xtcs row reads as NULL, an empty usepsw as 0. Plain SQL, the same on a server.
    static const QString table
        = QStringLiteral("select (select coalesce(usepsw, 0) from xtcs order by id limit 1) as usepsw, "
                         "max(case when csm='%1' then csz end) as %1, max(case when csm='%2' then csz end) as %2, "
                         "max(case when csm='%3' then csz end) as %3 from xtsz")
              .arg(kPrintReceipt, kPrinter, kPaperWidth);
    return table;
}

DeskSettings deskSettingsFrom(const Rows &q)
{
    DeskSettings d;
    // NULL means there is no xtcs row, and then the desk asks for the password; a row with usepsw
    // 0 or empty does not ask, and any other number does.
    d.askPassword = q.value(0).isNull() || q.value(0).toInt() != 0;
    d.receipt = receiptFrom(q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    return d;
}

DeskSettings desk(const QSqlDatabase &db)
{
    // Both tables in one read, where the desk once read each at every swipe.
    DeskSettings d;
    // If no row comes back, the DeskSettings defaults stand.
    Sql::run(db, deskSettingsTable(), {}, [&](Rows &q) {
        if (q.next())
            d = deskSettingsFrom(q);
    });
    return d;
}

DeskSettings deskKept(const QSqlDatabase &db)
{
    // Other engines read both tables on every call; only the server engine keeps a copy.
    if (Engines::of(db) != Engine::Server)
        return desk(db);
    struct Kept {
        int session = 0;
        DeskSettings settings;
    };
    // Per thread, as connections are.
    thread_local QHash<QString, Kept> kept;
    // Keyed by connection name, so each connection on the thread keeps its own copy; operator[]
    // adds the entry on first use.
    Kept &k = kept[db.connectionName()];
    const int session = Engines::sessionOf(db);
    // When the session number differs from the kept one, the copy is not trusted and is read again
    // after the listen below.
    if (k.session != session) {
        // A new session hears nothing until it listens; it listens before it reads, so no change
        // falls between.
        Sql::exec(db, QStringLiteral("listen ") + QString::fromLatin1(Lock::kSettingsChannel));
        k.settings = desk(db);
        k.session = session;
    } else if (Sql::notified(db, Lock::kSettingsChannel)) {
        k.settings = desk(db);
    }
    return k.settings;
}

ReminderSettings reminders(const QSqlDatabase &db) { return remindersFrom(ownValues(db)); }

QString defaultExpiryTemplate()
{
    return QStringLiteral("尊敬的[Name]，您的会员卡[CardNO.]将于[ExpireDate]到期，请及时续卡，欢迎惠顾！");
}
QString defaultBirthdayTemplate()
{
    return QStringLiteral("尊敬的[Name]，今天是您的生日，本店全体员工祝您生日快乐，欢迎光临！");
}

// The xtsz values are set even when xtcs has no row. Only the first xtcs row by id is read;
// without one, its fields keep their defaults and id stays invalid, which write takes as the cue
// to insert.
SystemSettings read()
{
    SystemSettings s;
    const QHash<QString, QString> own = ownValues();
    s.showAllFeatures = own.value(kShowAll) == QLatin1String("1");
    s.receipt = receiptFrom(own);
    const ReminderSettings r = remindersFrom(own);
    s.expiryReminderDays = r.expiryDays;
    s.expiryTemplate = r.expiryTemplate;
    s.birthdaySms = r.birthday;
    s.birthdayTemplate = r.birthdayTemplate;
    s.rounding = Checkout::roundingNamed(own.value(kRounding));
    QSqlQuery q = dm().exec(QStringLiteral("select * from xtcs order by id limit 1"));
    if (!q.next())
        return s;
    const auto value = [&](const char *field) { return q.value(QString::fromLatin1(field)); };
    s.id = value("id");
    // pointsRateStored is false when jfl does not read as money, for example NULL, and pointsRate
    // then keeps its default.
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
    // These are the xtcs row's parameters; text() turns a null template, account or password into
    // empty text, so those columns never get NULL.
    Params p = { { "jfl", s.pointsRate.toDb() }, { "czsendmsg", s.rechargeSms ? 1 : 0 },
        { "czmsg", text(s.rechargeTemplate) }, { "xfsendmsg", s.consumeSms ? 1 : 0 },
        { "xfmsg", text(s.consumeTemplate) }, { "dhjfsendmsg", s.redeemSms ? 1 : 0 },
        { "dhjfmsg", text(s.redeemTemplate) }, { "dxzhanghao", text(s.smsAccount) }, { "dxmm", text(s.smsPassword) },
        { "usepsw", s.usePassword ? 1 : 0 } };
    // A negative rate would take points off a card at every checkout; past 100 it is a typing slip.
    if (s.pointsRate < Money() || s.pointsRate > Money::fromUnits(100))
        throw AppError(QStringLiteral("积分率只能在0到100之间，参数未保存。"));
    // Only 58 and 80 are saved, the two widths receiptFrom reads back.
    if (s.receipt.paperWidth != 58 && s.receipt.paperWidth != 80)
        throw AppError(QStringLiteral("小票纸宽只能是58毫米或80毫米，参数未保存。"));
    if (s.expiryReminderDays < 0 || s.expiryReminderDays > 365)
        throw AppError(QStringLiteral("到期前提醒天数只能在0到365之间，参数未保存。"));
    Transaction tx(dm().db());
    // The desks hear of the change from the server's own trigger on xtcs and xtsz.
    Lock::named(dm().db(), QStringLiteral("xtcs"));
    // The old values are read inside the transaction before any write, so the audit line shows
    // what this save replaced.
    recordChange(read(), s);
    putOwnValue(kShowAll, oneZero(s.showAllFeatures));
    putOwnValue(kPrintReceipt, oneZero(s.receipt.print));
    putOwnValue(kPrinter, text(s.receipt.printer));
    putOwnValue(kPaperWidth, QString::number(s.receipt.paperWidth));
    putOwnValue(kExpiryDays, QString::number(s.expiryReminderDays));
    putOwnValue(kExpiryTemplate, text(s.expiryTemplate));
    putOwnValue(kBirthdaySms, oneZero(s.birthdaySms));
    putOwnValue(kBirthdayTemplate, text(s.birthdayTemplate));
    putOwnValue(kRounding, Checkout::roundingName(s.rounding));
    // A valid, non-null id from read() updates that row. Example: a fresh database reads no xtcs
    // row, so id stays invalid and the insert below runs instead.
    if (s.id.isValid() && !s.id.isNull()) {
        p.insert(QStringLiteral("id"), s.id);
        dm().exec(QStringLiteral("update xtcs set jfl=:jfl,czsendmsg=:czsendmsg,czmsg=:czmsg,xfsendmsg=:xfsendmsg,"
                                 "xfmsg=:xfmsg,dhjfsendmsg=:dhjfsendmsg,dhjfmsg=:dhjfmsg,dxzhanghao=:dxzhanghao,"
                                 "dxmm=:dxmm,usepsw=:usepsw where id=:id"),
            p);
        // Commits and returns here, so the insert below runs only when no row was read.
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
