#pragma once

#include <QDialog>
#include <QVariant>

class FooterGrid;
class QToolBar;
class QToolButton;

// Operator management: the list of operators and the toolbar that adds them, changes their
// passwords, deletes them and opens their permissions. Each action asks its own permission.
class Tczygl_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tczygl_frm(QWidget *parent = nullptr);

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr; // 增加操作员
    QToolButton *ToolButton2 = nullptr; // 修改密码
    QToolButton *ToolButton3 = nullptr; // 删除操作员
    QToolButton *ToolButton4 = nullptr; // 权限设置
    QToolButton *ToolButton5 = nullptr; // 关闭
    FooterGrid *DBGridEh2 = nullptr;    // over adoquy_userk

    void FormShow();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton5Click();

    // The selected operator; invalid / empty when the list has no rows.
    QVariant selectedId() const;
    QString selectedUserName() const;
    // The list read again, with the operator of that id selected (the dialogs' writes show at once).
    void showOperator(const QVariant &id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openList();
};
