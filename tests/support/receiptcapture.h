#pragma once

#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>

// While it lives, every receipt the program prints goes to a PDF file of its own in a temporary
// folder instead of a printer; the files are read back as a person would read the paper, through
// poppler's pdftotext and pdfinfo.
class ReceiptCapture {
public:
    ReceiptCapture();
    ~ReceiptCapture();
    ReceiptCapture(const ReceiptCapture &) = delete;
    ReceiptCapture &operator=(const ReceiptCapture &) = delete;

    // The PDF files printed so far, in order.
    const QStringList &files() const { return files_; }
    // From now on the printer cannot start: its file would go to a folder that is not there.
    void breakPrinter() { broken_ = true; }

    // The lines of text on the receipt (pdftotext -layout), their ends trimmed, blank ones dropped.
    static QStringList linesOf(const QString &pdf);
    // The paper's size in millimetres (pdfinfo).
    static QSizeF pageSizeMm(const QString &pdf);

private:
    QTemporaryDir dir_;
    QStringList files_;
    bool broken_ = false;
};

// Receipts switched on or off, on a roll of that width and the named printer (empty: the default).
void setReceiptPrinting(bool on, int paperWidth = 58, const QString &printer = {});
