/*
 * Trims the text, then reads it in base 10; empty, non-numeric or out-of-int-range text yields
 * nullopt.
 */
#include "membership/visits.h"

#include "data/text.h"

std::optional<int> parseVisits(const QString &typed)
{
    bool ok = false;
    const int value = trimText(typed).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
