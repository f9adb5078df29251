/*
 * Reads the first worksheet of an XLSX file one row at a time, as a SheetReader. Opening unzips
 * the archive, loads the shared texts into one compact block, finds the first sheet through the
 * workbook's relationships, and then points a single streaming XML reader at that sheet. next()
 * pulls one <row> at a time into a list of cells indexed by column. Any failure during
 * construction is thrown as Unreadable and becomes a null reader at carwash_open_xlsx.
 */
#include "core/sheetreader.h"

#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <memory>
#include <vector>

// The XLSX reader, a module of its own (see SheetReader::open). It throws nothing: a file it
// cannot read gives no reader, a sheet it cannot read ends with failed().
namespace {

int permilleOf(qint64 done, qint64 total)
{
    // For example, 250 of 1000 bytes gives 250. An unknown or zero size reports 1000, and the
    // result is capped at 1000.
    return total <= 0 ? 1000 : int(std::min<qint64>(1000, done * 1000 / total));
}

// Thrown only during construction to abandon the reader.
struct Unreadable { };

// The column of a cell reference such as "AB12", from 0.
int columnOf(QStringView ref)
{
    int col = 0;
    for (const QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        // Letters are read as base 26 starting from 1: "AB12" gives 1·26 + 2 = 28, so column 27.
        // The first non-letter ends the scan, and a reference without letters gives −1.
        col = col * 26 + (c.unicode() - u'A' + 1);
    }
    return col - 1;
}

QStringView attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    // QXmlStreamAttribute::name() is the local name, so "id" also matches a prefixed r:id.
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == name)
            return a.value();
    return {};
}

class XlsxSheet : public SheetReader {
public:
    explicit XlsxSheet(const QString &path)
        : path_(path)
        , zip_(path)
    {
        // Constructor steps depend on order: shared texts must be read, and xml_ cleared, before
        // xml_ is pointed at the sheet.
        if (!zip_.open(QuaZip::mdUnzip))
            throw Unreadable {};
        readSharedStrings();
        const QString sheet = firstSheet();
        if (!zip_.setCurrentFile(sheet))
            throw Unreadable {};
        QuaZipFileInfo64 info;
        // The uncompressed size of the sheet is the total used by permille(). If it cannot be
        // read, it stays 0 and progress reads 1000.
        if (zip_.getCurrentFileInfo(&info))
            size_ = qint64(info.uncompressedSize);
        file_ = std::make_unique<QuaZipFile>(&zip_);
        if (!file_->open(QIODevice::ReadOnly))
            throw Unreadable {};
        xml_.setDevice(file_.get());
    }

    bool next(QStringList &cells) override
    {
        cells.clear();
        while (!xml_.atEnd()) {
            if (xml_.readNext() == QXmlStreamReader::StartElement && xml_.name() == QLatin1String("row")) {
                const QStringView r = attribute(xml_, QLatin1StringView("r"));
                // A row without an r attribute is numbered one after the previous row.
                line_ = r.isEmpty() ? line_ + 1 : r.toLongLong();
                readRow(cells);
                return true;
            }
        }
        // Reaching the end sets failed_ only when the XML was malformed or cut short.
        failed_ = xml_.hasError();
        return false;
    }
    bool failed() const override { return failed_; }
    qint64 line() const override { return line_; }
    int permille() const override { return permilleOf(file_->pos(), size_); }

private:
    QByteArray entry(const QString &name)
    {
        // A missing entry returns an empty array rather than throwing, whereas an entry that
        // cannot be opened throws.
        if (!zip_.setCurrentFile(name))
            return {};
        QuaZipFile f(&zip_);
        if (!f.open(QIODevice::ReadOnly))
            throw Unreadable {};
        return f.readAll();
    }

    // The text of an <si> or <is>: its runs joined, the phonetic guides left out.
    QString readText()
    {
        QString out;
        // Reading stops at the end tag whose name matches the element being read, whether <si> or
        // <is>.
        const QString end = xml_.name().toString();
        int phonetic = 0;
        while (!xml_.atEnd()) {
            const auto t = xml_.readNext();
            if (t == QXmlStreamReader::StartElement) {
                // Nested <rPh> phonetic guides are counted, and any <t> inside one is skipped.
                if (xml_.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml_.name() == QLatin1String("t") && phonetic == 0)
                    out += xml_.readElementText();
            } else if (t == QXmlStreamReader::EndElement) {
                if (xml_.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (xml_.name() == end)
                    break;
            }
        }
        return out;
    }

    void readSharedStrings()
    {
        const QByteArray data = entry(QStringLiteral("xl/sharedStrings.xml"));
        xml_.addData(data);
        while (!xml_.atEnd())
            if (xml_.readNext() == QXmlStreamReader::StartElement && xml_.name() == QLatin1String("si"))
                addShared(readText());
        // A missing sharedStrings.xml gives empty data, and the parse error from that empty data
        // is ignored. A parse error in real data is fatal.
        if (xml_.hasError() && !data.isEmpty())
            throw Unreadable {};
        // clear() resets the reader so the same xml_ can later read the sheet.
        xml_.clear();
    }

    // The first sheet of the workbook, by its relationship.
    QString firstSheet()
    {
        QString id;
        // Only the first <sheet> element is used.
        QXmlStreamReader book(entry(QStringLiteral("xl/workbook.xml")));
        while (!book.atEnd() && id.isEmpty())
            if (book.readNext() == QXmlStreamReader::StartElement && book.name() == QLatin1String("sheet"))
                id = attribute(book, QLatin1StringView("id")).toString();
        QXmlStreamReader rels(entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd() && !id.isEmpty())
            if (rels.readNext() == QXmlStreamReader::StartElement && attribute(rels, QLatin1StringView("Id")) == id) {
                const QString target = attribute(rels, QLatin1StringView("Target")).toString();
                // An absolute target loses its leading slash, while a relative one is resolved
                // under xl/. For example, "worksheets/sheet2.xml" becomes
                // "xl/worksheets/sheet2.xml".
                return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        // If no id or relationship is found, the usual first-sheet path is used.
        return QStringLiteral("xl/worksheets/sheet1.xml");
    }

    void readRow(QStringList &cells)
    {
        while (!xml_.atEnd()) {
            const auto t = xml_.readNext();
            if (t == QXmlStreamReader::EndElement && xml_.name() == QLatin1String("row"))
                return;
            if (t != QXmlStreamReader::StartElement || xml_.name() != QLatin1String("c"))
                continue;
            const QStringView ref = attribute(xml_, QLatin1StringView("r"));
            // A cell without a reference takes the next free place in the row.
            const int col = ref.isEmpty() ? int(cells.size()) : columnOf(ref);
            const QString type = attribute(xml_, QLatin1StringView("t")).toString();
            QString value;
            while (!xml_.atEnd()) {
                const auto u = xml_.readNext();
                if (u == QXmlStreamReader::EndElement && xml_.name() == QLatin1String("c"))
                    break;
                if (u != QXmlStreamReader::StartElement)
                    continue;
                if (xml_.name() == QLatin1String("v"))
                    value = xml_.readElementText();
                else if (xml_.name() == QLatin1String("is"))
                    value = readText();
            }
            // For type "s", the value is an index into the shared texts. A value that is not a
            // number gives an empty cell.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                value = ok ? sharedText(i) : QString();
            }
            // The cell has already been read past, so skipping a column outside 0…16383 keeps the
            // reader in step.
            if (col < 0 || col > 16383)
                continue;
            // Gaps are filled with empty strings, so cells A1 and C1 give ["a", "", "c"].
            while (cells.size() <= col)
                cells << QString();
            cells[col] = value;
        }
    }

    QString path_;
    QuaZip zip_;
    // file_ reads through zip_, so it is declared after zip_ and therefore destroyed before it.
    std::unique_ptr<QuaZipFile> file_;
    QXmlStreamReader xml_;
    // The workbook's shared texts, which the cells point into by number: one UTF-8 block and where
    // each text starts, a few bytes a text rather than a string object each.
    void addShared(const QString &text)
    {
        // Each text's start offset is recorded before its bytes are appended.
        sharedAt_.push_back(shared_.size());
        shared_ += text.toUtf8();
    }
    QString sharedText(int i) const
    {
        if (i < 0 || size_t(i) >= sharedAt_.size())
            return QString();
        // A text ends where the next one starts, and the last one ends at the end of the block.
        // With "ab" and "cde", the offsets are [0, 2], so text 1 covers bytes 2 to 5.
        const qsizetype end = size_t(i) + 1 < sharedAt_.size() ? sharedAt_[size_t(i) + 1] : shared_.size();
        return QString::fromUtf8(shared_.constData() + sharedAt_[size_t(i)], end - sharedAt_[size_t(i)]);
    }

    QByteArray shared_;
    std::vector<qsizetype> sharedAt_;
    qint64 size_ = 0;
    qint64 line_ = 0;
    bool failed_ = false;
};

} // namespace

// Exported with C linkage for SheetReader::open to look up by name. The caller owns the returned
// reader.
extern "C" __attribute__((visibility("default"))) SheetReader *carwash_open_xlsx(const QString &path)
{
    try {
        return new XlsxSheet(path);
    } catch (...) {
        return nullptr;
    }
}
