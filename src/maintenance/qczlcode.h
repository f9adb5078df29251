#pragma once

#include <QDialog>

class QListWidget;
class QToolButton;

// Clear data: returns the checked groups of tables to their empty starting shape.
class TqczlFrm : public QDialog {
    Q_OBJECT
public:
    explicit TqczlFrm(QWidget *parent = nullptr);

    QToolButton *ToolButton1 = nullptr; // 清除所选
    QToolButton *btn_2 = nullptr; // 反选
    QToolButton *btn_1 = nullptr; // 关闭
    QListWidget *chklst_item = nullptr;

    void ToolButton1Click();
    void btn_2Click();
    void btn_1Click();
};
