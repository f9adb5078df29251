/*
 * Implements a grid's find dialog, a child of the grid. prepare rebuilds the scope list from the
 * grid's shown columns each time it is called and keeps the earlier choice where that column is
 * still shown. findNext hands the text, the chosen field and the current row to
 * FooterGrid::findNext, then moves the current row to the match. Because the match becomes
 * current, pressing the button again continues from there.
 */
#include "ui/gridfind.h"
#include "ui/handler.h"

#include "ui/footergrid.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

GridFindDialog::GridFindDialog(FooterGrid *grid)
    : QDialog(grid)
    , grid_(grid)
{
    setObjectName(QStringLiteral("gridFindDlg"));
    setWindowTitle(QStringLiteral("查找"));

    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("edt_text"));
    scopeCombo = new QComboBox(this);
    scopeCombo->setObjectName(QStringLiteral("cob_scope"));
    auto *textLabel = new QLabel(QStringLiteral("查找内容："), this);
    textLabel->setBuddy(textEdit);
    auto *scopeLabel = new QLabel(QStringLiteral("查找范围："), this);
    scopeLabel->setBuddy(scopeCombo);

    auto *fields = new QGridLayout;
    fields->addWidget(textLabel, 0, 0);
    fields->addWidget(textEdit, 0, 1);
    fields->addWidget(scopeLabel, 1, 0);
    fields->addWidget(scopeCombo, 1, 1);
    fields->setColumnMinimumWidth(1, 220);

    findNextButton = new QPushButton(QStringLiteral("查找下一个"), this);
    findNextButton->setObjectName(QStringLiteral("btn_next"));
    // As the default button, it is pressed by Enter in the text box.
    findNextButton->setDefault(true);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("btn_close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(findNextButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connectHandler(findNextButton, &QPushButton::clicked, this, [this] { findNext(); });
    // Close only rejects the dialog, which hides it; the dialog stays a child of the grid.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void GridFindDialog::prepare()
{
    // The choice is read before clear() so it can be restored. The item data holds the field name.
    const QString chosen = scopeCombo->currentData().toString();
    scopeCombo->clear();
    // Empty data stands for every shown column, as FooterGrid::findNext defines it.
    scopeCombo->addItem(QStringLiteral("全部列"), QString());
    for (const GridColumn &c : grid_->columns())
        if (grid_->isColumnShown(c.field))
            scopeCombo->addItem(c.title, c.field);
    // findData gives -1 when the earlier column is no longer shown, and qMax then falls back to
    // "all columns" at index 0.
    scopeCombo->setCurrentIndex(qMax(0, scopeCombo->findData(chosen)));
    // Selecting the old text lets typing replace it.
    textEdit->selectAll();
    textEdit->setFocus();
}

void GridFindDialog::findNext()
{
    const QString text = textEdit->text();
    if (text.isEmpty())
        return;
    // The search starts after the current row.
    const int row = grid_->findNext(text, scopeCombo->currentData().toString(), grid_->currentRow());
    if (row < 0) {
        Prompt::warn(QStringLiteral("找不到“") + text + QStringLiteral("”"));
        return;
    }
    grid_->setCurrentRow(row);
    // The new current row may lie outside the visible area, so the view scrolls to it.
    grid_->view()->scrollTo(grid_->view()->currentIndex());
}
