/*
 * Declares TdhjfFrm, a QDialog built from an optional parent.
 */
#pragma once

#include <QDialog>

class TdhjfFrm : public QDialog {
    Q_OBJECT
public:
    explicit TdhjfFrm(QWidget *parent = nullptr);
};
