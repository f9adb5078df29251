#pragma once

#include <QDialog>

class TinputFrm : public QDialog {
    Q_OBJECT
public:
    explicit TinputFrm(QWidget *parent = nullptr);
};
