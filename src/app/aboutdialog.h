#pragma once

#include <QDialog>

class QPushButton;

// The about box: a banner, the credit lines and a close button.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    QPushButton *closeButton = nullptr;
    void closeBox();
};
