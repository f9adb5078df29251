#pragma once

#include <QDialog>

class Txgmm_frm : public QDialog {
    Q_OBJECT
public:
    explicit Txgmm_frm(QWidget *parent = nullptr);
};
