/*
 * Declares ThyczFrm, a QDialog built from an optional parent.
 */
#pragma once

#include <QDialog>

class ThyczFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThyczFrm(QWidget *parent = nullptr);
};
