#pragma once

#include <QString>
#include <QVariant>

// Changes to member cards other than visits and money.
namespace Members {

// The fields the member editor may change; stored as typed.
struct MemberEdit {
    QVariant id;
    QString name;
    QString mobile;
    QString carModel;
    QString status;
};
void saveEdit(const MemberEdit &edit);

// The card's recharge and consumption records and the row itself, together or not at all.
void deleteMember(const QVariant &id, const QString &cardNo);

void clearAllPoints();
void clearPoints(const QVariant &id);

} // namespace Members
