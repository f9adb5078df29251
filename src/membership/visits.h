#pragma once

#include <QString>
#include <optional>

// A number of visits as typed: a 32-bit signed integer, blanks around it ignored.
std::optional<int> parseVisits(const QString &typed);
