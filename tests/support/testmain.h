#pragma once

#include <QObject>
#include <functional>

// Each test file registers its test classes; one main per area runs them all.
void registerTestClass(const char *name, std::function<QObject *()> make);

#define CARWASH_TEST(Class)                                                                  \
    static const bool Class##_registered = [] {                                              \
        registerTestClass(#Class, [] { return static_cast<QObject *>(new Class); });         \
        return true;                                                                         \
    }();
