#pragma once

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QToolButton;

// The car-model list: add, rename and delete model names.
class CarModelsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CarModelsDialog(QWidget *parent = nullptr);

    // Browsing the stored rows, adding a new row at the end, or editing the current row.
    enum class State { Browse, Insert, Edit };
    State state() const { return state_; }

    QToolButton *addButton = nullptr; // 增加车型
    QToolButton *changeButton = nullptr; // 修改车型
    QToolButton *saveButton = nullptr; // 保存
    QToolButton *cancelButton = nullptr; // 取消
    QToolButton *deleteButton = nullptr; // 删除车型
    QToolButton *closeButton = nullptr; // 关闭
    QLineEdit *carModelEdit = nullptr;
    FooterGrid *carModelsGrid = nullptr;

    void prepareForShow();
    void addNew();
    void editCurrent();
    void save();
    void cancelEdit();
    void deleteCurrent();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openList(bool withNewRow, int row);
    void showCurrent();
    void carModelTyped();
    void gridMoved();

    State state_ = State::Browse;
    int rowBeforeInsert_ = -1;
    bool moving_ = false;
};
