#pragma once

#include "core/gridmodel.h"
#include "data/sql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Writes the whole result of a list statement to a spreadsheet file, row by row as the database
// hands them over, so a million records never sit in memory at once.
namespace Export {

enum class Format { Csv, Xlsx };

struct Column {
    QString field;
    QString title;
    int width = 100; // pixels, as on screen
    GridDisplay display = GridDisplay::Text;
};

struct Job {
    QString path;
    Format format = Format::Xlsx;
    QString sql;
    Params params;
    QList<Column> columns;
    QStringList footer; // one text per column, the footer row as shown; empty for no footer row
    // Called now and then with the rows written so far; false cancels.
    std::function<bool(qint64)> progress;
};

// The format a file name asks for: .csv is CSV, anything else XLSX.
Format formatOf(const QString &path);

// The rows the statement lists (for the progress bar).
qint64 countRows(const QString &sql, const Params &params);

// Writes the file: the titles, every row, then the footer row. The file appears only when it is
// complete, replacing one of the same name; a cancelled or failed export leaves nothing behind.
// Returns the rows written, or -1 when cancelled; throws AppError when the file cannot be written.
qint64 write(const Job &job);

} // namespace Export
