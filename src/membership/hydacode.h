#pragma once

#include "ui/cardpicker.h"

#include <QDialog>
#include <QVariantMap>

class Debouncer;
class FooterGrid;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

// The member records: lists, searches and deletes member cards and opens the membership screens
// for the current card. Also the checkout's card picker.
class ThydaFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThydaFrm(QWidget *parent = nullptr);

    // Names the screen that opened the browser as a picker ("jzFrm" for the checkout); empty when
    // opened from the main window. Cleared whenever the browser closes.
    QString CallerForm;
    void setCardPicker(CardPicker *picker) { cardPicker_ = picker; }

    FooterGrid *DBGridEh1 = nullptr;
    QComboBox *cob_cxfs = nullptr;
    QLineEdit *edt_nr = nullptr;
    Debouncer *searchDelay = nullptr; // the pause in typing before a search
    QToolButton *ToolButton1 = nullptr;
    QToolButton *btn_2 = nullptr;
    QToolButton *btn_1 = nullptr;
    QToolButton *btn_3 = nullptr;
    QToolButton *btn_bk = nullptr;
    QToolButton *btn_4 = nullptr;
    QToolButton *btn_15 = nullptr;
    QToolButton *btn_9 = nullptr;
    QToolButton *btn_10 = nullptr;
    QToolButton *btn_dc = nullptr; // 导出
    QToolButton *btn_5 = nullptr;
    QMenu *pm_jfql = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;

    void FormShow();
    void FormClose();
    void cob_cxfsChange();
    void edt_nrChange();
    void ToolButton1Click();
    void btn_2Click();
    void btn_1Click();
    void btn_3Click();
    void btn_bkClick();
    void btn_4Click();
    void N1Click();
    void N2Click();
    void btn_9Click();
    void btn_10Click();
    void btn_5Click();
    void DBGridEh1DblClick();

    // The switch 显示全部功能: the gift and points buttons the shipped layout hides.
    void setAllFeaturesShown(bool shown);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The grid is open, holds a row and one is current.
    bool hasRow() const;
    void openAll();

    CardPicker *cardPicker_ = nullptr;
    QString searched_; // column and text of the list shown, so one search runs once
    QList<QAction *> hiddenSeparators_;
};
