#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: a banner, the credit lines with the version, the shop's data folder and a close
// button.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    QLabel *versionLabel = nullptr;
    QLabel *folderLabel = nullptr;
    QPushButton *closeButton = nullptr;
    void closeBox();

protected:
    void showEvent(QShowEvent *event) override;
};
