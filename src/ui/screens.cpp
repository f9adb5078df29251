#include "ui/screens.h"

#include <QApplication>
#include <QWidget>

#include <utility>
#include <vector>

namespace {
std::vector<std::pair<const void *, std::function<QWidget *()>>> &lazyScreens()
{
    static std::vector<std::pair<const void *, std::function<QWidget *()>>> list;
    return list;
}
} // namespace

Screens &screens()
{
    static Screens s;
    return s;
}

void rememberLazyScreen(const void *lazy, std::function<QWidget *()> make)
{
    forgetLazyScreen(lazy);
    lazyScreens().emplace_back(lazy, std::move(make));
}

void forgetLazyScreen(const void *lazy)
{
    std::erase_if(lazyScreens(), [lazy](const auto &entry) { return entry.first == lazy; });
}

QWidget *makeScreenNamed(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            return w;
    // Each made on the way stays made, as at its first use.
    // A copy: a screen made here may be the first use of another.
    const auto lazy = lazyScreens();
    for (const auto &[key, make] : lazy)
        if (QWidget *w = make(); w && w->objectName() == objectName)
            return w;
    return nullptr;
}
