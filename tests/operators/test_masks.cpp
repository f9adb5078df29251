/*
 * Opens the add-operator and change-password dialogs and finds each password box by object name.
 * It types four characters, the last a space, with QTest key clicks. It then checks that text()
 * keeps what was typed while displayText() shows only mask characters. Each data row pairs a box
 * with the mask its dialog uses: '*' for one dialog and '@' for the other.
 */
#include "operatorfixture.h"
#include "support/testmain.h"

#include "operators/addoperatordialog.h"
#include "operators/changepassworddialog.h"
#include "ui/screens.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

// The password boxes hide what is typed, each dialog with its own character.
class PasswordMaskTest : public QObject {
    Q_OBJECT
private slots:
    void boxesShowTheirMask_data();
    void boxesShowTheirMask();
};

// Dialog and box are named by object name; the dialog column picks one of the two shared screens
// from screens().
void PasswordMaskTest::boxesShowTheirMask_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");

    QTest::newRow("add: password") << "zjyh_frm"
                                   << "edt_mm"
                                   << "****";
    QTest::newRow("add: confirmation") << "zjyh_frm"
                                       << "edt_hdmm"
                                       << "****";
    QTest::newRow("change: old") << "xgmm_frm"
                                 << "edt_jmm"
                                 << "@@@@";
    QTest::newRow("change: new") << "xgmm_frm"
                                 << "edt_xmm"
                                 << "@@@@";
    QTest::newRow("change: confirmation") << "xgmm_frm"
                                          << "edt_hdmm"
                                          << "@@@@";
}

void PasswordMaskTest::boxesShowTheirMask()
{
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    QFETCH(QString, shown);

    OperatorFixture f;
    // Any dialog name other than zjyh_frm falls to the change-password dialog.
    QDialog *d = dialog == QLatin1String("zjyh_frm") ? static_cast<QDialog *>(screens().addOperatorDialog)
                                                     : static_cast<QDialog *>(screens().changePasswordDialog);
    d->show();
    auto *edit = d->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    // Cleared first so the comparisons see only the four typed characters.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("ab1 "));
    QCOMPARE(edit->text(), QStringLiteral("ab1 "));
    // One mask character per typed character, the trailing space included, giving four.
    QCOMPARE(edit->displayText(), shown);
    // Hidden again so the next data row starts with the dialog closed.
    d->hide();
}

CARWASH_TEST(PasswordMaskTest)
#include "test_masks.moc"
