#pragma once

#include "core/orders.h"

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QPushButton;

// One line of an order: a service found in the car model's price list by its pinyin code,
// its price adjustable. Works on a copy of the line, stored only by 保存.
class ServiceLineDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServiceLineDialog(QWidget *parent = nullptr);

    // The line to fill in (a new one has no id), the car model whose prices are offered, and
    // whether the line has no price yet (its price box then starts empty).
    void setLine(const Orders::Line &line, const QString &carModel, bool priceEmpty);
    // The line's id when 保存 stored it during this showing; invalid otherwise.
    QVariant savedId() const { return savedId_; }

    FooterGrid *pricesGrid = nullptr; // the price list
    QLineEdit *pinyinCodeEdit = nullptr;
    QLineEdit *serviceNameEdit = nullptr;
    QLineEdit *priceEdit = nullptr;
    QPushButton *saveButton = nullptr; // 保存(&S)
    QPushButton *cancelButton = nullptr; // 取消(&X)

    void prepareForShow();
    void filterPrices();
    void pickByCode();
    void pickClickedPrice(int row);
    void pickSelectedPrice();
    void save();
    void cancel();
    // Copies the current row of the price list into the line.
    void pickServicePrice();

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
