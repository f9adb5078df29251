#pragma once

#include <QDialog>

class ThydaFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThydaFrm(QWidget *parent = nullptr);
};
