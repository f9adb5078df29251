#pragma once

#include "ui/footergrid.h"

#include <QDialog>
#include <QSize>

class MaskedDateEdit;
class QCheckBox;
class QLineEdit;
class QToolButton;

// The record queries share one screen: a date range, optionally a card number with 查询全部,
// and a grid with a footer over one of the record tables.
class RecordQueryFrm : public QDialog {
    Q_OBJECT
public:
    QToolButton *btn_cx = nullptr;
    QToolButton *btn_5 = nullptr;
    MaskedDateEdit *edt_ksrq = nullptr;
    MaskedDateEdit *edt_jzrq = nullptr;
    QCheckBox *chk_cxqb = nullptr; // null on a screen without the card filter
    QLineEdit *edt_hykh = nullptr; // null on a screen without the card filter
    FooterGrid *DBGridEh1 = nullptr;

    void FormShow();
    void btn_cxClick();
    void btn_5Click();
    void done(int result) override;

    // What one record query lists and how.
    struct Setup {
        QString objectName;
        QString caption;
        QSize size;
        bool cardFilter = false;
        QString table; // hyxfjl or hyczjl
        SortOrder order; // by rq, newest or oldest first
        QList<GridColumn> columns;
        QList<GridFooter> footers;
    };

protected:
    RecordQueryFrm(const Setup &setup, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    Setup setup_;
};
