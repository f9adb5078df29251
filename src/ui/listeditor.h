#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class FooterGrid;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// A screen that edits the rows of one table in place, as the car models, card types and service
// items do: the stored rows are browsed, a new row is added at the end (not written until it is
// saved), or the current row is changed in the boxes above the grid. The screen makes its boxes
// and grid and says how a row is shown, counted, written and deleted; the cycle is kept here.
class ListEditor : public QDialog {
    Q_OBJECT
public:
    // Browsing the stored rows, adding a new row at the end, or editing the current row.
    enum class State { Browse, Insert, Edit };
    State state() const { return state_; }

    QToolButton *addButton = nullptr;
    QToolButton *changeButton = nullptr;
    QToolButton *saveButton = nullptr;
    QToolButton *cancelButton = nullptr;
    QToolButton *deleteButton = nullptr;
    QToolButton *closeButton = nullptr;

    virtual void prepareForShow();
    void addNew();
    void editCurrent();
    void save();
    void cancelEdit();
    void deleteCurrent();

protected:
    struct Rows {
        QString list; // the stored rows
        QString listWithNewRow; // the stored rows and, flagged new_row, the one being added
        QString nameField; // what the delete question calls a row by
        std::function<int()> count; // the stored rows, where the added row goes
        std::function<void(const QVariant &id)> remove;
        bool clearOnAdd = false; // adding empties the first box whatever row it lands on
        bool findChangedById = false; // a saved change is found again by its id, not its place
    };

    ListEditor(QWidget *parent, const QString &objectName, const QString &title);

    // The screen's font, and its layout: no margins, the six buttons 增加…, 修改…, 保存, 取消,
    // 删除… and 关闭 on top, connected to the cycle.
    QVBoxLayout *makeLayout(int fontPixels, const QString &add, const QString &change, const QString &remove);
    // The grid of rows and the box that adding and changing put the focus in.
    void setList(FooterGrid *grid, QLineEdit *firstBox, const Rows &rows);

    // Fills the boxes from the current row (empty on the new row or without rows).
    virtual void showCurrent() = 0;
    // Checks the boxes and writes the row (new, or the current one); false when input was refused.
    virtual bool write(bool adding) = 0;
    // After the list came back to browsing with a row chosen.
    virtual void settled() { }

    // Typing into a box edits the current row; into an empty list it starts a new one, with what
    // was typed kept. True when it started a new row.
    bool startEditByTyping(QLineEdit *box);

    void showEvent(QShowEvent *event) override;

private:
    void openList(bool withNewRow, int row);
    void gridMoved();

    FooterGrid *grid_ = nullptr;
    QLineEdit *firstBox_ = nullptr;
    Rows rows_;
    State state_ = State::Browse;
    int rowBeforeInsert_ = -1;
    bool moving_ = false; // set while the list is reopened or moved from here
};
