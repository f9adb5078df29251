#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QMenu;

// A date typed as year, month and day ("yyyy-MM-dd", blank form "    -  -  ") or picked from a
// drop-down calendar. Unlike QDateEdit it can hold a cleared or half-typed text, which a screen
// then reports when it converts the text.
class MaskedDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedDateEdit(QWidget *parent = nullptr);

    void setDate(const QDate &date);
    // The typed date; invalid unless the whole text is a real day.
    QDate date() const;
    // The text with the time of day appended, as a date-time ("yyyy-MM-dd HH:mm:ss"); throws
    // AppError naming the text when it is not one.
    QString dateTimeText(const QString &timeOfDay) const;

    void showCalendar();

private:
    void makeCalendar();
    QMenu *popup_ = nullptr;
    QCalendarWidget *calendar_ = nullptr;
};
