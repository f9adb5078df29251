#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// The text encodings a CSV file comes in: UTF-8 (with or without a byte-order mark), or
// GB18030, which a Chinese Excel writes (GBK is a part of it).
enum class TextEncoding { Utf8, Gb18030 };

// One sheet of a spreadsheet file, read row by row so a long file never sits in memory:
// CSV, XLSX (the first sheet) or XLS (the first sheet).
class SheetReader {
public:
    virtual ~SheetReader() = default;
    // The next row's cells as text, false at the end. Numbers come as the file holds them
    // ("120.5"), an XLSX date as its serial number, an XLS date as "yyyy-MM-dd[ HH:mm:ss]".
    virtual bool next(QStringList &cells) = 0;
    // The number of the row last read, as a spreadsheet shows it (1 for the first).
    virtual qint64 line() const = 0;
    // How far the reading has come, in thousandths.
    virtual int permille() const = 0;
    // Did the reading stop at a fault of the file rather than at its end?
    virtual bool failed() const { return false; }
    // Was the cell written by a CSV export that kept it from being read as a formula?
    virtual bool csv() const { return false; }

    // Opens the file by its extension (.csv, .xlsx, .xls); throws AppError when it cannot be read.
    static std::unique_ptr<SheetReader> open(const QString &path, TextEncoding encoding);
    static bool isCsv(const QString &path);
    // A byte-order mark or valid UTF-8 says UTF-8; anything else is taken as GB18030.
    static TextEncoding detectEncoding(const QString &path);
};
