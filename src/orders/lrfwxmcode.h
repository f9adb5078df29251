#pragma once

#include "core/orders.h"

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QPushButton;

// One line of an order: a service found in the car model's price list by its pinyin code,
// its price adjustable. Works on a copy of the line, stored only by 保存.
class TlrfwxmFrm : public QDialog {
    Q_OBJECT
public:
    explicit TlrfwxmFrm(QWidget *parent = nullptr);

    // The line to fill in (a new one has no id), the car model whose prices are offered, and
    // whether the line has no price yet (its price box then starts empty).
    void setLine(const Orders::Line &line, const QString &carModel, bool priceEmpty);
    // The line's id when 保存 stored it during this showing; invalid otherwise.
    QVariant savedId() const { return savedId_; }

    FooterGrid *DBGridEh2 = nullptr; // the price list
    QLineEdit *edt_pyjm = nullptr;
    QLineEdit *edt_xmmc = nullptr;
    QLineEdit *edt_je = nullptr;
    QPushButton *btn_1 = nullptr; // 保存(&S)
    QPushButton *btn_2 = nullptr; // 取消(&X)

    void FormShow();
    void edt_pyjmChange();
    void edt_pyjmKeyPress();
    void DBGridEh2CellClick(int row);
    void DBGridEh2KeyPress();
    void btn_1Click();
    void btn_2Click();
    // Copies the current row of the price list into the line.
    void PickServicePrice();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Orders::Line line_;
    QString carModel_;
    QVariant savedId_;
    bool editing_ = false;
    bool shownBefore_ = false;
};
