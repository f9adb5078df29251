/*
 * Helpers shared by the operator tests. The fixture logs the administrator in and shows the
 * operator list. Free functions seed userk and rootk rows, read them back, sign in through the
 * real login dialog and script the next modal dialog. seedOperator writes rows of the same shape
 * the add dialog does, so grantedRights and storedPassword read seeded and dialog-made operators
 * alike.
 */
#include "operatorfixture.h"

#include "app/signindialog.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "operators/operatorsdialog.h"
#include "ui/footergrid.h"
#include "ui/screens.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTest>

OperatorFixture::OperatorFixture()
{
    // The quit hook ignores its exit code and does nothing, so a refused login cannot end the test
    // run.
    setQuitHook([](int) {});
    dm().setOperatorName(QStringLiteral("管理员"));
    list()->show();
}

OperatorsDialog *OperatorFixture::list() const { return screens().operatorsDialog; }

bool OperatorFixture::select(const QString &name) const
{
    FooterGrid *grid = list()->operatorsGrid;
    // The first row whose name matches exactly is made current; names are not trimmed.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->value(row, QStringLiteral("username")).toString() == name) {
            grid->setCurrentRow(row);
            return true;
        }
    return false;
}

qint64 seedOperator(const QString &name, const QString &password, const QStringList &rights)
{
    const qint64 id = Sql::insert(dm().db(), QStringLiteral("insert into userk(username,pwd,bz) values(:n,:p,'')"),
        { { "n", name }, { "p", Password::hash(password) } })
                          .toLongLong();
    const qint64 row = dm().scalar(QStringLiteral("insert into rootk(username) values(:n) returning rowid"), { { "n", name } })
                           .toLongLong();
    // Every permission column is written as 1 or 0, so none is left to its default. Column names
    // cannot be bound as parameters, hence the quoted name placed in the text.
    for (const QString &right : Tdm::permissionNames())
        dm().exec(QStringLiteral("update rootk set \"%1\"=:v where rowid=:r").arg(right),
            { { "v", rights.contains(right) ? 1 : 0 }, { "r", row } });
    return id;
}

QStringList grantedRights(const QString &name)
{
    QSqlQuery q = dm().exec(QStringLiteral("select * from rootk where username=:n order by rowid"), { { "n", name } });
    QStringList out;
    // No rootk row for the name gives an empty list.
    if (!q.next())
        return out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        if (Tdm::permissionNames().contains(rec.fieldName(i)) && q.value(i).toInt() != 0)
            out << rec.fieldName(i);
    return out;
}

QString storedPassword(const QString &name)
{
    return dm().scalar(QStringLiteral("select pwd from userk where username=:n"), { { "n", name } }).toString();
}

bool loginThroughDialog(const QString &name, const QString &password)
{
    SignInDialog *login = screens().signInDialog;
    login->show(); // reads the user list
    // An unlisted name types nothing and returns LoggedIn as the dialog already had it.
    const int index = login->userNameCombo->findText(name);
    if (index >= 0) {
        login->userNameCombo->setCurrentIndex(index);
        login->passwordEdit->clear();
        QTest::keyClicks(login->passwordEdit, password);
        QTest::keyClick(login->passwordEdit, Qt::Key_Return);
    }
    const bool ok = login->LoggedIn;
    login->hide();
    return ok;
}

void onModal(std::function<void(QDialog &)> act)
{
    setShowModalHook([act](QDialog &dialog) {
        // The result is reset first, so an Accepted left from an earlier use is not returned when
        // act does not finish the dialog.
        dialog.setResult(0);
        dialog.show();
        act(dialog);
        dialog.hide();
        return dialog.result();
    });
}
