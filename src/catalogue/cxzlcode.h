#pragma once

#include <QDialog>

class FooterGrid;
class QLineEdit;
class QToolButton;

// The car-model list: add, rename and delete model names.
class TcxzlFrm : public QDialog {
    Q_OBJECT
public:
    explicit TcxzlFrm(QWidget *parent = nullptr);

    // Browsing the stored rows, adding a new row at the end, or editing the current row.
    enum class State { Browse, Insert, Edit };
    State state() const { return state_; }

    QToolButton *ToolButton1 = nullptr; // 增加车型
    QToolButton *btn_2 = nullptr; // 修改车型
    QToolButton *btn_1 = nullptr; // 保存
    QToolButton *btn_3 = nullptr; // 取消
    QToolButton *btn_4 = nullptr; // 删除车型
    QToolButton *btn_5 = nullptr; // 关闭
    QLineEdit *edt_cx = nullptr;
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
    void edt_cxEdited();
    void gridMoved();

    State state_ = State::Browse;
    int rowBeforeInsert_ = -1;
    bool moving_ = false;
};
