/*
 * Reads a spreadsheet file one row at a time as lists of text cells, picking a reader by the
 * file's extension. CSV is split byte by byte, and each field is decoded afterwards, either as
 * UTF-8 or through iconv from GB18030. XLS goes through FreeXL's first worksheet, and XLSX is
 * handed to a separate program module found by symbol lookup. A caller opens a reader with open(),
 * usually after detectEncoding() has chosen the CSV encoding, then calls next() until it returns
 * false, using line() for messages and permille() for progress. A failure to open throws AppError
 * naming the file without its folder.
 */
#include "core/sheetreader.h"

#include "core/freexlapi.h"
#include "data/dberror.h"
#include "data/programmodule.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>


#include <dlfcn.h>
#include <iconv.h>

namespace {

AppError unreadable(const QString &path)
{
    return AppError(QStringLiteral("无法读取文件：") + QFileInfo(path).fileName());
}

// Progress in thousandths, capped at 1000; a zero or negative total counts as finished. For 250 of
// 1000 bytes: 250*1000/1000 = 250.
int permilleOf(qint64 done, qint64 total)
{
    return total <= 0 ? 1000 : int(std::min<qint64>(1000, done * 1000 / total));
}

// Excel reads a CSV as UTF-8 only after a byte-order mark; the export writes one.
const QByteArray kBom("\xEF\xBB\xBF");

class CsvSheet : public SheetReader {
public:
    CsvSheet(const QString &path, TextEncoding encoding)
        : file_(path)
    {
        if (!file_.open(QIODevice::ReadOnly))
            throw unreadable(path);
        // A leading byte-order mark is skipped so it never ends up in the first cell.
        if (file_.peek(3) == kBom)
            file_.read(3);
        // Only GB18030 needs a converter; for UTF-8 cd_ keeps its invalid value, which decode()
        // takes as the sign to use fromUtf8.
        if (encoding == TextEncoding::Gb18030) {
            cd_ = iconv_open("UTF-8", "GB18030");
            if (cd_ == iconv_t(-1))
                throw unreadable(path);
        }
    }
    ~CsvSheet() override
    {
        if (cd_ != iconv_t(-1))
            iconv_close(cd_);
    }

    bool next(QStringList &cells) override
    {
        cells.clear();
        // A file ending in a line break is at its end after its last line, so no empty row follows
        // it.
        if (file_.atEnd())
            return false;
        line_ = nextLine_;
        QByteArray field;
        bool quoted = false;
        bool inQuotes = false;
        // Separators, quotes and line ends are ASCII bytes that neither encoding uses inside a
        // character, so a row is split before its fields are decoded.
        do {
            const QByteArray raw = file_.readLine();
            ++nextLine_;
            for (qsizetype i = 0; i < raw.size(); ++i) {
                const char c = raw[i];
                if (inQuotes) {
                    // Inside quotes every byte is kept, line breaks included. A doubled quote
                    // gives one quote and a single one ends the quoting, so "a""b" reads as a"b.
                    if (c != '"')
                        field += c;
                    else if (i + 1 < raw.size() && raw[i + 1] == '"')
                        field += raw[++i];
                    else
                        inQuotes = false;
                } else if (c == '"' && field.isEmpty() && !quoted) {
                    // A quote opens quoting only as the first byte of a field and only once per
                    // field; a quote anywhere else falls to the plain branch and is kept as text.
                    inQuotes = quoted = true;
                } else if (c == ',') {
                    cells << decode(field);
                    field.clear();
                    // Quoting is tracked per field, so the next field may open its own.
                    quoted = false;
                } else if (c != '\r' && c != '\n') {
                    // The rest of a plain field in one piece.
                    qsizetype end = i + 1;
                    // Copies up to the next comma or line end at once instead of byte by byte.
                    while (end < raw.size() && raw[end] != ',' && raw[end] != '\r' && raw[end] != '\n')
                        ++end;
                    field.append(raw.constData() + i, end - i);
                    i = end - 1;
                }
            }
        } while (inQuotes && !file_.atEnd());
        // The last field is added after the line ends, so a row with n commas gives n+1 cells and
        // a blank line gives one empty cell.
        cells << decode(field);
        return true;
    }
    qint64 line() const override { return line_; }
    int permille() const override { return permilleOf(file_.pos(), file_.size()); }
    bool csv() const override { return true; }

private:
    QString decode(const QByteArray &bytes) const
    {
        QString text;
        if (cd_ == iconv_t(-1)) {
            text = QString::fromUtf8(bytes);
        } else {
            // Room for twice the input plus four bytes, since a two-byte GB18030 character becomes
            // three UTF-8 bytes; 10 input bytes get a 24-byte buffer.
            QByteArray out(bytes.size() * 2 + 4, Qt::Uninitialized);
            char *src = const_cast<char *>(bytes.constData());
            size_t srcLeft = size_t(bytes.size());
            char *dst = out.data();
            size_t dstLeft = size_t(out.size());
            // Resets the converter's state so nothing left from the previous field carries into
            // this one.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            // On a byte iconv cannot convert, the loop writes the three-byte mark, steps over one
            // byte and goes on. A full buffer ends the conversion with what was written so far.
            while (srcLeft > 0 && iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
                // A byte that is no character becomes the replacement mark, as UTF-8 does it.
                if (errno == E2BIG)
                    break;
                static const char mark[] = "\xEF\xBF\xBD";
                if (dstLeft < 3)
                    break;
                memcpy(dst, mark, 3);
                dst += 3;
                dstLeft -= 3;
                ++src;
                --srcLeft;
            }
            text = QString::fromUtf8(out.constData(), dst - out.constData());
        }
        // The export writes a text that a spreadsheet would take for a formula behind a quote.
        if (text.size() > 1 && text.front() == u'\'' && QStringLiteral("=+-@\t\r").contains(text.at(1)))
            text.remove(0, 1);
        // A leading quote has been dropped only when one of = + - @ tab or carriage return follows
        // it, so '=A1 comes back as =A1 while 'abc stays as written.
        return text;
    }

    QFile file_;
    iconv_t cd_ = iconv_t(-1);
    qint64 line_ = 0;
    qint64 nextLine_ = 1;
};

// Reads the first worksheet cell by cell. Every row has the column count taken at opening,
// whatever the row holds.
class XlsSheet : public SheetReader {
public:
    explicit XlsSheet(const QString &path)
        : xl_(freexl())
    {
        const QByteArray name = QFile::encodeName(path);
        // If any one of the three calls fails, the constructor throws; worksheet 0 is selected
        // whatever sheet the file marks as active.
        if (xl_.open(name.constData(), &handle_) != FREEXL_OK || xl_.selectActiveWorksheet(handle_, 0) != FREEXL_OK
            || xl_.worksheetDimensions(handle_, &rows_, &columns_) != FREEXL_OK)
            throw unreadable(path);
    }
    ~XlsSheet() override
    {
        if (handle_)
            xl_.close(handle_);
    }
    bool next(QStringList &cells) override
    {
        cells.clear();
        if (row_ >= rows_)
            return false;
        for (unsigned short c = 0; c < columns_; ++c) {
            FreeXL_CellValue v {};
            QString text;
            // A cell that cannot be read, an empty cell or a type not listed stays an empty
            // string, so the row keeps its width.
            if (xl_.getCellValue(handle_, row_, c, &v) == FREEXL_OK) {
                switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    // Fifteen significant digits turn 0.30000000000000004 into 0.3 and leave 120.5
                    // as 120.5.
                    text = QString::number(v.value.double_value, 'g', 15);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(v.value.text_value);
                    break;
                default:
                    break;
                }
            }
            cells << text;
        }
        // row_ counts from zero, so after the first row line() gives 1.
        line_ = ++row_;
        return true;
    }
    qint64 line() const override { return line_; }
    int permille() const override { return permilleOf(row_, rows_); }

private:
    const FreexlApi &xl_;
    const void *handle_ = nullptr;
    unsigned int rows_ = 0;
    unsigned short columns_ = 0;
    unsigned int row_ = 0;
    qint64 line_ = 0;
};

// QuaZip exports minizip's functions under their own names with a file layer of its own, and
// libxlsxwriter calls minizip's: the two cannot share the program's symbols. The XLSX reader
// lives in a module of its own, loaded with its own symbols first and hidden from the others.
using OpenXlsx = SheetReader *(*)(const QString &);

OpenXlsx xlsxOpener()
{
    // Looked up once and kept, a null result included, so after a failed lookup every later XLSX
    // open throws without trying again.
    static const auto opener = reinterpret_cast<OpenXlsx>(programModuleSymbol(
        QStringLiteral("carwash_xlsx.so"), "carwash_open_xlsx", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND));
    return opener;
}

std::unique_ptr<SheetReader> openXlsx(const QString &path)
{
    const OpenXlsx opener = xlsxOpener();
    if (!opener)
        throw AppError(QStringLiteral("无法读取XLSX文件：缺少程序模块 carwash_xlsx.so"));
    // The reader owns what the module returns; a null reader means the module could not read the
    // file.
    std::unique_ptr<SheetReader> reader(opener(path));
    if (!reader)
        throw unreadable(path);
    return reader;
}

} // namespace

// Decided by extension alone, letter case ignored, so data.CSV counts.
bool SheetReader::isCsv(const QString &path) { return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

std::unique_ptr<SheetReader> SheetReader::open(const QString &path, TextEncoding encoding)
{
    // A missing path or a folder throws before any extension is looked at.
    if (!QFileInfo(path).isFile())
        throw unreadable(path);
    if (isCsv(path))
        return std::make_unique<CsvSheet>(path, encoding);
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return std::make_unique<XlsSheet>(path);
    // Every other extension, .xlsx or not, goes to the XLSX module.
    return openXlsx(path);
}

TextEncoding SheetReader::detectEncoding(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw unreadable(path);
    // Only the first 64 KiB are examined.
    QByteArray head = f.read(1 << 16);
    if (head.startsWith(kBom))
        return TextEncoding::Utf8;
    // A character cut at the end of what was read is no fault of the file.
    if (!f.atEnd()) {
        // Cut at the last line break; when there is none past the first byte, the head is kept
        // whole.
        const qsizetype end = head.lastIndexOf('\n');
        if (end > 0)
            head.truncate(end);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(head));
    // An empty or pure ASCII head decodes without error and gives UTF-8.
    return utf8.hasError() ? TextEncoding::Gb18030 : TextEncoding::Utf8;
}
