#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// Operators, their passwords and their permissions.
namespace Operators {

// Every operator name, in table order (the login's list).
QStringList names();

// Any row of that (trimmed) name whose hash the password, as typed, matches.
bool checkLogin(const QString &name, const QString &typed);

bool nameTaken(const QString &name);

// A new operator holding no permission; its id. Rights rows left over under that name go first,
// so the new operator never inherits them.
QVariant add(const QString &name, const QString &password, const QString &note);

// The operator's row; its rights go with the last operator of that name.
void remove(const QVariant &id, const QString &name);

// The old password tested is that of the row whose password is then written.
bool passwordMatches(const QVariant &id, const QString &name, const QString &typed);
void setPassword(const QVariant &id, const QString &password);

// The permissions granted in the first rights row of the name (the row the permission check reads).
QSet<QString> rightsOf(const QString &name);
// Writes every permission of that row; false when the name has no rights row.
bool saveRights(const QString &name, const QSet<QString> &granted);

} // namespace Operators
