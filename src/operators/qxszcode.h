#pragma once

#include <QDialog>

class TqxszFrm : public QDialog {
    Q_OBJECT
public:
    explicit TqxszFrm(QWidget *parent = nullptr);
};
