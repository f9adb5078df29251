#pragma once

#include <QString>

// Leading and trailing blanks and control characters removed (what the screens call trimmed).
QString trimText(const QString &text);
