/*
 * Declares ThyxfcxFrm, whose constructor hyxfcxcode.cpp defines.
 */
#pragma once

#include <QDialog>

class ThyxfcxFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThyxfcxFrm(QWidget *parent = nullptr);
};
