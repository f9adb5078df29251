#pragma once

#include <QDialog>

class QPushButton;

// The about box: a banner, the credit lines and a close button.
class TaboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TaboutFrm(QWidget *parent = nullptr);

    QPushButton *btn_1 = nullptr;
    void btn_1Click();
};
