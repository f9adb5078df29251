/*
 * Catches AppError and std::exception in two places, around every event dispatch in notify and
 * around work passed to guarded, and shows the error's text through Prompt::error in both. The
 * same file holds the helpers the screens use to refuse bad input or a missing right, and the
 * setup of the Chinese locale, Qt translations and font.
 */
#include "ui/application.h"

#include "data/dberror.h"
#include "data/dmcode.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QFont>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

CarwashApp::CarwashApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool CarwashApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        reportError(e.text());
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    // A caught error makes notify return false, so the event counts as unhandled and the program
    // keeps running.
    return false;
}

void reportError(const QString &text) { Prompt::error(text); }

void CarwashApp::loadChinese()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Each catalog is installed only when it loads from Qt's translations folder; one that fails
    // is deleted and the other still applies.
    for (const char *name : { "qtbase_zh_CN", "qt_zh_CN" }) {
        auto *tr = new QTranslator(this);
        if (tr->load(QString::fromLatin1(name), dir))
            installTranslator(tr);
        else
            delete tr;
    }
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSize(10);
    setFont(f);
}

bool guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const AppError &e) {
        reportError(e.text());
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void refuseInput(QWidget *field, const QString &text, bool selectText)
{
    Prompt::warn(text);
    if (!field)
        return;
    // Only a line edit or an editable combo box has its text selected; any other widget just takes
    // the focus.
    if (selectText) {
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
        else if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
    }
    field->setFocus();
}

bool requireRight(const QString &right)
{
    if (dm().HasRight(right))
        return true;
    Prompt::warn(QStringLiteral("对不起您没有此操作权限！"));
    return false;
}
