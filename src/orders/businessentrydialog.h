#pragma once

#include <QDialog>

class FooterGrid;
class QToolButton;

// The desk's work list of orders not yet paid, with the services of the current order.
class BusinessEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit BusinessEntryDialog(QWidget *parent = nullptr);

    // Browsing, adding a new row, or editing the current row.
    enum class State { Browse, Insert, Edit };
    State orderState() const { return orderState_; }
    State lineState() const { return lineState_; }

    QToolButton *addOrderButton = nullptr; // 录入营业
    QToolButton *editOrderButton = nullptr; // 修改信息
    QToolButton *voidOrderButton = nullptr; // 做废营业
    QToolButton *settleButton = nullptr; // 结算
    QToolButton *parametersButton = nullptr; // 参数设置
    QToolButton *closeButton = nullptr; // 关闭
    QToolButton *exportButton = nullptr; // 导出 (the orders listed)
    QToolButton *addLineButton = nullptr; // 增加服务
    QToolButton *editLineButton = nullptr; // 修改服务
    QToolButton *deleteLineButton = nullptr; // 删除服务
    FooterGrid *ordersGrid = nullptr; // orders
    FooterGrid *linesGrid = nullptr; // lines of the current order

    // The car model whose price list the line dialog shows.
    const QString &lineCarModel() const { return lineCarModel_; }
    // The car model the current order had when its header was opened for editing; empty for a new order.
    const QString &rememberedCarModel() const { return rememberedCarModel_; }

    void prepareForShow();
    void addOrder();
    void editOrder();
    void voidOrder();
    void settle();
    void openParameters();
    void closeScreen();
    void addLine();
    void editLine();
    void deleteLine();
    void followClickedOrder();
    void followKeyedOrder();

    // The lines grid follows the current order, unless an order is being entered.
    void refreshOrderLines();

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
