#pragma once

#include <QDialog>

class ThyczcxFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThyczcxFrm(QWidget *parent = nullptr);
};
