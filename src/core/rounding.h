#pragma once

#include <QList>
#include <QString>

namespace Checkout {

// How the amount due is rounded, a setting of the shop's (金额取整).
enum class Rounding {
    ToYuan, // 四舍五入到元: halves up, as shipped
    None, // 不取整: to the fen, halves up
    DownToYuan, // 抹零: the fen dropped
};
// The setting's words, in the order the parameters screen lists them.
QString roundingName(Rounding rounding);
const QList<Rounding> &roundings();
// The setting stored as those words; 四舍五入到元 for anything else.
Rounding roundingNamed(const QString &name);

} // namespace Checkout
