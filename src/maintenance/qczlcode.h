#pragma once

#include <QDialog>

class TqczlFrm : public QDialog {
    Q_OBJECT
public:
    explicit TqczlFrm(QWidget *parent = nullptr);
};
