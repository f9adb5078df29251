#pragma once

#include "ui/listeditor.h"

class FooterGrid;
class QLineEdit;

// The member card types: each a name and the discount factor the checkout applies.
class CardTypesDialog : public ListEditor {
    Q_OBJECT
public:
    explicit CardTypesDialog(QWidget *parent = nullptr);

    QLineEdit *cardTypeEdit = nullptr;
    QLineEdit *discountEdit = nullptr;
    FooterGrid *cardTypesGrid = nullptr;

protected:
    void showCurrent() override;
    bool write(bool adding) override;
};
