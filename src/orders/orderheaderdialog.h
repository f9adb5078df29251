#pragma once

#include "core/orders.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The header of one order: its car model, which decides its services' prices, and a remark.
// Works on a copy of the order, stored only by 保存.
class OrderHeaderDialog : public QDialog {
    Q_OBJECT
public:
    explicit OrderHeaderDialog(QWidget *parent = nullptr);

    // The order to edit (a new one has no id) and the car model it had when opened for editing
    // (empty for a new order).
    void setOrder(const Orders::Order &order, const QString &rememberedCarModel);
    // The stored order's id when 保存 stored it during this showing; invalid otherwise.
    QVariant savedId() const { return savedId_; }

    QComboBox *carModelCombo = nullptr;
    QLineEdit *remarkEdit = nullptr;
    QLineEdit *cardNumberEdit = nullptr; // not shown
    QLineEdit *nameEdit = nullptr; // not shown
    QPushButton *saveButton = nullptr; // 保存
    QPushButton *cancelButton = nullptr; // 取消

    void prepareForShow();
    void save();
    void cancel();
    void lookUpByCard();
    void clearName();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectCarModel(const QString &cx);

    Orders::Order order_;
    QString remembered_;
    QVariant savedId_;
};
