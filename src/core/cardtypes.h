#pragma once

#include "core/cardrules.h"
#include "data/money.h"

#include <QString>
#include <QVariant>
#include <optional>

// The member card types (hyklx): a name and the factor the checkout multiplies a total by, with
// the kind, validity and daily limit of CardRules.
namespace CardTypes {

// A discount as typed: a money value above 0 and at most 1; nothing otherwise.
std::optional<Money> parseDiscount(const QString &typed);

int count();
// Names are stored as typed; AppError when a name is past its column.
// A validity past 120 months or a daily limit past 99 is refused (AppError).
void add(const QString &name, Money discount, const CardRules::TypeRule &rule = {});
void change(const QVariant &id, const QString &name, Money discount, const CardRules::TypeRule &rule = {});
void remove(const QVariant &id);

} // namespace CardTypes
