#pragma once

#include <QDialog>

class Tzjyh_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tzjyh_frm(QWidget *parent = nullptr);
};
