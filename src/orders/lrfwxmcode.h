#pragma once

#include <QDialog>

class TlrfwxmFrm : public QDialog {
    Q_OBJECT
public:
    explicit TlrfwxmFrm(QWidget *parent = nullptr);
};
