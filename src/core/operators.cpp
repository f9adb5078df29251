/*
 * Manages operators in userk and their rights rows in rootk, which has one column per permission
 * named by Schema. Each write takes the named "userk" lock inside a transaction and leaves an
 * Audit trail row. Passwords are hashed before the lock is taken and never enter the trail. Rights
 * are read and written on a name's first rootk row by rowid, so rightsOf and saveRights agree when
 * several rows share a name.
 */
#include "core/operators.h"

#include "core/audit.h"
#include "core/limits.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"
#include "data/password.h"
#include "data/schema.h"

namespace {

QString user(const QString &name) { return QStringLiteral("用户名:") + name; }

// In the table's order, so two descriptions of the same rights read the same.
QString describeRights(const QString &name, const QSet<QString> &granted)
{
    QStringList held;
    // The loop follows the schema's list rather than the set, whose order is unspecified. Granting
    // the first and third permissions therefore always lists them in that order.
    for (const QString &right : Schema::permissionNames())
        if (granted.contains(right))
            held << right;
    return Audit::join({ user(name), QStringLiteral("权限:") + held.join(u'、') });
}

} // namespace

namespace Operators {

QStringList names()
{
    QStringList list;
    QSqlQuery q = dm().exec(QStringLiteral("select username from userk"));
    while (q.next())
        list << q.value(0).toString();
    return list;
}

bool checkLogin(const QString &name, const QString &typed)
{
    QSqlQuery q = dm().exec(QStringLiteral("select pwd from userk where username=:username"), { { "username", name } });
    // Names need not be unique, so every row of the name is tried, and any matching hash logs in.
    while (q.next())
        if (Password::verify(q.value(0).toString(), typed))
            return true;
    return false;
}

bool nameTaken(const QString &name)
{
    return dm().exists(QStringLiteral("select * from userk where username=:yhm"), { { "yhm", name } });
}

QVariant add(const QString &name, const QString &password, const QString &note)
{
    checkLength(name, 50, QStringLiteral("用户名"));
    checkLength(note, 200, QStringLiteral("备注"));
    // Hashing is slow on purpose; it happens before the write lock is taken.
    const QString stored = Password::hash(password);
    QStringList columns;
    QStringList falses;
    // One column and one literal 0 per permission, so the new rights row grants nothing.
    for (const QString &right : Schema::permissionNames()) {
        columns << Schema::permissionColumn(right);
        falses << QStringLiteral("0");
    }
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("userk"));
    // Checked by the screen before, and again here: another desk may have added the name meanwhile.
    if (nameTaken(name))
        throw AppError(QStringLiteral("对不起该用户已经存在！"));
    const QVariant id = Sql::insert(dm().db(), QStringLiteral("insert into userk(username,pwd,bz) values(:username,:pwd,:bz)"),
        { { "username", name }, { "pwd", stored }, { "bz", note } });
    // Leftover rights under this name are removed before the fresh row is inserted.
    dm().exec(QStringLiteral("delete from rootk where username=:username"), { { "username", name } });
    // The column names come from Schema rather than from input; only the username is bound.
    dm().exec(QStringLiteral("insert into rootk(username,") + columns.join(u',') + QStringLiteral(") values(:username,")
            + falses.join(u',') + u')',
        { { "username", name } });
    Audit::record(QStringLiteral("增加操作员"), QString(), QString(),
        Audit::join({ user(name), QStringLiteral("备注:") + note }));
    tx.commit();
    return id;
}

void remove(const QVariant &id, const QString &name)
{
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("userk"));
    // The operator's row is deleted first, so the "not exists" check below sees only other
    // operators of that name.
    dm().exec(QStringLiteral("delete from userk where id=:id"), { { "id", id } });
    // The rights go with the last operator of that name, so a name added again starts with none.
    dm().exec(QStringLiteral("delete from rootk where username=:username"
                             " and not exists(select 1 from userk where username=:same)"),
        { { "username", name }, { "same", name } });
    Audit::record(QStringLiteral("删除操作员"), QString(), user(name), QString());
    tx.commit();
}

bool passwordMatches(const QVariant &id, const QString &name, const QString &typed)
{
    QSqlQuery q = dm().exec(
        QStringLiteral("select pwd from userk where username=:yhm and id=:id"), { { "yhm", name }, { "id", id } });
    return q.next() && Password::verify(q.value(0).toString(), typed);
}

void setPassword(const QVariant &id, const QString &password)
{
    const QString stored = Password::hash(password);
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("userk"));
    // The name is read only for the trail.
    const QString name
        = dm().scalar(QStringLiteral("select username from userk where id=:id"), { { "id", id } }).toString();
    dm().exec(QStringLiteral("update userk set pwd=:pwd where id=:id"), { { "pwd", stored }, { "id", id } });
    // The trail says that it changed, never what it is.
    Audit::record(
        QStringLiteral("修改密码"), QString(), user(name), Audit::join({ user(name), QStringLiteral("密码已修改") }));
    tx.commit();
}

QSet<QString> rightsOf(const QString &name)
{
    QSet<QString> granted;
    QSqlQuery q = dm().exec(QStringLiteral("select * from rootk where username=:yhm order by rowid"), { { "yhm", name } });
    // A name without a rights row gets an empty set. Only the first row by rowid is read.
    if (!q.next())
        return granted;
    for (const QString &right : Schema::permissionNames())
        if (q.value(right).toInt() != 0)
            granted.insert(right);
    return granted;
}

bool saveRights(const QString &name, const QSet<QString> &granted)
{
    Transaction tx(dm().db());
    Lock::named(dm().db(), QStringLiteral("userk"));
    // Only a name's first row counts, as when rights are read.
    const QVariant row = dm().scalar(
        QStringLiteral("select rowid from rootk where username=:username order by rowid limit 1"), { { "username", name } });
    // Returns before any update or trail row, and the transaction is never committed.
    if (!row.isValid())
        return false;
    QStringList sets;
    Params params { { "row", row } };
    const QStringList &names = Schema::permissionNames();
    for (int i = 0; i < names.size(); ++i) {
        // Parameters are named by index (the third permission is bound as :p2), so permission
        // names never become parameter names.
        const QString key = QStringLiteral("p%1").arg(i);
        sets << Schema::permissionColumn(names[i]) + QStringLiteral("=:") + key;
        params.insert(key, granted.contains(names[i]) ? 1 : 0);
    }
    // Read under the lock and before the update, so the trail's "before" is what gets overwritten.
    const QString before = describeRights(name, rightsOf(name));
    dm().exec(QStringLiteral("update rootk set ") + sets.join(u',') + QStringLiteral(" where rowid=:row"), params);
    Audit::record(QStringLiteral("权限设置"), QString(), before, describeRights(name, granted));
    tx.commit();
    return true;
}

} // namespace Operators
