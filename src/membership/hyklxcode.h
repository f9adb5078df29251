#pragma once

#include <QDialog>

class ThyklxFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThyklxFrm(QWidget *parent = nullptr);
};
