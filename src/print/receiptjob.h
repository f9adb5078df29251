#pragma once

#include <QString>
#include <QStringList>

// A receipt as the module carwash_print lays it out and prints it (Qt Print Support is loaded with
// it, at the first receipt). The program hands it plain values and nothing of its own state.
struct ReceiptJob {
    QString title;
    QStringList lines;
    QString printer; // empty: the system's default
    int paperWidth = 58; // millimetres
    QString pdfFile; // tests: a PDF file in place of any printer
};

struct ReceiptPrintApi {
    // Why it could not print, in Chinese; empty when it printed.
    QString (*print)(const ReceiptJob &job);
    QStringList (*printerNames)();
};

// The module's one entry point.
using ReceiptPrintEntry = const ReceiptPrintApi *(*)();
