#pragma once

#include <QDialog>

class TyyxxcxFrm : public QDialog {
    Q_OBJECT
public:
    explicit TyyxxcxFrm(QWidget *parent = nullptr);
};
