#pragma once

#include <QDialog>

class FooterGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

// The find dialog of a grid (Ctrl+F): looks for a text among the shown cells, forward from the
// current row, and makes the row it finds current. It stays open for the next search.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(FooterGrid *grid);

    QLineEdit *textEdit = nullptr;
    QComboBox *scopeCombo = nullptr; // every shown column, or one of them
    QPushButton *findNextButton = nullptr;
    QPushButton *closeButton = nullptr;

    // Fills the column list from the grid's shown columns.
    void prepare();
    void findNext();

private:
    FooterGrid *grid_;
};
