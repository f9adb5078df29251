#pragma once

#include <QString>
#include <QVariant>

// The car-model list (cxda). Names are stored as typed.
namespace CarModels {
int count();
void add(const QString &name);
void rename(const QVariant &id, const QString &name);
void remove(const QVariant &id);
} // namespace CarModels
