/*
 * Writes a FooterGrid's whole result to a file. exportGrid fills an Export::Job with the grid's
 * list statement, its parameters, the columns as laid out on screen and the footer texts, and
 * Export::write then runs that statement itself. Rows the grid has not fetched yet are therefore
 * exported too. addExportButton and connectExport attach this to a toolbar button, checking a
 * right first when one is given.
 */
#include "ui/gridexport.h"

#include "core/export.h"
#include "ui/application.h"
#include "ui/footergrid.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/seams.h"
#include "ui/toolbar.h"

#include <QApplication>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

// The columns in the order and widths the operator sees them.
QList<Export::Column> shownColumns(const FooterGrid &grid)
{
    QList<Export::Column> out;
    const QHeaderView *header = grid.view()->horizontalHeader();
    // The loop walks visual positions, so columns the operator dragged keep their on-screen order,
    // and hidden sections are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QString field = grid.model()->fieldOf(logical);
        Export::Column c { field, grid.model()->headerData(logical, Qt::Horizontal).toString(),
            header->sectionSize(logical), GridDisplay::Text };
        // The display defaults to Text when the field is not listed; when a field is listed more
        // than once, the last match wins.
        for (const GridColumn &listed : grid.columns())
            if (listed.field == field)
                c.display = listed.display;
        out << c;
    }
    return out;
}

} // namespace

QToolButton *addExportButton(QToolBar *bar, QAction *before, FooterGrid *grid, const QString &right)
{
    QToolButton *button = addToolButton(bar, "btn_dc", QStringLiteral("导出"), QStringLiteral("tb_export"), before);
    connectExport(button, grid, right);
    return button;
}

void connectExport(QToolButton *button, FooterGrid *grid, const QString &right)
{
    connectHandler(button, &QToolButton::clicked, button, [grid, right, button] {
        // An empty right skips the check; a refused right ends the click without exporting.
        if (!right.isEmpty() && !requireRight(right))
            return;
        exportGrid(*grid, button->window());
    });
}

void exportGrid(FooterGrid &grid, QWidget *parent)
{
    // rowCount counts only fetched rows, so zero means the statement returned nothing.
    if (!grid.isOpen() || grid.rowCount() == 0)
        return Prompt::warn(QStringLiteral("没有可导出的数据！"));
    QString path = FileChooser::save(
        parent, QStringLiteral("导出"), QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件（逗号分隔） (*.csv)"));
    if (path.isEmpty())
        return;
    // The suffix test ignores letter case, so "data.CSV" is kept as it is, while "report" becomes
    // "report.xlsx".
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
        && !path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");

    Export::Job job;
    job.path = path;
    job.format = Export::formatOf(path);
    job.sql = gridListStatement(grid.query());
    job.params = grid.query().params;
    job.columns = shownColumns(grid);
    // The footer goes into the file as the grid shows it once its count has arrived.
    grid.settleFooter();
    bool anyFooter = false;
    // There is one footer text per exported column, in the same order; when every text is empty,
    // the list is cleared so the file gets no footer row.
    for (const Export::Column &c : job.columns) {
        job.footer << grid.footerText(c.field);
        anyFooter = anyFooter || !job.footer.last().isEmpty();
    }
    if (!anyFooter)
        job.footer.clear();

    // The rows are counted by a separate statement only to decide on the dialog: 4999 rows show
    // none, while 5000 show one.
    const qint64 total = Export::countRows(job.sql, job.params);
    std::unique_ptr<QProgressDialog> progress;
    if (total >= kExportProgressFrom) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出，请稍候……"), QStringLiteral("取消"), 0,
            int(std::min<qint64>(total, INT_MAX)), parent);
        progress->setObjectName(QStringLiteral("exportProgress"));
        progress->setWindowTitle(QStringLiteral("导出"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setValue(0);
        // The callback holds `progress` by reference, so the dialog must live until write returns.
        // processEvents keeps the Cancel button working, and returning false signals the cancel.
        job.progress = [&](qint64 done) {
            progress->setValue(int(std::min<qint64>(done, total)));
            QApplication::processEvents();
            return !progress->wasCanceled();
        };
    }
    const qint64 written = Export::write(job);
    // The dialog is closed before the result prompt appears.
    progress.reset();
    if (written < 0)
        return Prompt::warn(QStringLiteral("导出已取消，未生成文件。"));
    Prompt::warn(QStringLiteral("导出成功！共导出%1条记录。").arg(written));
}
