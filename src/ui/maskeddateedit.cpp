/*
 * A line edit for dates in yyyy-MM-dd form whose input mask admits only digits in the year, month
 * and day places. A trailing icon opens a calendar in a drop-down menu; the menu and calendar are
 * built at the first drop-down and reused after that. date() and dateTimeText() convert the text
 * only when it is complete and real, and dateTimeText() throws AppError otherwise.
 */
#include "ui/maskeddateedit.h"

#include "data/clock.h"
#include "data/dberror.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateTime>
#include <QIcon>
#include <QMenu>
#include <QWidgetAction>

namespace {
const QString kFormat = QStringLiteral("yyyy-MM-dd");
}

MaskedDateEdit::MaskedDateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Each 9 requires a digit, and the part after the semicolon makes a space the blank character,
    // so a cleared box reads "    -  -  ".
    setInputMask(QStringLiteral("9999-99-99; "));
    QAction *drop = addAction(QIcon(QStringLiteral(":/img/date_drop.svg")), QLineEdit::TrailingPosition);
    drop->setToolTip(QStringLiteral("选择日期"));
    connect(drop, &QAction::triggered, this, &MaskedDateEdit::showCalendar);
}

void MaskedDateEdit::setDate(const QDate &date) { setText(date.toString(kFormat)); }

QDate MaskedDateEdit::date() const
{
    // The mask leaves blanks out of text(), so a half-typed date is shorter than the format.
    const QString t = text();
    // A year and month with no day typed give fewer than ten characters, so the result is an
    // invalid QDate rather than a partial date.
    return t.size() == kFormat.size() ? QDate::fromString(t, kFormat) : QDate();
}

QString MaskedDateEdit::dateTimeText(const QString &timeOfDay) const
{
    // displayText() keeps the blanks, so the error message shows the box exactly as it looks.
    const QString whole = displayText() + u' ' + timeOfDay;
    const QDate d = date();
    const QTime t = QTime::fromString(timeOfDay, QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !t.isValid())
        throw AppError(QStringLiteral("'%1' 不是有效的日期时间").arg(whole));
    return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void MaskedDateEdit::makeCalendar()
{
    // Made at the first drop-down: a calendar costs a screen's start-up as much as the rest of it.
    popup_ = new QMenu(this);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setGridVisible(true);
    auto *holder = new QWidgetAction(popup_);
    holder->setDefaultWidget(calendar_);
    popup_->addAction(holder);
    // A single click and activation (Enter or a double click) both take the day and close the
    // menu.
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
        setDate(d);
        popup_->close();
    });
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) {
        setDate(d);
        popup_->close();
    });
}

void MaskedDateEdit::showCalendar()
{
    if (!calendar_)
        makeCalendar();
    const QDate d = date();
    // An empty or half-typed box opens the calendar on today's date from Clock.
    calendar_->setSelectedDate(d.isValid() ? d : Clock::now().date());
    // The menu opens under the box's bottom-left corner.
    popup_->popup(mapToGlobal(QPoint(0, height())));
    calendar_->setFocus();
}
