#pragma once

#include "core/orders.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The header of one order: its car model, which decides its services' prices, and a remark.
// Works on a copy of the order, stored only by 保存.
class TyyxxlrFrm : public QDialog {
    Q_OBJECT
public:
    explicit TyyxxlrFrm(QWidget *parent = nullptr);

    // The order to edit (a new one has no id) and the car model it had when opened for editing
    // (empty for a new order).
    void setOrder(const Orders::Order &order, const QString &rememberedCarModel);
    // The stored order's id when 保存 stored it during this showing; invalid otherwise.
    QVariant savedId() const { return savedId_; }

    QComboBox *cob_cx = nullptr;
    QLineEdit *edt_bz = nullptr;
    QLineEdit *edt_hykh = nullptr; // not shown
    QLineEdit *edt_xm = nullptr; // not shown
    QPushButton *btn_1 = nullptr; // 保存
    QPushButton *btn_2 = nullptr; // 取消

    void FormShow();
    void btn_1Click();
    void btn_2Click();
    void edt_hykhKeyPress();
    void edt_hykhChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectCarModel(const QString &cx);

    Orders::Order order_;
    QString remembered_;
    QVariant savedId_;
};
