#pragma once

#include <QDialog>

class TdxfsjlFrm : public QDialog {
    Q_OBJECT
public:
    explicit TdxfsjlFrm(QWidget *parent = nullptr);
};
