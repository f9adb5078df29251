#include "ui/receipt.h"

#include "data/dberror.h"
#include "ui/prompt.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace {

std::function<void(QPrinter &)> g_printerHook;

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

// Points the printer at the queue the settings name (the system's default when they name none) and
// puts its name in `name`; returns why it cannot. Under the tests' hook there is no queue.
QString choosePrinter(QPrinter &printer, const ReceiptSettings &settings, QString &name)
{
    if (g_printerHook) {
        g_printerHook(printer);
        return {};
    }
    name = settings.printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : settings.printer;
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

} // namespace

QString printReceipt(const Receipt &receipt, const ReceiptSettings &settings)
{
    QPrinter printer(QPrinter::HighResolution);
    QString name;
    if (const QString why = choosePrinter(printer, settings, name); !why.isEmpty())
        return why;
    printer.setDocName(receipt.title);
    // The margins are the receipt's own, the same whatever the driver reports.
    printer.setFullPage(true);

    const qreal dotsPerMm = printer.resolution() / 25.4;
    const qreal width = printableMm(settings.paperWidth) * dotsPerMm;
    const qreal gap = kGapMm * dotsPerMm;
    const Block title = layOut(receipt.title, receiptFont(kTitlePoints, true), Qt::AlignHCenter, width, &printer);
    std::vector<Block> lines;
    qreal height = title.height + 2 * gap;
    for (const QString &text : receipt.lines) {
        lines.push_back(layOut(text, receiptFont(kLinePoints, false), Qt::AlignLeft, width, &printer));
        height += lines.back().height + gap / 2;
    }
    // The roll is fed as far as the text goes.
    const qreal pageMm = kTopMm + height / dotsPerMm + kBottomMm;
    if (!printer.setPageSize(QPageSize(
            QSizeF(settings.paperWidth, pageMm), QPageSize::Millimeter, QStringLiteral("小票"), QPageSize::ExactMatch)))
        return printerCalled(name) + QStringLiteral("不接受%1毫米宽的纸").arg(settings.paperWidth);

    QPainter painter;
    if (!painter.begin(&printer))
        return printerCalled(name) + QStringLiteral("无法开始打印");
    painter.translate((settings.paperWidth - printableMm(settings.paperWidth)) / 2 * dotsPerMm, kTopMm * dotsPerMm);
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

namespace {
void warnNotPrinted(const QString &done, QString why)
{
    if (why.endsWith(u'。'))
        why.chop(1);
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
        settings = Settings::receipt();
    } catch (const AppError &e) {
        warnNotPrinted(done, e.text());
        return;
    }
    printAfterSale(receipt, done, settings);
}

void setReceiptPrinterHook(std::function<void(QPrinter &)> hook) { g_printerHook = std::move(hook); }
