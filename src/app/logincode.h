#pragma once

#include <QDialog>

class Tlogin_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tlogin_frm(QWidget *parent = nullptr);
};
