#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QToolBar;
class QToolButton;

// The permission editor: one operator's 23 permissions as tick boxes.
class TqxszFrm : public QDialog {
    Q_OBJECT
public:
    explicit TqxszFrm(QWidget *parent = nullptr);

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr; // 保存设置
    QToolButton *ToolButton8 = nullptr; // 关闭
    QListWidget *chklst_root = nullptr;

    // Ticks the boxes from the operator's rootk row (all unticked when it has none).
    void LoadRights(const QString &username);
    void ToolButton1Click();
    void ToolButton8Click();

    // The box whose text is the permission name, wherever it sits in the list.
    QListWidgetItem *box(const QString &name) const;

private:
    QString username_;
};
