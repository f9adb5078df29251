#pragma once

#include <QDialog>
#include <QVariant>

class FooterGrid;
class QToolBar;
class QToolButton;

// Operator management: the list of operators and the toolbar that adds them, changes their
// passwords, deletes them and opens their permissions. Each action asks its own permission.
class OperatorsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OperatorsDialog(QWidget *parent = nullptr);

    QToolBar *toolBar = nullptr;
    QToolButton *addOperatorButton = nullptr; // 增加操作员
    QToolButton *changePasswordButton = nullptr; // 修改密码
    QToolButton *deleteOperatorButton = nullptr; // 删除操作员
    QToolButton *permissionsButton = nullptr; // 权限设置
    QToolButton *closeButton = nullptr; // 关闭
    FooterGrid *operatorsGrid = nullptr; // over adoquy_userk

    void prepareForShow();
    void addOperator();
    void changePassword();
    void deleteOperator();
    void editPermissions();
    void closeScreen();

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
