#pragma once

#include "ui/listeditor.h"

class FooterGrid;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The member card types: each a name, the discount factor the checkout applies, its kind, validity
// and daily limit.
class CardTypesDialog : public ListEditor {
    Q_OBJECT
public:
    explicit CardTypesDialog(QWidget *parent = nullptr);

    QLineEdit *cardTypeEdit = nullptr;
    QLineEdit *discountEdit = nullptr;
    QComboBox *kindCombo = nullptr;
    QSpinBox *validityMonthsSpin = nullptr;
    QSpinBox *dailyLimitSpin = nullptr;
    FooterGrid *cardTypesGrid = nullptr;

protected:
    void showCurrent() override;
    bool write(bool adding) override;
};
