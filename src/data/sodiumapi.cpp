/*
 * Opens libsodium at its first use and binds each needed function into one static SodiumApi.
 * sodium_init runs before the API is handed out. The static initializer runs once, so a failure
 * stays remembered and every later call throws again.
 */
#include "data/sodiumapi.h"

#include "data/dberror.h"
#include "data/lazylibrary.h"

const SodiumApi &sodium()
{
    static const SodiumApi *api = []() -> const SodiumApi * {
        LazyLibrary lib("libsodium.so.23", RTLD_NOW | RTLD_LOCAL);
        static SodiumApi a {};
        decltype(&::sodium_init) init = nullptr;
        lib.bind(init, "sodium_init");
        lib.bind(a.pwhashStr, "crypto_pwhash_str");
        lib.bind(a.pwhashStrVerify, "crypto_pwhash_str_verify");
        lib.bind(a.secretboxEasy, "crypto_secretbox_easy");
        lib.bind(a.secretboxOpenEasy, "crypto_secretbox_open_easy");
        lib.bind(a.generichashInit, "crypto_generichash_init");
        lib.bind(a.generichashUpdate, "crypto_generichash_update");
        lib.bind(a.generichashFinal, "crypto_generichash_final");
        lib.bind(a.randombytesBuf, "randombytes_buf");
        lib.bind(a.memzero, "sodium_memzero");
        // A missing symbol or a failed sodium_init yields null instead of a partly bound API.
        return lib.ok() && init() >= 0 ? &a : nullptr;
    }();
    if (!api)
        throw AppError(QStringLiteral("无法初始化加密库：未安装 libsodium（libsodium23）。"));
    return *api;
}
