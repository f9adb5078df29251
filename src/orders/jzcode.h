#pragma once

#include <QDialog>

class TjzFrm : public QDialog {
    Q_OBJECT
public:
    explicit TjzFrm(QWidget *parent = nullptr);
};
