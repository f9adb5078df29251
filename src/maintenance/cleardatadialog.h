#pragma once

#include <QDialog>

class QListWidget;
class QToolButton;

// Clear data: returns the checked groups of tables to their empty starting shape.
class ClearDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClearDataDialog(QWidget *parent = nullptr);

    QToolButton *clearButton = nullptr; // 清除所选
    QToolButton *invertButton = nullptr; // 反选
    QToolButton *closeButton = nullptr; // 关闭
    QListWidget *groupsList = nullptr;

    void clearChecked();
    void invertChecks();
    void closeScreen();
};
