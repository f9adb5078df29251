#pragma once

#include <dlfcn.h>

// A C library opened at its first use rather than loaded with the program: its functions are
// bound by name, and it serves only when every one of them is there.
class LazyLibrary {
public:
    LazyLibrary(const char *soname, int mode)
        : lib_(dlopen(soname, mode))
    {
    }
    template <typename F> void bind(F &to, const char *name)
    {
        to = lib_ ? reinterpret_cast<F>(dlsym(lib_, name)) : nullptr;
        ok_ = ok_ && to != nullptr;
    }
    bool ok() const { return lib_ && ok_; }

private:
    void *lib_;
    bool ok_ = true;
};
