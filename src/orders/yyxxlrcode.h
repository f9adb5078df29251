#pragma once

#include <QDialog>

class TyyxxlrFrm : public QDialog {
    Q_OBJECT
public:
    explicit TyyxxlrFrm(QWidget *parent = nullptr);
};
