#pragma once

#include <QDialog>

class TcxzlFrm : public QDialog {
    Q_OBJECT
public:
    explicit TcxzlFrm(QWidget *parent = nullptr);
};
