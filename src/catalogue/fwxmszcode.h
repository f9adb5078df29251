#pragma once

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QPushButton;
class QToolButton;

// The service catalogue: items with a reference price and a pinyin code, and each item's price
// per car model.
class TfwxmszFrm : public QDialog {
    Q_OBJECT
public:
    explicit TfwxmszFrm(QWidget *parent = nullptr);

    // Browsing the stored rows, adding a new row at the end (items only), or editing the current row.
    enum class State { Browse, Insert, Edit };
    State itemState() const { return itemState_; }
    State priceState() const { return priceState_; }

    QToolButton *ToolButton1 = nullptr; // 增加项目
    QToolButton *btn_2 = nullptr; // 修改项目
    QToolButton *btn_1 = nullptr; // 保存
    QToolButton *btn_3 = nullptr; // 取消
    QToolButton *btn_4 = nullptr; // 删除项目
    QToolButton *btn_5 = nullptr; // 关闭
    QLineEdit *edt_fwxmmc = nullptr;
    QLineEdit *edt_pyjm = nullptr;
    QLineEdit *edt_jg = nullptr;
    FooterGrid *DBGridEh1 = nullptr;
    FooterGrid *DBGridEh2 = nullptr;
    QLineEdit *edt_fwxmmc1 = nullptr;
    QLineEdit *edt_cx = nullptr;
    QLineEdit *edt_jg1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // 修改
    QPushButton *BitBtn2 = nullptr; // 保存
    QPushButton *BitBtn3 = nullptr; // 取消编辑

    void FormShow();
    void ToolButton1Click();
    void btn_2Click();
    void btn_1Click();
    void btn_3Click();
    void btn_4Click();
    void btn_5Click();
    void edt_fwxmmcChange();
    void DBGridEh1CellClick();
    void DBGridEh1KeyUp();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

    // The price list follows the current item while the items are browsed.
    void RefreshPrices();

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
