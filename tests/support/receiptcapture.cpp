/*
 * Routes the program's receipt printing into numbered PDF files in a temporary folder, and reads
 * printed files back through the pdftotext and pdfinfo command-line tools. Radicals in the
 * extracted text are mapped back to the ideographs that share their glyph, so tests can compare
 * the text they expect.
 */
#include "support/receiptcapture.h"

#include "core/settings.h"
#include "ui/receipt.h"

#include <QFont>
#include <QHash>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

namespace {

// Waits up to 30 s; a failure is only warned about, and whatever output arrived is still returned,
// possibly empty.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF writer names each glyph by the lowest code point the font maps to it, so an ideograph
// whose glyph a radical shares (车 and ⻋, 金 and ⾦) comes back as the radical: mapped back here
// through the face receipts are printed in. The paper shows the same mark either way.
QString ideographs(QString text)
{
    // Built once. The first pass keeps the lowest ideograph in U+4E00–U+9FFF for each glyph; the
    // second maps each radical in U+2E80–U+2FDF with the same glyph to that ideograph. Glyph 0, a
    // missing character, is skipped.
    static const QHash<char16_t, char16_t> back = [] {
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans Mono CJK SC")));
        const auto glyphOf = [&font](char16_t c) {
            const QChar ch(c);
            quint32 glyph = 0;
            int count = 1;
            font.glyphIndexesForChars(&ch, 1, &glyph, &count);
            return glyph;
        };
        QHash<quint32, char16_t> ideographOf;
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            if (const quint32 g = glyphOf(c); g && !ideographOf.contains(g))
                ideographOf.insert(g, c);
        QHash<char16_t, char16_t> map;
        for (char16_t r = 0x2E80; r <= 0x2FDF; ++r)
            if (const quint32 g = glyphOf(r); g && ideographOf.contains(g))
                map.insert(r, ideographOf.value(g));
        return map;
    }();
    for (QChar &c : text)
        c = QChar(back.value(c.unicode(), c.unicode()));
    return text;
}

} // namespace

ReceiptCapture::ReceiptCapture()
{
    // Numbers follow files_.size() + 1, so receipt-1.pdf, receipt-2.pdf and so on. A broken
    // printer's path is under missing/ and is not recorded, so the numbering does not advance.
    setReceiptPdfHook([this] {
        const QString file = dir_.filePath(QStringLiteral("%1receipt-%2.pdf")
                                               .arg(broken_ ? QStringLiteral("missing/") : QString())
                                               .arg(files_.size() + 1));
        if (!broken_)
            files_ << file;
        return file;
    });
}

// The hook captures this, so it is removed before the object goes.
ReceiptCapture::~ReceiptCapture() { setReceiptPdfHook({}); }

QStringList ReceiptCapture::linesOf(const QString &pdf)
{
    QStringList lines;
    for (const QString &line : ideographs(run(QStringLiteral("pdftotext"), { "-layout", pdf, "-" })).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

QSizeF ReceiptCapture::pageSizeMm(const QString &pdf)
{
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = size.match(run(QStringLiteral("pdfinfo"), { pdf }));
    if (!m.hasMatch())
        return {};
    // Points are 1/72 inch, so 164.41 pts × 25.4 / 72 comes to 58.0 mm. No match gives an empty
    // size.
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * (25.4 / 72);
}

void setReceiptPrinting(bool on, int paperWidth, const QString &printer)
{
    // Reads the stored settings, changes only the receipt part and writes them all back.
    SystemSettings s = Settings::read();
    s.receipt = { on, printer, paperWidth };
    Settings::write(s);
}
