/*
 * Declares TblhykFrm, a QDialog built from an optional parent.
 */
#pragma once

#include <QDialog>

class TblhykFrm : public QDialog {
    Q_OBJECT
public:
    explicit TblhykFrm(QWidget *parent = nullptr);
};
