#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QToolBar;
class QToolButton;

// The permission editor: one operator's 23 permissions as tick boxes.
class PermissionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PermissionsDialog(QWidget *parent = nullptr);

    QToolBar *toolBar = nullptr;
    QToolButton *saveButton = nullptr; // 保存设置
    QToolButton *closeButton = nullptr; // 关闭
    QListWidget *permissionsList = nullptr;

    // Ticks the boxes from the operator's rootk row (all unticked when it has none).
    void loadRights(const QString &username);
    void save();
    void closeScreen();

    // The box whose text is the permission name, wherever it sits in the list.
    QListWidgetItem *box(const QString &name) const;

private:
    QString username_;
};
