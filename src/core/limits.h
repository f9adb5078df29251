#pragma once

#include <QString>

// The stored columns' lengths, checked before a write: SQLite keeps text of any length, and a
// card number longer than its column could never be typed at another engine's desk.
// Throws AppError naming the field ("…不能超过N个字符，未能保存。").
void checkLength(const QString &text, int max, const QString &what);
