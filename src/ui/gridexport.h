#pragma once

class FooterGrid;
class QAction;
class QString;
class QToolBar;
class QToolButton;
class QWidget;

// 导出: the grid's whole result (every row of its statement, not only the rows loaded) with its
// footer row, to an .xlsx or .csv file the operator names. Columns, titles and widths are as on
// screen. A long export shows a progress dialog that can be cancelled.
void exportGrid(FooterGrid &grid, QWidget *parent);

// Makes `button` export the grid, asking for `right` first when it is not empty.
void connectExport(QToolButton *button, FooterGrid *grid, const QString &right);

// The button "导出" (btn_dc) of a list screen, before `before` (at the end when null). `right`, when
// not empty, is asked for first.
QToolButton *addExportButton(QToolBar *bar, QAction *before, FooterGrid *grid, const QString &right);

// Rows from which the progress dialog is shown.
inline constexpr long long kExportProgressFrom = 5000;
