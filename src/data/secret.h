#pragma once

#include <QString>
#include <optional>

// Secrets that another program must read back in clear (the SMS service password), so they
// cannot be hashed: sealed with a key that lives in the user's configuration folder, owner only.
namespace Secret {
// Empty text stays empty; anything else becomes "sb1:" + base64(nonce | ciphertext), a fresh nonce each time.
QString seal(const QString &plain);
// The clear text of a sealed value; empty text gives empty text and a value without the prefix
// (written in clear before sealing existed) is returned as it is. Nothing when the value was
// altered or sealed with another key.
std::optional<QString> open(const QString &stored);
bool isSealed(const QString &stored);

// The key file: <generic config folder>/carwash/secret.key, made on first use with mode 0600.
QString keyPath();
// Tests point the key elsewhere; empty restores the default.
void setKeyPath(const QString &path);
} // namespace Secret
