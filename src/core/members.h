#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Changes to member cards other than visits and money.
namespace Members {

// The status of a card whose values moved to a new number: no desk accepts it, and only a
// reissue writes it.
QString reissuedStatus();

// The fields the member editor may change; stored as typed.
struct MemberEdit {
    QVariant id;
    QString name;
    QString mobile;
    QString carModel;
    QString status;
    // Left as stored when not given. Empty: no type, no expiry, no birthday. Dates as yyyy-MM-dd;
    // anything else is refused (AppError) before a write.
    std::optional<QString> cardType;
    std::optional<QString> expiry;
    std::optional<QString> birthday;
};
void saveEdit(const MemberEdit &edit);

// The card's recharge and consumption records and the row itself, together or not at all.
void deleteMember(const QVariant &id, const QString &cardNo);

void clearAllPoints();
void clearPoints(const QVariant &id);

// A lost card (status 挂失) moved to a new number: visits, balance, points, password and details
// go to a new row, the old row keeps its history and gets the reissued status. Refused
// (AppError) for any other status, an empty number or one in use. `opId` is the operation's id (a
// new one when empty): a reissue recorded under it is not made again, and the result is then
// "补卡已记录。" (empty otherwise). When the connection breaks before the outcome is known and
// nothing landed: AppError "本次补卡未记录，请重新补卡。".
QString ReissueCard(const QVariant &id, const QString &newCardNo, const QString &opId = QString());

// The number a card carries now: the latest number it was reissued to, or itself.
QString currentCardNo(const QString &cardNo);

} // namespace Members
