/*
 * Prints receipts through a separately loaded module, carwash_print.so, which is looked up once
 * and then cached. printAfterSale reads the settings if they are not given and prints only when
 * the settings ask for it. Every failure becomes a single warning after the sale.
 */
#include "ui/receipt.h"

#include "data/dberror.h"
#include "data/programmodule.h"
#include "print/receiptjob.h"
#include "ui/prompt.h"

#include <dlfcn.h>

namespace {

std::function<QString()> g_pdfHook;

// Null when the module is missing.
const ReceiptPrintApi *receiptPrinting()
{
    // The lookup runs on the first call only. A missing module stays null for the rest of the run
    // and is not tried again.
    static const ReceiptPrintApi *api = [] {
        const auto entry = reinterpret_cast<ReceiptPrintEntry>(
            programModuleSymbol(QStringLiteral("carwash_print.so"), "carwash_receipt_print", RTLD_NOW | RTLD_LOCAL));
        return entry ? entry() : nullptr;
    }();
    return api;
}

} // namespace

QString printReceipt(const Receipt &receipt, const ReceiptSettings &settings)
{
    const ReceiptPrintApi *api = receiptPrinting();
    if (!api)
        return QStringLiteral("缺少程序模块 carwash_print.so");
    // When the hook is set, its PDF path goes to the module along with the printer and paper
    // width. Without a hook the path is empty.
    return api->print({ receipt.title, receipt.lines, settings.printer, settings.paperWidth,
        g_pdfHook ? g_pdfHook() : QString() });
}

QStringList receiptPrinterNames()
{
    const ReceiptPrintApi *api = receiptPrinting();
    return api ? api->printerNames() : QStringList();
}

namespace {
void warnNotPrinted(const QString &done, QString why)
{
    // A trailing full stop is dropped so that the one appended below is not doubled.
    if (why.endsWith(u'。'))
        why.chop(1);
    // An empty reason means the receipt printed, so no warning is shown.
    if (!why.isEmpty())
        Prompt::warn(done + QStringLiteral("，但小票未能打印：") + why + u'。');
}
} // namespace

void printAfterSale(const Receipt &receipt, const QString &done, const ReceiptSettings &settings)
{
    if (!settings.print)
        return;
    QString why;
    try {
        why = printReceipt(receipt, settings);
    } catch (const AppError &e) {
        why = e.text();
    }
    warnNotPrinted(done, why);
}

void printAfterSale(const Receipt &receipt, const QString &done)
{
    ReceiptSettings settings;
    try {
        // If the settings cannot be read, nothing is printed and the reason is reported the same
        // way as a print failure.
        settings = Settings::receipt();
    } catch (const AppError &e) {
        warnNotPrinted(done, e.text());
        return;
    }
    printAfterSale(receipt, done, settings);
}

void setReceiptPdfHook(std::function<QString()> hook) { g_pdfHook = std::move(hook); }
