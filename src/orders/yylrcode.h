#pragma once

#include <QDialog>

class FooterGrid;
class QToolButton;

// The desk's work list of orders not yet paid, with the services of the current order.
class TyylrFrm : public QDialog {
    Q_OBJECT
public:
    explicit TyylrFrm(QWidget *parent = nullptr);

    // Browsing, adding a new row, or editing the current row.
    enum class State { Browse, Insert, Edit };
    State orderState() const { return orderState_; }
    State lineState() const { return lineState_; }

    QToolButton *ToolButton1 = nullptr; // 录入营业
    QToolButton *btn_2 = nullptr; // 修改信息
    QToolButton *btn_1 = nullptr; // 做废营业
    QToolButton *btn_3 = nullptr; // 结算
    QToolButton *btn_4 = nullptr; // 参数设置
    QToolButton *btn_5 = nullptr; // 关闭
    QToolButton *btn_dc = nullptr; // 导出 (the orders listed)
    QToolButton *ToolButton2 = nullptr; // 增加服务
    QToolButton *ToolButton3 = nullptr; // 修改服务
    QToolButton *ToolButton4 = nullptr; // 删除服务
    FooterGrid *DBGridEh1 = nullptr; // orders
    FooterGrid *DBGridEh2 = nullptr; // lines of the current order

    // The car model whose price list the line dialog shows.
    const QString &lineCarModel() const { return lineCarModel_; }
    // The car model the current order had when its header was opened for editing; empty for a new order.
    const QString &rememberedCarModel() const { return rememberedCarModel_; }

    void FormShow();
    void ToolButton1Click();
    void btn_2Click();
    void btn_1Click();
    void btn_3Click();
    void btn_4Click();
    void btn_5Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void DBGridEh1CellClick();
    void DBGridEh1KeyUp();

    // The lines grid follows the current order, unless an order is being entered.
    void RefreshOrderLines();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openOrders();
    // The order list again, with the order of that id current (else the row at `row`).
    void reopenOrders(const QVariant &id, int row);
    void reopenLines(const QVariant &id);
    bool ordersIdle() const;
    bool linesIdle() const;

    State orderState_ = State::Browse;
    State lineState_ = State::Browse;
    QString lineCarModel_;
    QString rememberedCarModel_;
};
