#pragma once

#include <QDialog>

class TxtcsFrm : public QDialog {
    Q_OBJECT
public:
    explicit TxtcsFrm(QWidget *parent = nullptr);
};
