#pragma once

#include "core/settings.h"

#include <QString>
#include <QStringList>
#include <functional>

// A receipt on paper: a title over its lines.
struct Receipt {
    QString title;
    QStringList lines;
};

// Prints on the printer the settings name (the system's default when they name none), on a roll
// of their width, as long as the text needs; a line too long for the roll wraps, never cut.
// Returns why it could not print, in Chinese; empty when it printed.
QString printReceipt(const Receipt &receipt, const ReceiptSettings &settings);

// After a sale is committed: prints when the settings say so. A failure is only reported, as a
// warning that starts with what was done (`done`, e.g. "消费已记录"); the sale stands.
void printAfterSale(const Receipt &receipt, const QString &done);
// The same with the settings already read: the desk reads them with its own at the swipe's start.
void printAfterSale(const Receipt &receipt, const QString &done, const ReceiptSettings &settings);

// The printers the system offers, for choosing one; none when printing is not installed.
QStringList receiptPrinterNames();

// Tests print each receipt to the PDF file the hook names (in a folder that is not there: a
// printer that fails) in place of the chosen printer; an empty hook restores the real printers.
void setReceiptPdfHook(std::function<QString()> hook);
