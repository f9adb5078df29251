#pragma once

#include "support/screenfixture.h"

#include <QStringList>
#include <QVariant>
#include <functional>

class QDialog;
class OperatorsDialog;

// A fresh database with every screen built, the administrator logged in and the message
// boxes scripted. The operator screen is shown, as the main window leaves it.
class OperatorFixture : public ScreenFixture {
public:
    OperatorFixture();

    OperatorsDialog *list() const;
    // Selects the list row of that user name; false when it is not listed.
    bool select(const QString &name) const;
};

// An operator as the add dialog leaves it, with the named rights granted; returns its id.
qint64 seedOperator(const QString &name, const QString &password, const QStringList &rights = {});
// The first rootk row of the name: the permission names whose column is true.
QStringList grantedRights(const QString &name);
QString storedPassword(const QString &name);
// Logs in through the login dialog: picks the name, types the password and Enter.
bool loginThroughDialog(const QString &name, const QString &password);
// The next screen opened modally is shown, handed to act and hidden again.
void onModal(std::function<void(QDialog &)> act);
