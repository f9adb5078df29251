#pragma once

#include <QDialog>

class TyylrFrm : public QDialog {
    Q_OBJECT
public:
    explicit TyylrFrm(QWidget *parent = nullptr);
};
