#pragma once

#include "ui/listeditor.h"

class FooterGrid;
class QLineEdit;

// The car-model list: add, rename and delete model names.
class CarModelsDialog : public ListEditor {
    Q_OBJECT
public:
    explicit CarModelsDialog(QWidget *parent = nullptr);

    QLineEdit *carModelEdit = nullptr;
    FooterGrid *carModelsGrid = nullptr;

protected:
    void showCurrent() override;
    bool write(bool adding) override;
};
