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
class MemberBrowser : public QDialog {
    Q_OBJECT
public:
    explicit MemberBrowser(QWidget *parent = nullptr);

    // Names the screen that opened the browser as a picker ("jzFrm" for the checkout); empty when
    // opened from the main window. Cleared whenever the browser closes.
    QString callerName;
    void setCardPicker(CardPicker *picker) { cardPicker_ = picker; }

    FooterGrid *membersGrid = nullptr;
    QComboBox *searchModeCombo = nullptr;
    QLineEdit *searchEdit = nullptr;
    Debouncer *searchDelay = nullptr; // the pause in typing before a search
    QToolButton *issueCardButton = nullptr;
    QToolButton *importButton = nullptr; // 导入会员
    QToolButton *editButton = nullptr;
    QToolButton *deleteButton = nullptr;
    QToolButton *rechargeButton = nullptr;
    QToolButton *reissueButton = nullptr;
    QToolButton *redeemGiftButton = nullptr;
    QToolButton *clearPointsButton = nullptr;
    QToolButton *consumptionQueryButton = nullptr;
    QToolButton *rechargeQueryButton = nullptr;
    QToolButton *exportButton = nullptr; // 导出
    QToolButton *closeButton = nullptr;
    QMenu *clearPointsMenu = nullptr;
    QAction *clearAllPointsAction = nullptr;
    QAction *clearCurrentPointsAction = nullptr;

    void prepareForShow();
    void finishOnClose();
    void searchModeChanged();
    void runSearch();
    void issueCard();
    void importMembers();
    void editCurrent();
    void deleteCurrent();
    void recharge();
    void reissueCard();
    void redeemGift();
    void clearAllPoints();
    void clearCurrentPoints();
    void openConsumptionQuery();
    void openRechargeQuery();
    void closeScreen();
    void pickCard();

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
