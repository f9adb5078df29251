#pragma once

#include <QStackedWidget>
#include <QStringList>

// Pages shown one at a time and known by their captions, as a tab control with its tabs hidden:
// without a tab bar no caption is laid out or measured, which a hidden tab bar still does.
class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;

    int addTab(QWidget *page, const QString &caption)
    {
        captions_ << caption;
        return addWidget(page);
    }
    QString tabText(int index) const { return captions_.value(index); }

private:
    QStringList captions_;
};
