#pragma once

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QPushButton;
class QToolButton;

// The service catalogue: items with a reference price and a pinyin code, and each item's price
// per car model.
class ServiceItemsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServiceItemsDialog(QWidget *parent = nullptr);

    // Browsing the stored rows, adding a new row at the end (items only), or editing the current row.
    enum class State { Browse, Insert, Edit };
    State itemState() const { return itemState_; }
    State priceState() const { return priceState_; }

    QToolButton *addButton = nullptr; // 增加项目
    QToolButton *changeButton = nullptr; // 修改项目
    QToolButton *saveButton = nullptr; // 保存
    QToolButton *cancelButton = nullptr; // 取消
    QToolButton *deleteButton = nullptr; // 删除项目
    QToolButton *closeButton = nullptr; // 关闭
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

    void prepareForShow();
    void addNew();
    void editCurrent();
    void save();
    void cancelEdit();
    void deleteCurrent();
    void fillPinyinCode();
    void editPrice();
    void savePrice();
    void cancelPriceEdit();

    // The price list follows the current item while the items are browsed.
    void refreshPrices();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openItems(bool withNewRow, int row);
    void showItem();
    void showPrice();
    void itemBoxChanged(QLineEdit *box);
    void priceBoxChanged();
    void itemMoved();
    void priceMoved();

    State itemState_ = State::Browse;
    State priceState_ = State::Browse;
    int rowBeforeInsert_ = -1;
    // Set while the screen itself moves the lists or fills the boxes.
    bool movingItems_ = false;
    bool movingPrices_ = false;
    bool filling_ = false;
};
