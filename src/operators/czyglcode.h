#pragma once

#include <QDialog>

class Tczygl_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tczygl_frm(QWidget *parent = nullptr);
};
