#pragma once

#include <QDialog>

class TfwxmszFrm : public QDialog {
    Q_OBJECT
public:
    explicit TfwxmszFrm(QWidget *parent = nullptr);
};
