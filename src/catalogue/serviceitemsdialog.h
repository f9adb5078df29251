#pragma once

#include "ui/listeditor.h"

class FooterGrid;
class QLineEdit;
class QPushButton;

// The service catalogue: items with a reference price and a pinyin code, and each item's price
// per car model.
class ServiceItemsDialog : public ListEditor {
    Q_OBJECT
public:
    explicit ServiceItemsDialog(QWidget *parent = nullptr);

    // The items are edited in the list's cycle; a price row is browsed or edited on its own
    // (price rows are never added here).
    State itemState() const { return state(); }
    State priceState() const { return priceState_; }

    QLineEdit *itemNameEdit = nullptr;
    QLineEdit *pinyinCodeEdit = nullptr;
    QLineEdit *referencePriceEdit = nullptr;
    FooterGrid *itemsGrid = nullptr;
    FooterGrid *pricesGrid = nullptr;
    QLineEdit *priceItemEdit = nullptr;
    QLineEdit *priceCarModelEdit = nullptr;
    QLineEdit *priceEdit = nullptr;
    QPushButton *editPriceButton = nullptr; // 修改
    QPushButton *savePriceButton = nullptr; // 保存
    QPushButton *cancelPriceButton = nullptr; // 取消编辑

    void prepareForShow() override;
    void fillPinyinCode();
    void editPrice();
    void savePrice();
    void cancelPriceEdit();

    // The price list follows the current item while the items are browsed.
    void refreshPrices();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showCurrent() override;
    bool write(bool adding) override;
    void settled() override;

private:
    void showPrice();
    void itemBoxChanged(QLineEdit *box);
    void priceBoxChanged();
    void priceMoved();

    State priceState_ = State::Browse;
    // Set while the screen itself moves the price list or fills the boxes.
    bool movingPrices_ = false;
    bool filling_ = false;
};
