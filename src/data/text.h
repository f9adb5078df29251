#pragma once

#include <QString>

// Leading and trailing blanks and control characters removed (what the screens call trimmed).
QString trimText(const QString &text);

// Text that both engines store as typed: no NUL (a server cuts or refuses it) and no half of a
// surrogate pair (each engine would store another character).
bool storableText(const QString &text);

// What the operator calls the field a bound value of that name goes to ("会员卡号" for hykh).
QString fieldName(const QString &param);
