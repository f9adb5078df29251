#pragma once

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QToolButton;

// The member card types: each a name and the discount factor the checkout applies.
class ThyklxFrm : public QDialog {
    Q_OBJECT
public:
    explicit ThyklxFrm(QWidget *parent = nullptr);

    // Browsing the stored rows, adding a new row at the end, or editing the current row.
    enum class State { Browse, Insert, Edit };
    State state() const { return state_; }

    QToolButton *ToolButton1 = nullptr; // 增加卡型
    QToolButton *btn_2 = nullptr; // 修改卡型
    QToolButton *btn_1 = nullptr; // 保存
    QToolButton *btn_3 = nullptr; // 取消
    QToolButton *btn_4 = nullptr; // 删除卡型
    QToolButton *btn_5 = nullptr; // 关闭
    QLineEdit *edt_hyklx = nullptr;
    QLineEdit *edt_zk = nullptr;
    FooterGrid *DBGridEh1 = nullptr;

    void FormShow();
    void ToolButton1Click();
    void btn_2Click();
    void btn_1Click();
    void btn_3Click();
    void btn_4Click();
    void btn_5Click();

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
