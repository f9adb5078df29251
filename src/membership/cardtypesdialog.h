#pragma once

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QToolButton;

// The member card types: each a name and the discount factor the checkout applies.
class CardTypesDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardTypesDialog(QWidget *parent = nullptr);

    // Browsing the stored rows, adding a new row at the end, or editing the current row.
    enum class State { Browse, Insert, Edit };
    State state() const { return state_; }

    QToolButton *addButton = nullptr; // 增加卡型
    QToolButton *changeButton = nullptr; // 修改卡型
    QToolButton *saveButton = nullptr; // 保存
    QToolButton *cancelButton = nullptr; // 取消
    QToolButton *deleteButton = nullptr; // 删除卡型
    QToolButton *closeButton = nullptr; // 关闭
    QLineEdit *cardTypeEdit = nullptr;
    QLineEdit *discountEdit = nullptr;
    FooterGrid *cardTypesGrid = nullptr;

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
    void gridMoved();

    State state_ = State::Browse;
    int rowBeforeInsert_ = -1;
    bool moving_ = false;
};
