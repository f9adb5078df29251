#include "data/schema.h"

#include "data/dberror.h"
#include "data/engine.h"
#include "data/files.h"
#include "data/locks.h"
#include "data/password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>

#include <sys/stat.h>

namespace {

// The program's own statements, word for word.
const char *const kCreateCxda = "create table cxda(id int identity(1,1),cx varchar(100))";
const char *const kCreateHyda
    = "create table hyda(id int identity(1,1),hykh varchar(50),klx varchar(50),xm varchar(20),sj varchar(20),"
      "cx varchar(50),ye money,jf money,bkrq datetime,zt varchar(50),xfmm varchar(50),sycs int,cphm varchar(50))";
const char *const kCreateHyxfjl
    = "create table hyxfjl(id int identity(1,1),rq datetime,hykh varchar(50),klx varchar(50),xm varchar(20),"
      "sj varchar(20),cx varchar(50),yybh varchar(50),xfje money,jf money,kycs int)";
const char *const kCreateHyczjl
    = "create table hyczjl(id int identity(1,1),rq datetime,hykh varchar(50),klx varchar(50),xm varchar(20),"
      "lsye money,czje money,ye money,scje money,kycs int)";
const char *const kCreateUserk
    = "create table userk(id int identity(1,1),username varchar(50),pwd varchar(50),bz varchar(200))";
const char *const kInsertUserk = "insert into userk(username,pwd,bz)values(:username,:pwd,:bz)";
const char *const kCreateRootk
    = "create table rootk(username varchar(100),会员卡类型 bit , 车型资料 bit , 服务项目设置 bit , 系统参数设置 bit , "
      "营业录入 bit , 会员档案 bit , 办理会员卡 bit , 修改会员信息 bit , 删除会员 bit , 充值 bit , 积分兑换 bit , "
      "清除所有会员积分 bit , 清除当前会员积分 bit , 消费查询 bit , 充值查询 bit , 营业信息查询 bit , 备份数据 bit , "
      "恢复数据 bit , 增加操作员 bit , 修改密码 bit , 删除操作员 bit , 权限设置 bit , 清除资料 bit )";
const char *const kInsertRootk
    = "insert into rootk(username,会员卡类型 , 车型资料 , 服务项目设置 , 系统参数设置 , 营业录入 , 会员档案 , "
      "办理会员卡 , "
      "修改会员信息 , 删除会员 , 充值 , 积分兑换 , 清除所有会员积分 , 清除当前会员积分 , 消费查询 , 充值查询 , "
      "营业信息查询 , "
      "备份数据 , 恢复数据 , 增加操作员 , 修改密码 , 删除操作员 , 权限设置 , 清除资料 ) values "
      "(:username,true,true,true,"
      "true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true)";
// The program's own switches, by name; xtcs keeps the columns other programs know.
const char *const kCreateXtsz = "create table xtsz(csm varchar(50),csz varchar(200))";
const char *const kCreateXtcs
    = "create table xtcs(id int identity(1,1),jfl money,czsendmsg bit,czmsg varchar(200),xfsendmsg bit,"
      "xfmsg varchar(200),dhjfsendmsg bit,dhjfmsg varchar(200),dxzhanghao varchar(100),dxmm varchar(100),usepsw bit)";
const char *const kInsertXtcs
    = "insert into xtcs (jfl , czsendmsg , czmsg , xfsendmsg ,xfmsg ,dhjfsendmsg , dhjfmsg,dxzhanghao , dxmm,usepsw) "
      "values (1.0,:czsendmsg,:czmsg,:xfsendmsg,:xfmsg,:dhjfsendmsg,:dhjfmsg,:dxzhanghao,:dxmm,:usepsw)";

// The program's own trail: who changed what. Never dropped, so clearing data cannot wipe it.
const char *const kCreateCzrz = "create table czrz(id int identity(1,1),rq datetime,czy varchar(50),dz varchar(50),"
                                "hykh varchar(50),xgq varchar(4000),xgh varchar(4000))";
// A reversal links the consumption record it undoes (yid) to the record that undoes it (cxid).
const char *const kCreateHyxfcx = "create table hyxfcx(id int identity(1,1),rq datetime,yid int,cxid int,"
                                  "hykh varchar(50),czy varchar(50),yy varchar(200))";
// Every card number a card has had (jkh) with the number it carries now or later (xkh), chains included.
const char *const kCreateHybk
    = "create table hybk(id int identity(1,1),rq datetime,jkh varchar(50),xkh varchar(50),czy varchar(50))";
// Every write a desk may try again carries an id of its own (bs), stored with it in its transaction
// with what the desk showed of it (jg), so that a write whose outcome was lost with the connection is
// looked up rather than applied twice. Never dropped.
const char *const kCreateCzbs = "create table czbs(id int identity(1,1),bs varchar(50),rq datetime,dz varchar(50),"
                                "hykh varchar(50),jg varchar(4000))";
// Every reminder queued (lb: 到期 or 生日), under a key of card, event and its date (bs), so that a
// daily pass run twice or on two desks at once queues each one once.
const char *const kCreateTxjl = "create table txjl(id int identity(1,1),rq datetime,bs varchar(200),hykh varchar(50),"
                                "lb varchar(20),sjrq varchar(10))";

// The shop's payment methods (mc), in their order (xh); xj marks the drawer's cash, which stays; a
// removed method (ty=1) keeps its row so that the payments made with it still read.
const char *const kCreateSkfs = "create table skfs(id int identity(1,1),mc varchar(20),xh int,xj bit,ty bit)";
// Every amount paid in or out at the desk: by whom (czy), how (fsid, a row of skfs), signed (je,
// refunds negative), what for (lb: 办卡, 充值, 散客...) and the record it belongs to (glid: the
// recharge record, or the order of a walk-in), with the operation id (bs) of the write.
const char *const kCreateSkjl = "create table skjl(id int identity(1,1),rq datetime,czy varchar(50),fsid int,"
                                "je money,lb varchar(20),glid int,hykh varchar(50),yybh varchar(50),bs varchar(50))";
// Columns the program added to the shop's tables; a database made before them gets them at opening
// (NULL in its rows: a card type of kind 计次卡 without validity or limit, a card without expiry).
struct AddedColumn {
    const char *table;
    const char *column;
    const char *type;
};
const AddedColumn kAddedColumns[] = {
    { "hyklx", "lb", "varchar(20)" }, // kind: 计次卡 or 期限卡
    { "hyklx", "yxys", "int" }, // validity in months, 0 for none
    { "hyklx", "mrxc", "int" }, // swipes a day, 0 for no limit
    { "hyda", "yxq", "varchar(10)" }, // valid until, yyyy-MM-dd
    { "hyda", "sr", "varchar(10)" }, // birthday, yyyy-MM-dd
    { "hyxfjl", "qx", "int" }, // 1: a time card's swipe, which took no visit
};

QString addColumnStatement(const AddedColumn &c, Engine engine)
{
    return Schema::dialect(QStringLiteral("alter table %1 add column %2 %3")
                               .arg(QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.type)),
        engine);
}

// Tables that exist only in a new database, written in the same dialect.
const char *const kOtherTables[] = {
    "create table hyklx(id int identity(1,1),hyklx varchar(50),zk money)",
    "create table fwxm(id int identity(1,1),fwxmmc varchar(100),pyjm varchar(255),jg money)",
    "create table cxfwxmjg(id int identity(1,1),fwxmmc varchar(100),cx varchar(100),pyjm varchar(255),jg money)",
    "create table yydj(id int identity(1,1),rq datetime,yybh varchar(50),hykh varchar(50),xm varchar(20),"
    "cx varchar(100),bz varchar(200),klx varchar(50),hjje money,ssje money,zt varchar(50))",
    "create table yyxd(id int identity(1,1),yybh varchar(50),xmmc varchar(100),cx varchar(100),je money,ssje money)",
    "create table dxfsjl(id int identity(1,1),dxlb varchar(50),dxnr varchar(1000),mbsjh varchar(20),mbs int,"
    "nrkd int,hjts int,rq datetime,fszt varchar(50))",
};

// Lookup columns get an index; it is created (and dropped) with its table.
QStringList indexesFor(const QString &table, bool keep = false)
{
    static const QList<std::pair<QString, QString>> columns = {
        { "hyda", "hykh" },
        { "hyda", "sj" },
        { "hyxfjl", "hykh" },
        { "hyxfjl", "rq" },
        { "hyczjl", "hykh" },
        { "hyczjl", "rq" },
        { "yydj", "yybh" },
        { "yydj", "rq" },
        { "yydj", "zt" },
        { "yyxd", "yybh" },
        { "cxfwxmjg", "cx" },
        { "cxfwxmjg", "fwxmmc" },
        { "dxfsjl", "fszt" },
        { "dxfsjl", "rq" },
        { "xtsz", "csm" },
        { "czrz", "rq" },
        { "czrz", "hykh" },
        { "hyxfcx", "yid" },
        { "hyxfcx", "cxid" },
        { "hybk", "jkh" },
        { "hybk", "xkh" },
        { "czbs", "bs" },
        { "txjl", "bs" },
        { "skjl", "rq" },
        { "skjl", "glid" },
    };
    // Two desks must never share an order number, nor reverse one record twice.
    static const QList<std::pair<QString, QString>> unique
        = { { "yydj", "yybh" }, { "xtsz", "csm" }, { "hyxfcx", "yid" }, { "hyxfcx", "cxid" }, { "czbs", "bs" },
              { "txjl", "bs" } };
    QStringList out;
    for (const auto &[t, c] : columns)
        if (t == table)
            out << QStringLiteral("create %3index %4ix_%1_%2 on %1(%2)")
                       .arg(t, c, unique.contains({ t, c }) ? QStringLiteral("unique ") : QString(),
                           keep ? QStringLiteral("if not exists ") : QString());
    return out;
}

QString tableOf(const QString &createStatement)
{
    static const QRegularExpression re(QStringLiteral("^create table (\\w+)"));
    return re.match(createStatement).captured(1);
}

void addCreate(QList<Schema::Statement> &out, const char *create, Engine engine)
{
    const QString sql = QString::fromUtf8(create);
    out.push_back({ Schema::dialect(sql, engine), {} });
    for (const QString &ix : indexesFor(tableOf(sql)))
        out.push_back({ Schema::dialect(ix, engine), {} });
    for (const AddedColumn &c : kAddedColumns)
        if (tableOf(sql) == QLatin1String(c.table))
            out.push_back({ addColumnStatement(c, engine), {} });
}

// Creates a table of the program's own unless it is there, keeping its rows.
void addKeep(QList<Schema::Statement> &out, const char *create, Engine engine)
{
    const QString sql = QString::fromUtf8(create);
    out.push_back(
        { Schema::dialect(sql, engine).replace(QStringLiteral("create table "), QStringLiteral("create table if not exists ")),
            {} });
    for (const QString &ix : indexesFor(tableOf(sql), true))
        out.push_back({ Schema::dialect(ix, engine), {} });
}

void addDropCreate(QList<Schema::Statement> &out, const char *table, const char *create, Engine engine)
{
    // "if exists": the table may not be there, and a failed statement would end a server's transaction.
    out.push_back({ QStringLiteral("drop table if exists ") + QLatin1String(table), {} });
    addCreate(out, create, engine);
}

} // namespace

const QStringList &Schema::permissionNames()
{
    static const QStringList names = {
        "会员卡类型",
        "车型资料",
        "服务项目设置",
        "系统参数设置",
        "营业录入",
        "会员档案",
        "办理会员卡",
        "修改会员信息",
        "删除会员",
        "充值",
        "积分兑换",
        "清除所有会员积分",
        "清除当前会员积分",
        "消费查询",
        "充值查询",
        "营业信息查询",
        "备份数据",
        "恢复数据",
        "增加操作员",
        "修改密码",
        "删除操作员",
        "权限设置",
        "清除资料",
    };
    return names;
}

QString Schema::permissionColumn(const QString &name)
{
    if (!permissionNames().contains(name))
        throw AppError(QStringLiteral("未知的权限名称：") + name);
    return Sql::ident(name);
}

const QStringList &Schema::tableNames()
{
    static const QStringList names = { "cxda", "hyda", "hyxfjl", "hyczjl", "userk", "rootk", "xtcs", "hyklx", "fwxm",
        "cxfwxmjg", "yydj", "yyxd", "dxfsjl" };
    return names;
}

QString Schema::dialect(const QString &statement, Engine engine)
{
    static const QList<std::pair<QRegularExpression, QString>> fileRules = {
        { QRegularExpression(QStringLiteral("\\bint identity\\(1,1\\)")),
            QStringLiteral("integer primary key autoincrement") },
        { QRegularExpression(QStringLiteral("\\bmoney\\b")), QStringLiteral("integer") },
        { QRegularExpression(QStringLiteral("\\bdatetime\\b")), QStringLiteral("text") },
        { QRegularExpression(QStringLiteral("\\bbit\\b")), QStringLiteral("integer") },
        { QRegularExpression(QStringLiteral("\\btrue\\b")), QStringLiteral("1") },
    };
    // Texts compare byte by byte as on the file, whatever the server's locale: date-time ranges,
    // sort orders and the grids' keyset pages then give the same rows on both engines.
    static const QList<std::pair<QRegularExpression, QString>> serverRules = {
        { QRegularExpression(QStringLiteral("\\bint identity\\(1,1\\)")),
            QStringLiteral("integer generated by default as identity primary key") },
        { QRegularExpression(QStringLiteral("\\bmoney\\b")), QStringLiteral("bigint") },
        { QRegularExpression(QStringLiteral("\\bdatetime\\b")), QStringLiteral("text collate \"C\"") },
        // The file stores a text of any length in a varchar (a password hash is longer than its
        // column); the program checks the lengths that matter itself.
        { QRegularExpression(QStringLiteral("\\bvarchar\\(\\d+\\)")), QStringLiteral("text collate \"C\"") },
        { QRegularExpression(QStringLiteral("\\bbit\\b")), QStringLiteral("integer") },
        { QRegularExpression(QStringLiteral("\\btrue\\b")), QStringLiteral("1") },
        // The file's indexes hold NULLs lowest, and the grids page in that order.
        { QRegularExpression(QStringLiteral("^(create (?:unique )?index .* on \\w+\\(\\w+)\\)$")),
            QStringLiteral("\\1 nulls first)") },
    };
    const auto &rules = engine == Engine::Server ? serverRules : fileRules;
    QString s = statement;
    // A table without an id has the file's hidden rowid, which names its first row; the server
    // gets it as a column of the same name.
    if (engine == Engine::Server && s.startsWith(QLatin1String("create table ")) && !s.contains(QLatin1String("identity(1,1)"))
        && s.endsWith(u')'))
        s.insert(s.size() - 1, QStringLiteral(",rowid bigint generated by default as identity"));
    for (const auto &[re, to] : rules)
        s.replace(re, to);
    // A decimal literal is an amount: stored as ten-thousandths.
    static const QRegularExpression decimal(QStringLiteral("(?<![\\w.:])(\\d+)\\.(\\d{1,4})(?![\\w.])"));
    QString out;
    qsizetype last = 0;
    auto it = decimal.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        const qint64 value = m.captured(1).toLongLong() * 10000 + m.captured(2).leftJustified(4, u'0').toLongLong();
        out += s.mid(last, m.capturedStart() - last) + QString::number(value);
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out;
}

QString Schema::runtimeDialect(const QString &statement, Engine engine)
{
    if (engine == Engine::File)
        return statement;
    // The file's LIKE ignores the case of ASCII letters (pinyin codes, plates); so does ILIKE
    // under the byte collation, and no other letters.
    static const QRegularExpression like(QStringLiteral("\\blike\\b"));
    QString s = statement;
    s.replace(like, QStringLiteral("ilike"));
    return s;
}

QString Schema::defaultRechargeTemplate()
{
    return QStringLiteral("您的卡号[CardNO.]于[Date]在我店充值[RechargeAmount]，卡内余额为[Blance]元，欢迎惠顾！");
}
QString Schema::defaultConsumeTemplate()
{
    return QStringLiteral(
        "您的卡号[CardNO.]于[Date]在我店消费[ConsumeAmount]，卡内余额为[Blance]元，此次积分为[Points]，"
        "积分余额[PointsBlance]，欢迎下次光临！");
}
QString Schema::defaultRedeemTemplate()
{
    return QStringLiteral(
        "您的卡号[CardNO.]于[Date]在我店用积分兑换礼品[Gift]，所用积分[Points]，积分余额[PointsBlance]，"
        "欢迎惠顾！");
}

QString Schema::adminStartingPassword()
{
    const QByteArray env = qgetenv("CARWASH_ADMIN_PASSWORD");
    return env.isEmpty() ? QStringLiteral("52093716") : QString::fromLocal8Bit(env);
}

namespace {
// On a server every change of the settings' two tables, by this program or by another, tells every
// desk at its commit, so the desks can keep the settings between swipes.
const char *const kSettingsTriggers[] = { "xtcs", "xtsz" };
QString settingsTrigger(const char *table) { return QStringLiteral("carwash_%1_changed").arg(QLatin1String(table)); }

void addSettingsNotice(QList<Schema::Statement> &out, const char *table)
{
    out.push_back({ QStringLiteral("create or replace function carwash_settings_changed() returns trigger language "
                                   "plpgsql as $$ begin perform pg_notify('%1', ''); return null; end $$")
                        .arg(QLatin1String(Lock::kSettingsChannel)),
        {} });
    out.push_back({ QStringLiteral("create trigger %1 after insert or update or delete or truncate on %2 for each "
                                   "statement execute procedure carwash_settings_changed()")
                        .arg(settingsTrigger(table), QLatin1String(table)),
        {} });
}
} // namespace

QList<Schema::Statement> Schema::groupStatements(Group group, Engine engine)
{
    QList<Statement> out;
    switch (group) {
    case Group::CarModels:
        addDropCreate(out, "cxda", kCreateCxda, engine);
        break;
    case Group::Members:
        addDropCreate(out, "hyda", kCreateHyda, engine);
        addDropCreate(out, "hybk", kCreateHybk, engine);
        addDropCreate(out, "txjl", kCreateTxjl, engine);
        break;
    case Group::Consumption:
        addDropCreate(out, "hyxfjl", kCreateHyxfjl, engine);
        addDropCreate(out, "hyxfcx", kCreateHyxfcx, engine);
        break;
    case Group::Recharge:
        addDropCreate(out, "hyczjl", kCreateHyczjl, engine);
        break;
    case Group::Operators: {
        const QString admin = QStringLiteral("管理员");
        addDropCreate(out, "userk", kCreateUserk, engine);
        out.push_back({ dialect(QString::fromUtf8(kInsertUserk), engine),
            { { "username", admin }, { "pwd", Password::hash(adminStartingPassword()) },
                { "bz", QStringLiteral("拥有最高权限") } } });
        addDropCreate(out, "rootk", kCreateRootk, engine);
        out.push_back({ dialect(QString::fromUtf8(kInsertRootk), engine), { { "username", admin } } });
        addKeep(out, kCreateCzrz, engine);
        addKeep(out, kCreateCzbs, engine);
        break;
    }
    case Group::Parameters:
        addDropCreate(out, "xtcs", kCreateXtcs, engine);
        out.push_back({ dialect(QString::fromUtf8(kInsertXtcs), engine),
            { { "czsendmsg", 1 }, { "czmsg", defaultRechargeTemplate() }, { "xfsendmsg", 1 },
                { "xfmsg", defaultConsumeTemplate() }, { "dhjfsendmsg", 1 }, { "dhjfmsg", defaultRedeemTemplate() },
                { "dxzhanghao", QString("") }, { "dxmm", QString("") }, { "usepsw", 1 } } });
        addDropCreate(out, "xtsz", kCreateXtsz, engine);
        out.push_back({ QStringLiteral("insert into xtsz(csm,csz) values(:csm,:csz)"),
            { { "csm", QStringLiteral("showall") }, { "csz", QStringLiteral("0") } } });
        if (engine == Engine::Server)
            for (const char *table : kSettingsTriggers)
                addSettingsNotice(out, table);
        break;
    }
    return out;
}

void Schema::clearGroup(const QSqlDatabase &db, Group group)
{
    const QList<Statement> statements = groupStatements(group, Engines::of(db));
    Transaction tx(db);
    for (const Statement &st : statements)
        Sql::exec(db, st.sql, st.params);
    if (group == Group::Parameters)
        Lock::settingsChanged(db);
    tx.commit();
}

QStringList Schema::tableStatements()
{
    QStringList out;
    for (const char *create : { kCreateCxda, kCreateHyda, kCreateHyxfjl, kCreateHyczjl, kCreateUserk, kCreateRootk,
             kCreateXtcs, kCreateXtsz, kCreateCzrz, kCreateHyxfcx, kCreateHybk, kCreateCzbs })
        out << dialect(QString::fromUtf8(create));
    // As the shop's tables first were: a backup made before the added columns is still one.
    for (const QString &sql : otherTableStatements())
        if (!sql.startsWith(QLatin1String("alter table ")))
            out << sql;
    return out;
}

QList<Schema::Column> Schema::columns()
{
    QList<const char *> creates = { kCreateCxda, kCreateHyda, kCreateHyxfjl, kCreateHyczjl, kCreateUserk, kCreateRootk,
        kCreateXtcs, kCreateXtsz, kCreateCzrz, kCreateHyxfcx, kCreateHybk };
    for (const char *create : kOtherTables)
        creates << create;
    QList<Column> out;
    for (const char *create : creates) {
        const QString sql = QString::fromUtf8(create);
        const QString table = tableOf(sql);
        const qsizetype open = sql.indexOf(u'(');
        // Split at the commas between columns, not those inside a type's parentheses.
        QStringList parts;
        QString part;
        int depth = 0;
        for (const QChar c : sql.mid(open + 1, sql.size() - open - 2)) {
            if (c == u',' && depth == 0) {
                parts << part;
                part.clear();
                continue;
            }
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
            part += c;
        }
        parts << part;
        for (const QString &p : parts) {
            const QStringList words = p.simplified().split(u' ');
            QString type = words.value(1);
            const int length = type.startsWith(QLatin1String("varchar(")) ? type.mid(8).chopped(1).toInt() : 0;
            type = type.startsWith(QLatin1String("varchar"))           ? QStringLiteral("varchar")
                : words.value(2).startsWith(QLatin1String("identity")) ? QStringLiteral("identity")
                                                                       : type;
            out.push_back({ table, words.value(0), type, length });
        }
    }
    return out;
}

QList<QString> Schema::otherTableStatements(Engine engine)
{
    QList<QString> out;
    for (const char *create : kOtherTables) {
        QList<Statement> st;
        addCreate(st, create, engine);
        for (const Statement &s : st)
            out << s.sql;
    }
    return out;
}

namespace {
void addStartingMethods(QList<Schema::Statement> &out)
{
    int order = 0;
    for (const char *name : { "现金", "微信", "支付宝", "银行卡" }) {
        ++order;
        out.push_back({ QStringLiteral("insert into skfs(mc,xh,xj,ty) values(:mc,:xh,:xj,0)"),
            { { "mc", QString::fromUtf8(name) }, { "xh", order }, { "xj", order == 1 ? 1 : 0 } } });
    }
}

QList<Schema::Statement> missingOwnParts(const QSqlDatabase &db)
{
    QList<Schema::Statement> missing;
    for (const char *create :
        { kCreateXtsz, kCreateCzrz, kCreateHyxfcx, kCreateHybk, kCreateCzbs, kCreateTxjl, kCreateSkfs, kCreateSkjl })
        if (!Schema::hasTable(db, tableOf(QString::fromUtf8(create)))) {
            addKeep(missing, create, Engines::of(db));
            if (create == kCreateSkfs)
                addStartingMethods(missing);
        }
    for (const AddedColumn &c : kAddedColumns)
        if (Schema::hasTable(db, QLatin1String(c.table))
            && !Schema::hasColumn(db, QLatin1String(c.table), QLatin1String(c.column)))
            missing.push_back({ addColumnStatement(c, Engines::of(db)), {} });
    if (Engines::of(db) == Engine::Server)
        for (const char *table : kSettingsTriggers)
            if (Schema::hasTable(db, QLatin1String(table))
                && !Sql::scalar(db, QStringLiteral("select 1 from pg_trigger where tgname=:name and not tgisinternal"),
                    { { "name", settingsTrigger(table) } })
                        .isValid())
                addSettingsNotice(missing, table);
    return missing;
}
} // namespace

void Schema::addOwnTables(const QSqlDatabase &db)
{
    if (missingOwnParts(db).isEmpty())
        return;
    // Read again under the lock: two desks may open an older database at once.
    Transaction tx(db);
    Lock::named(db, QStringLiteral("schema"));
    for (const Statement &st : missingOwnParts(db))
        Sql::exec(db, st.sql, st.params);
    tx.commit();
}

void Schema::createAll(const QSqlDatabase &db)
{
    Transaction tx(db);
    Lock::named(db, QStringLiteral("schema"));
    for (Group g : kGroups)
        clearGroup(db, g);
    for (const QString &sql : otherTableStatements(Engines::of(db)))
        Sql::exec(db, sql);
    for (const Statement &st : missingOwnParts(db))
        Sql::exec(db, st.sql, st.params);
    tx.commit();
}

bool Schema::hasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (Engines::of(db) == Engine::Server)
        return Sql::scalar(db,
            QStringLiteral("select 1 from information_schema.columns where table_schema=current_schema() "
                           "and table_name=:t and column_name=:c"),
            { { "t", table }, { "c", column } })
            .isValid();
    return Sql::scalar(db, QStringLiteral("select 1 from pragma_table_info(:t) where lower(name)=:c"),
        { { "t", table }, { "c", column } })
        .isValid();
}

QString Schema::daysFromTo(const QString &from, const QString &to, Engine engine)
{
    // Both are yyyy-MM-dd texts.
    if (engine == Engine::Server)
        return QStringLiteral("(cast(%2 as date)-cast(%1 as date))").arg(from, to);
    return QStringLiteral("cast(julianday(%2)-julianday(%1) as integer)").arg(from, to);
}

bool Schema::hasTable(const QSqlDatabase &db, const QString &table)
{
    if (Engines::of(db) == Engine::Server)
        return Sql::scalar(db,
            QStringLiteral("select 1 from pg_catalog.pg_tables where schemaname=current_schema() and tablename=:t"),
            { { "t", table } })
            .isValid();
    return Sql::scalar(db, QStringLiteral("select 1 from sqlite_master where type='table' and name=:t"),
        { { "t", table } })
        .isValid();
}

void Schema::createFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivateFolder(folder))
        throw AppError(QStringLiteral("无法创建目录：") + folder);
    const QString name = QStringLiteral("create-") + path;
    // Owner only: the file holds operators and member data.
    const mode_t old = umask(077);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            failure = QStringLiteral("无法创建数据库文件：") + path;
        } else {
            try {
                Sql::exec(db, QStringLiteral("pragma journal_mode=wal"));
                createAll(db);
            } catch (const AppError &e) {
                failure = e.text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    umask(old);
    if (!failure.isEmpty()) {
        QFile::remove(path);
        throw AppError(failure);
    }
}
