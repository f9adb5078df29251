/*
 * Declares TbjhydaFrm, a QDialog built from an optional parent.
 */
#pragma once

#include <QDialog>

class TbjhydaFrm : public QDialog {
    Q_OBJECT
public:
    explicit TbjhydaFrm(QWidget *parent = nullptr);
};
