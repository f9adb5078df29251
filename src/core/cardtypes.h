#pragma once

#include "data/money.h"

#include <QString>
#include <QVariant>
#include <optional>

// The member card types (hyklx): a name and the factor the checkout multiplies a total by.
namespace CardTypes {

// A discount as typed: a money value above 0 and at most 1; nothing otherwise.
std::optional<Money> parseDiscount(const QString &typed);

int count();
// Names are stored as typed; AppError when a name is past its column.
void add(const QString &name, Money discount);
void change(const QVariant &id, const QString &name, Money discount);
void remove(const QVariant &id);

} // namespace CardTypes
