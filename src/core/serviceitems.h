#pragma once

#include "data/money.h"

#include <QString>
#include <QVariant>

// The service catalogue (fwxm) and its prices per car model (cxfwxmjg). Items and models are
// linked by name only; a price row carries the item's name trimmed.
namespace ServiceItems {

// An item as the operator typed it: name and code are stored in fwxm as typed.
struct Item {
    QString name;
    QString code;
    Money price;
};

// The name an item's price rows carry.
QString priceName(const QString &itemName);

// A new item together with the price rows it lacks; its id.
QVariant addItem(const Item &item);
// The stored item changed, together with the price rows it lacks; existing rows stay as they are.
void saveItem(const QVariant &id, const Item &item);
// The item and the price rows of its name, unless another item of that name is left to own them.
void deleteItem(const QVariant &id);

// Adds a row at `price` and `code` for every car model (each name once) without a row for the item.
void GeneratePrices(const QString &name, const QString &code, Money price);
// Every price row carrying the name.
void DeletePrices(const QString &name);

void savePrice(const QVariant &id, Money price);

} // namespace ServiceItems
