#include "support/testmain.h"

#ifdef CARWASH_TEST_CORE
#include <QCoreApplication>
#else
#include "ui/application.h"
#endif

#include <QTest>
#include <memory>
#include <vector>

namespace {
std::vector<std::pair<const char *, std::function<QObject *()>>> &registry()
{
    static std::vector<std::pair<const char *, std::function<QObject *()>>> r;
    return r;
}
} // namespace

void registerTestClass(const char *name, std::function<QObject *()> make) { registry().emplace_back(name, std::move(make)); }

int main(int argc, char **argv)
{
    // A failing test must fail fast: the stack dump attaches a debugger, which can take minutes.
    if (qgetenv("QTEST_DISABLE_STACK_DUMP").isEmpty())
        qputenv("QTEST_DISABLE_STACK_DUMP", "1");
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Passwords hash slowly on purpose; tests keep the default cost.
#ifdef CARWASH_TEST_CORE
    QCoreApplication app(argc, argv);
#else
    CarwashApp app(argc, argv);
    app.loadChinese();
#endif
    // "test_area ClassName [qtest options]" runs that class alone.
    const char *only = nullptr;
    for (auto &[name, make] : registry())
        if (argc > 1 && qstrcmp(argv[1], name) == 0)
            only = name;
    if (only) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    // Without Qt's crash handler: each qExec installs one over the last, and an escaped exception
    // then loops in them until CTest's timeout instead of failing at once.
    std::vector<char *> args(argv, argv + argc);
    char noCrashHandler[] = "-nocrashhandler";
    args.insert(args.begin() + 1, noCrashHandler);
    int failures = 0;
    for (auto &[name, make] : registry()) {
        if (only && qstrcmp(only, name) != 0)
            continue;
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    return failures == 0 ? 0 : 1;
}
