#include "print/receiptjob.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

constexpr qreal kTopMm = 4;
constexpr qreal kBottomMm = 12; // room to tear the roll off below the last line
constexpr qreal kGapMm = 1.5;
constexpr qreal kTitlePoints = 12;
constexpr qreal kLinePoints = 9;

// What a thermal head reaches on each roll, centred on the paper.
qreal printableMm(int paperWidth) { return paperWidth == 80 ? 72 : 48; }

// Every Latin character as wide as the next, as receipts are printed; Chinese in the same face.
QFont receiptFont(qreal points, bool bold)
{
    QFont f(QStringLiteral("Noto Sans Mono CJK SC"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A paragraph laid out to the printable width, in the printer's dots.
struct Block {
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

Block layOut(const QString &text, const QFont &font, Qt::Alignment align, qreal width, const QPaintDevice *device)
{
    Block b;
    b.layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    b.layout->setTextOption(option);
    b.layout->beginLayout();
    for (QTextLine line = b.layout->createLine(); line.isValid(); line = b.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, b.height));
        b.height += line.height();
    }
    b.layout->endLayout();
    return b;
}

// Points the printer at the queue the job names (the system's default when it names none) and
// puts its name in `name`; returns why it cannot. A test's PDF file has no queue.
QString choosePrinter(QPrinter &printer, const ReceiptJob &job, QString &name)
{
    if (!job.pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(job.pdfFile);
        return {};
    }
    name = job.printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : job.printer;
    if (name.isEmpty())
        return QStringLiteral("系统中没有默认打印机");
    if (QPrinterInfo::printerInfo(name).isNull())
        return QStringLiteral("找不到打印机“%1”").arg(name);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    if (!printer.isValid())
        return QStringLiteral("打印机“%1”不可用").arg(name);
    return {};
}

QString printerCalled(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("打印机") : QStringLiteral("打印机“%1”").arg(name);
}

QString print(const ReceiptJob &job)
{
    QPrinter printer(QPrinter::HighResolution);
    QString name;
    if (const QString why = choosePrinter(printer, job, name); !why.isEmpty())
        return why;
    printer.setDocName(job.title);
    // The margins are the receipt's own, the same whatever the driver reports.
    printer.setFullPage(true);

    const qreal dotsPerMm = printer.resolution() / 25.4;
    const qreal width = printableMm(job.paperWidth) * dotsPerMm;
    const qreal gap = kGapMm * dotsPerMm;
    const Block title = layOut(job.title, receiptFont(kTitlePoints, true), Qt::AlignHCenter, width, &printer);
    std::vector<Block> lines;
    qreal height = title.height + 2 * gap;
    for (const QString &text : job.lines) {
        lines.push_back(layOut(text, receiptFont(kLinePoints, false), Qt::AlignLeft, width, &printer));
        height += lines.back().height + gap / 2;
    }
    // The roll is fed as far as the text goes.
    const qreal pageMm = kTopMm + height / dotsPerMm + kBottomMm;
    if (!printer.setPageSize(QPageSize(
            QSizeF(job.paperWidth, pageMm), QPageSize::Millimeter, QStringLiteral("小票"), QPageSize::ExactMatch)))
        return printerCalled(name) + QStringLiteral("不接受%1毫米宽的纸").arg(job.paperWidth);

    QPainter painter;
    if (!painter.begin(&printer))
        return printerCalled(name) + QStringLiteral("无法开始打印");
    painter.translate((job.paperWidth - printableMm(job.paperWidth)) / 2 * dotsPerMm, kTopMm * dotsPerMm);
    title.layout->draw(&painter, QPointF(0, 0));
    qreal y = title.height + gap;
    QPen rule(Qt::black, 0.3 * dotsPerMm, Qt::DashLine);
    painter.setPen(rule);
    painter.drawLine(QPointF(0, y), QPointF(width, y));
    painter.setPen(Qt::black);
    y += gap;
    for (const Block &line : lines) {
        line.layout->draw(&painter, QPointF(0, y));
        y += line.height + gap / 2;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return printerCalled(name) + QStringLiteral("打印出错");
    return {};
}

QStringList printerNames() { return QPrinterInfo::availablePrinterNames(); }

const ReceiptPrintApi api { &print, &printerNames };

} // namespace

extern "C" __attribute__((visibility("default"))) const ReceiptPrintApi *carwash_receipt_print() { return &api; }
