#pragma once

#include <QString>

// Operator and card passwords are kept as Argon2id hashes and checked in code.
namespace Password {
QString hash(const QString &plain);
// An empty stored value matches only an empty entry.
bool verify(const QString &stored, const QString &typed);
} // namespace Password
