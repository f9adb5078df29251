#pragma once

#include <QDialog>

class TaboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TaboutFrm(QWidget *parent = nullptr);
};
