// The start-up floor: a process that links Qt Widgets alone, takes the program's locale,
// translations and font, and maps a dialog of the login's size with one Chinese label, so that
// the floor loads the CJK font as the login does. Prints the moment its window is mapped on the
// steady clock that every process shares. `--empty` leaves the label out.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : { "qtbase_zh_CN", "qt_zh_CN" }) {
        auto *tr = new QTranslator(&app);
        if (tr->load(QString::fromLatin1(name), dir))
            QCoreApplication::installTranslator(tr);
    }
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSize(10);
    QApplication::setFont(f);
    QDialog d;
    d.resize(385, 233);
    if (!(argc > 1 && std::strcmp(argv[1], "--empty") == 0))
        new QLabel(QStringLiteral("用户名称："), &d);
    d.show();
    while (!d.windowHandle() || !d.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::fflush(stdout);
    std::_Exit(0);
}
