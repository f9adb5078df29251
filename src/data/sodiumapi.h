#pragma once

#include <sodium.h>

// libsodium, opened at its first use rather than loaded with the program: the login shows before
// any password is hashed or checked. sodium_init has run once it is handed out.
struct SodiumApi {
    decltype(&::crypto_pwhash_str) pwhashStr;
    decltype(&::crypto_pwhash_str_verify) pwhashStrVerify;
    decltype(&::crypto_secretbox_easy) secretboxEasy;
    decltype(&::crypto_secretbox_open_easy) secretboxOpenEasy;
    decltype(&::crypto_generichash_init) generichashInit;
    decltype(&::crypto_generichash_update) generichashUpdate;
    decltype(&::crypto_generichash_final) generichashFinal;
    decltype(&::randombytes_buf) randombytesBuf;
    decltype(&::sodium_memzero) memzero;
};

// Throws AppError when libsodium is not installed or cannot start.
const SodiumApi &sodium();
