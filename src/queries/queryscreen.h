#pragma once

#include <QDialog>
#include <QSize>

class MaskedDateEdit;
class QAction;
class QHBoxLayout;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// A screen that shows what it reads: the bold 16-pixel font, a toolbar whose first button reads
// again (queryButton) and whose last closes the screen (closeButton 关闭窗口), an optional filter
// row under it, and a read at every show.
class QueryScreen : public QDialog {
    Q_OBJECT
public:
    QToolButton *queryButton = nullptr;
    QToolButton *closeButton = nullptr;

    virtual void prepareForShow() = 0;
    virtual void runQuery() = 0;
    void closeScreen();

protected:
    QueryScreen(const QString &objectName, const QString &caption, const QSize &size, const QString &readCaption,
        const QString &readIcon, QWidget *parent);
    // The screen's column, the toolbar at its top.
    QVBoxLayout *body() const { return body_; }
    // The filter row under the toolbar, made on first use; the screen ends it with a stretch.
    QHBoxLayout *filterRow();
    // A date edit with its label as buddy, on the filter row.
    MaskedDateEdit *addDateFilter(const QString &caption, const char *name);
    // A button of the screen's own, before 关闭窗口.
    QToolButton *addBarButton(const char *name, const QString &caption, const QString &icon);
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *body_ = nullptr;
    QHBoxLayout *filter_ = nullptr;
    QToolBar *bar_ = nullptr;
    QAction *closeSeparator_ = nullptr;
};
