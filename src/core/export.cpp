/*
 * Writes the rows of a grid's query to a CSV or XLSX file. Export::write opens a connection of its
 * own, creates a MarkedTempFile beside the target, picks a Writer by format and writes the titles.
 * It then streams the rows, asking the progress callback every 1000 rows whether to go on. On a
 * complete run it writes the footer, finishes the writer and renames the temporary file over the
 * target. CSV on SQLite reads through RawStatement and formats cells from SQLite's stored bytes;
 * every other case feeds a forward-only QSqlQuery to Writer::row.
 */
#include "core/export.h"

#include "core/markedtempfile.h"
#include "core/xlsxapi.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/money.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <charconv>
#include <cstring>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Each export reads on a connection of its own name, so one never closes another's.
QString nextConnectionName()
{
    // The counter makes each name unique within the run: carwash-export-1, carwash-export-2 and so
    // on.
    static int serial = 0;
    return QStringLiteral("carwash-export-%1").arg(++serial);
}
// write calls job.progress once every this many rows, not after each row.
constexpr qint64 kProgressEvery = 1000;
// Row 0 of each sheet holds the titles, so a sheet carries 1048575 data rows before XlsxWriter
// starts the next one.
constexpr lxw_row_t kSheetRows = 1048576; // the most rows one sheet holds

// A connection of its own: the export reads one consistent view while the program goes on.
class ExportConnection {
public:
    // Opens a second connection on the same database path; a failed open is handed to
    // Engines::failToOpen.
    ExportConnection()
        : own_(nextConnectionName(), dm().path())
    {
        if (!own_.isOpen())
            Engines::failToOpen(dm().path());
    }
    QSqlDatabase db() const { return own_.db(); }

private:
    Engines::OwnConnection own_;
};

// A cell that a spreadsheet would read as a formula is kept as text.
QString defused(const QString &text)
{
    // Example: "=SUM(A1)" becomes "'=SUM(A1)" and "-5" becomes "'-5", which is why only Text
    // columns pass through here.
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        return u'\'' + text;
    return text;
}

QByteArray csvField(const QString &text)
{
    QString s = text;
    // A field holding a quote, comma or line break is wrapped in quotes with inner quotes doubled:
    // a"b,c becomes "a""b,c". Other fields are written bare.
    if (s.contains(u'"') || s.contains(u',') || s.contains(u'\n') || s.contains(u'\r')) {
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        s = u'"' + s + u'"';
    }
    return s.toUtf8();
}

sqlite3 *sqliteOf(const QSqlDatabase &db)
{
    // The handle is used only when its type name is sqlite3*; any other engine gives nullptr, and
    // write then takes the QSqlQuery path.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

// A statement on SQLite's own interface, so its rows are read as the bytes it holds.
class RawStatement {
public:
    RawStatement(const QSqlDatabase &db, sqlite3 *handle, const QString &sql, const QString &shown, const Params &params)
        : db_(db)
        , handle_(handle)
        , shown_(shown)
    {
        const QByteArray text = sql.toUtf8();
        // A prepare failure goes through check, so it is reported like any other failed statement.
        check(sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st_, nullptr));
        for (auto it = params.begin(); it != params.end(); ++it) {
            // Parameters are looked up by name with a ':' prefix. A name the statement does not
            // use has index 0 and is skipped, not an error.
            const int i = sqlite3_bind_parameter_index(st_, (u':' + it.key()).toUtf8().constData());
            if (i > 0)
                bind(i, it.value());
        }
    }
    ~RawStatement() { sqlite3_finalize(st_); }
    // Copying is deleted because the destructor finalizes st_, and two copies would finalize it
    // twice.
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    sqlite3_stmt *get() const { return st_; }
    // The column of that name, letter case ignored; -1 when there is none.
    int column(const QString &name) const
    {
        // A linear search; write calls it once per column, before the first row, not per row.
        for (int i = 0; i < sqlite3_column_count(st_); ++i)
            if (name.compare(QString::fromUtf8(sqlite3_column_name(st_, i)), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool next()
    {
        // SQLITE_ROW gives true and SQLITE_DONE false; any other code goes through check and so
        // through Sql::fail.
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            check(rc);
        return false;
    }

private:
    void bind(int i, const QVariant &v)
    {
        // Null and invalid variants are bound as SQL NULL.
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(st_, i);
            return;
        }
        switch (v.typeId()) {
        // Int, LongLong, UInt and Bool are bound as 64-bit integers and Double as a double; every
        // other type, ULongLong included, goes as UTF-8 text.
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            sqlite3_bind_int64(st_, i, v.toLongLong());
            return;
        case QMetaType::Double:
            sqlite3_bind_double(st_, i, v.toDouble());
            return;
        default:
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is destroyed when bind
            // returns.
            sqlite3_bind_text(st_, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    // Wraps SQLite's message and extended code in a QSqlError and reports it through Sql::fail
    // with shown_, the statement as the grid knows it.
    void check(int rc) const
    {
        if (rc == SQLITE_OK)
            return;
        // Told as any other failed statement: busy as busy, the rest in Chinese first.
        Sql::fail(db_,
            QSqlError(QString::fromUtf8(sqlite3_errmsg(handle_)), QString(), QSqlError::StatementError,
                QString::number(sqlite3_extended_errcode(handle_))),
            shown_);
    }

    // A copy of the connection is kept only so that check can hand it to Sql::fail.
    QSqlDatabase db_;
    sqlite3 *handle_;
    QString shown_;
    sqlite3_stmt *st_ = nullptr;
};

// Calls go in order: titles once, then a row per record, then footer when there is one, and finish
// last. After a cancel, write skips both footer and finish.
class Writer {
public:
    virtual ~Writer() = default;
    virtual void titles(const QList<Export::Column> &columns) = 0;
    virtual void row(const QList<Export::Column> &columns, const QSqlQuery &q, const QList<int> &at) = 0;
    virtual void footer(const QList<Export::Column> &columns, const QStringList &texts) = 0;
    virtual void finish() = 0;
};

class CsvWriter : public Writer {
public:
    // Opens the temporary file; Truncate empties anything already at that path.
    explicit CsvWriter(const QString &path)
        : file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw AppError(QStringLiteral("无法写入文件：") + path);
        put(QByteArray("\xEF\xBB\xBF")); // Excel reads UTF-8 only after a byte-order mark
    }
    void titles(const QList<Export::Column> &columns) override
    {
        QStringList t;
        for (const Export::Column &c : columns)
            t << c.title;
        line(t);
    }
    void row(const QList<Export::Column> &columns, const QSqlQuery &q, const QList<int> &at) override
    {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            // A column missing from the result (index -1) gives an empty cell.
            const QString text = at[i] < 0 ? QString() : formatGridValue(q.value(at[i]), columns[i].display);
            // Only Text columns are guarded against formulas, so numbers and dates keep a leading
            // minus.
            cells << (columns[i].display == GridDisplay::Text ? defused(text) : text);
        }
        line(cells);
    }
    void footer(const QList<Export::Column> &, const QStringList &texts) override { line(texts); }

    // A row straight from SQLite's own bytes: a cell goes through QString only when its stored
    // type is not the one its column shows (a real, a blob, a number shown as a date).
    void row(const QList<Export::Column> &columns, sqlite3_stmt *st, const QList<int> &at)
    {
        // Cells are added to pending_ and reach the file in blocks of about kFlushBytes, not once
        // per row.
        for (int i = 0; i < columns.size(); ++i) {
            if (i)
                pending_ += ',';
            if (at[i] >= 0)
                cell(columns[i].display, st, at[i]);
        }
        pending_ += "\r\n";
        // Flushing only past the threshold keeps the writes few on exports of many rows.
        if (pending_.size() >= kFlushBytes)
            flushPending();
    }

    void finish() override
    {
        flushPending();
        // Both the flush and the file's error state are checked, so a write failure shows before
        // write renames the file over the target.
        if (!file_.flush() || file_.error() != QFileDevice::NoError)
            throw AppError(QStringLiteral("写入文件失败：") + file_.fileName());
        file_.close();
    }

private:
    void line(const QStringList &cells)
    {
        QByteArray out;
        for (int i = 0; i < cells.size(); ++i) {
            if (i)
                out += ',';
            out += csvField(cells[i]);
        }
        out += "\r\n";
        put(out);
    }
    // Buffered rows are flushed first, so a footer written through line lands after them in order.
    void put(const QByteArray &bytes)
    {
        flushPending();
        write(bytes);
    }
    void write(const QByteArray &bytes)
    {
        if (file_.write(bytes) != bytes.size())
            throw AppError(QStringLiteral("写入文件失败：") + file_.fileName());
    }
    void flushPending()
    {
        if (pending_.isEmpty())
            return;
        write(pending_);
        pending_.clear();
    }

    // A field's bytes as csvField(defused(text)) would write them.
    void field(const char *text, qsizetype size, bool guard)
    {
        // The same six characters as defused. The length of 6 leaves out the literal's terminating
        // zero, so a field starting with a zero byte is not taken for a formula.
        const bool formula = guard && size > 0 && std::memchr("=+-@\t\r", text[0], 6) != nullptr;
        bool quoted = false;
        // The scan stops at the first byte that needs quoting.
        for (qsizetype k = 0; k < size && !quoted; ++k)
            quoted = text[k] == '"' || text[k] == ',' || text[k] == '\n' || text[k] == '\r';
        if (!quoted) {
            if (formula)
                pending_ += '\'';
            pending_.append(text, size);
            return;
        }
        // When quoting, the apostrophe goes just inside the opening quote, as
        // csvField(defused(text)) writes it: =a,b becomes "'=a,b".
        pending_ += '"';
        if (formula)
            pending_ += '\'';
        for (qsizetype k = 0; k < size; ++k) {
            if (text[k] == '"')
                pending_ += '"';
            pending_ += text[k];
        }
        pending_ += '"';
    }

    void cell(GridDisplay display, sqlite3_stmt *st, int c)
    {
        // A NULL writes nothing, leaving an empty field between the commas.
        const int type = sqlite3_column_type(st, c);
        if (type == SQLITE_NULL)
            return;
        // 32 bytes are enough for any 64-bit integer, which needs at most 20 characters in
        // decimal.
        char number[32];
        switch (display) {
        case GridDisplay::Integer:
        case GridDisplay::Text:
            if (type == SQLITE_INTEGER) {
                // A stored integer is written as its decimal digits. In a Text column it still
                // passes the formula guard, so -5 is written as '-5.
                const auto end = std::to_chars(number, number + sizeof number, sqlite3_int64(sqlite3_column_int64(st, c))).ptr;
                field(number, end - number, display == GridDisplay::Text);
                return;
            }
            // Stored text is taken as it is only for Text columns; text in an Integer column goes
            // to the general path below.
            if (type == SQLITE_TEXT && display == GridDisplay::Text) {
                field(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c), true);
                return;
            }
            break;
        case GridDisplay::Money0:
        case GridDisplay::Money00:
            // An amount stored as a raw integer is formatted without passing through a double: no
            // decimals for Money0, two for Money00.
            if (type == SQLITE_INTEGER) {
                const Money m = Money::fromRaw(sqlite3_column_int64(st, c));
                pending_.append(number, m.formatTo(number, display == GridDisplay::Money0 ? 0 : 2));
                return;
            }
            break;
        case GridDisplay::DateTime:
        case GridDisplay::DateTimeMinutes:
        case GridDisplay::Date:
            if (type == SQLITE_TEXT) {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                qsizetype size = sqlite3_column_bytes(st, c);
                // keep is 10 characters for a day (yyyy-MM-dd), 16 for minutes (yyyy-MM-dd HH:mm)
                // and the whole text for DateTime.
                const qsizetype keep = display == GridDisplay::Date ? 10
                    : display == GridDisplay::DateTimeMinutes       ? 16
                                                                    : size;
                // The first characters are the first bytes while they are ASCII, as a date's are.
                bool ascii = true;
                // Only the first keep bytes are checked, since only they are written.
                for (qsizetype k = 0; k < size && k < keep && ascii; ++k)
                    ascii = static_cast<unsigned char>(text[k]) < 0x80;
                // When keep reaches the end, the whole text is written and no cut can split a
                // multi-byte character; any other text goes to the general path.
                if (ascii || keep >= size) {
                    field(text, qMin(size, keep), false);
                    return;
                }
            }
            break;
        }
        // What the driver would have made of the value, formatted as the grid shows it.
        QVariant value;
        // Rebuilds the value the Qt driver would give and formats it with formatGridValue, so
        // these cells match the QSqlQuery row path.
        switch (type) {
        case SQLITE_INTEGER:
            value = qlonglong(sqlite3_column_int64(st, c));
            break;
        case SQLITE_FLOAT:
            value = sqlite3_column_double(st, c);
            break;
        case SQLITE_BLOB:
            value = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
            break;
        default:
            value = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        }
        const QString text = formatGridValue(value, display);
        // Quoting and the formula guard follow the QSqlQuery row path: csvField for every cell,
        // defused only for Text.
        pending_ += csvField(display == GridDisplay::Text ? defused(text) : text);
    }

    // 1 << 16 is 65536 bytes.
    static constexpr qsizetype kFlushBytes = 1 << 16;
    QFile file_;
    QByteArray pending_;
};

class XlsxWriter : public Writer {
public:
    // The temporary directory is the target's folder. It is kept in tmpdir_ because the options
    // point at its bytes for as long as the workbook lives.
    explicit XlsxWriter(const QString &path)
        : tmpdir_(QFileInfo(path).absolutePath().toLocal8Bit())
    {
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE; // rows go to disk as they are written
        options.tmpdir = tmpdir_.data();
        // Zip64 lets the archive pass the size limits of plain zip when an export is large.
        options.use_zip64 = LXW_TRUE;
        // A workbook that cannot be created is refused at once, before any sheet or format is
        // made.
        book_ = xlsx().workbookNewOpt(path.toLocal8Bit().constData(), &options);
        if (!book_)
            throw AppError(QStringLiteral("无法写入文件：") + path);
        bold_ = xlsx().workbookAddFormat(book_);
        xlsx().formatSetBold(bold_);
        money0_ = xlsx().workbookAddFormat(book_);
        xlsx().formatSetNumFormat(money0_, "0");
        money00_ = xlsx().workbookAddFormat(book_);
        xlsx().formatSetNumFormat(money00_, "0.00");
        dateTime_ = xlsx().workbookAddFormat(book_);
        xlsx().formatSetNumFormat(dateTime_, "yyyy-mm-dd hh:mm:ss");
        date_ = xlsx().workbookAddFormat(book_);
        xlsx().formatSetNumFormat(date_, "yyyy-mm-dd");
    }
    ~XlsxWriter() override
    {
        if (book_)
            xlsx().workbookClose(book_); // after a failure: the caller removes what it wrote
    }
    void titles(const QList<Export::Column> &columns) override
    {
        // The columns are kept so that newSheet can repeat the widths and titles on every later
        // sheet.
        columns_ = columns;
        newSheet();
    }
    void row(const QList<Export::Column> &columns, const QSqlQuery &q, const QList<int> &at) override
    {
        // The check runs before writing, so a full sheet gets its successor only when another row
        // actually comes.
        if (next_ == kSheetRows)
            newSheet();
        for (int i = 0; i < columns.size(); ++i)
            if (at[i] >= 0)
                cell(lxw_col_t(i), columns[i].display, q.value(at[i]));
        ++next_;
    }
    void footer(const QList<Export::Column> &columns, const QStringList &texts) override
    {
        if (next_ == kSheetRows)
            newSheet();
        for (int i = 0; i < texts.size() && i < columns.size(); ++i) {
            if (texts[i].isEmpty())
                continue;
            const GridDisplay d = columns[i].display;
            // In Money and Integer columns, a footer text that parses as money is written as a
            // number, an Integer one in bold. Any other text is written as a bold string.
            const std::optional<Money> m = Money::parse(texts[i]);
            if ((d == GridDisplay::Money0 || d == GridDisplay::Money00 || d == GridDisplay::Integer) && m)
                check(xlsx().worksheetWriteNumber(sheet_, next_, lxw_col_t(i), double(m->raw()) / Money::Scale,
                    d == GridDisplay::Money00      ? money00_
                        : d == GridDisplay::Money0 ? money0_
                                                   : bold_));
            else
                check(xlsx().worksheetWriteString(sheet_, next_, lxw_col_t(i), texts[i].toUtf8().constData(), bold_));
        }
        ++next_;
    }
    void finish() override
    {
        // book_ is set to null before closing, so the destructor does not close the workbook a
        // second time even when this close fails.
        lxw_workbook *book = std::exchange(book_, nullptr);
        check(xlsx().workbookClose(book));
    }

private:
    static void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            throw AppError(QStringLiteral("写入文件失败：") + QString::fromUtf8(xlsx().strerror(e)));
    }

    void newSheet()
    {
        ++sheets_;
        // The first sheet keeps the library's default name (nullptr); later ones are named 第2页,
        // 第3页 and so on.
        const QByteArray name = sheets_ == 1 ? QByteArray() : QStringLiteral("第%1页").arg(sheets_).toUtf8();
        sheet_ = xlsx().workbookAddWorksheet(book_, name.isEmpty() ? nullptr : name.constData());
        if (!sheet_)
            throw AppError(QStringLiteral("写入文件失败：无法添加工作表"));
        for (int i = 0; i < columns_.size(); ++i) {
            // Screen pixels to Excel's character widths.
            check(xlsx().worksheetSetColumn(sheet_, lxw_col_t(i), lxw_col_t(i), columns_[i].width / 7.0, nullptr));
            check(xlsx().worksheetWriteString(sheet_, 0, lxw_col_t(i), columns_[i].title.toUtf8().constData(), bold_));
        }
        // Data rows start at 1, under the titles in row 0.
        next_ = 1;
    }

    void cell(lxw_col_t c, GridDisplay display, const QVariant &v)
    {
        if (v.isNull() || !v.isValid())
            return;
        switch (display) {
        case GridDisplay::Money0:
        case GridDisplay::Money00:
            // A spreadsheet number is a double: the amount becomes one only here, at the file.
            check(xlsx().worksheetWriteNumber(sheet_, next_, c, double(Money::fromDbOrZero(v).raw()) / Money::Scale,
                display == GridDisplay::Money00 ? money00_ : money0_));
            return;
        case GridDisplay::Integer:
            // Integer columns are written as plain numbers with no format.
            check(xlsx().worksheetWriteNumber(sheet_, next_, c, double(v.toLongLong()), nullptr));
            return;
        case GridDisplay::DateTime:
        case GridDisplay::DateTimeMinutes:
        case GridDisplay::Date:
            // A text that parses becomes a real date cell; one that does not falls through and is
            // written as a string.
            if (const std::optional<lxw_datetime> dt = parse(v.toString())) {
                lxw_datetime when = *dt;
                check(xlsx().worksheetWriteDatetime(
                    sheet_, next_, c, &when, display == GridDisplay::Date ? date_ : dateTime_));
                return;
            }
            break;
        case GridDisplay::Text:
            break;
        }
        check(xlsx().worksheetWriteString(sheet_, next_, c, v.toString().toUtf8().constData(), nullptr));
    }

    // "yyyy-MM-dd HH:mm:ss" (or the day alone), as the program stores it.
    static std::optional<lxw_datetime> parse(const QString &s)
    {
        lxw_datetime d {};
        double seconds = 0;
        const QByteArray b = s.toLatin1();
        // Three fields match a bare day and six a full time. "yyyy-MM-dd HH:mm" reads five, so it
        // is refused and written as a string.
        const int n = std::sscanf(
            b.constData(), "%4d-%2d-%2d %2d:%2d:%lf", &d.year, &d.month, &d.day, &d.hour, &d.min, &seconds);
        if (n != 3 && n != 6)
            return std::nullopt;
        // A year before 1900, or a month or day outside these bounds, is also written as a string.
        if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)
            return std::nullopt;
        d.sec = seconds;
        return d;
    }

    QByteArray tmpdir_;
    lxw_workbook *book_ = nullptr;
    lxw_worksheet *sheet_ = nullptr;
    lxw_format *bold_ = nullptr;
    lxw_format *money0_ = nullptr;
    lxw_format *money00_ = nullptr;
    lxw_format *dateTime_ = nullptr;
    lxw_format *date_ = nullptr;
    QList<Export::Column> columns_;
    lxw_row_t next_ = 0;
    int sheets_ = 0;
};

} // namespace

namespace Export {

Format formatOf(const QString &path)
{
    // Any path not ending in .csv, in any letter case, is written as XLSX.
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? Format::Csv : Format::Xlsx;
}

qint64 countRows(const QString &sql, const Params &params)
{
    // Counts with the statement footerStatement builds around count(*), using the same parameters
    // as the grid.
    return dm().scalar(footerStatement(QStringLiteral("count(*)"), sql), params).toLongLong();
}

qint64 write(const Job &job)
{
    const QFileInfo target(job.path);
    // A missing folder is refused before any temporary file is made.
    if (!target.absoluteDir().exists())
        throw AppError(QStringLiteral("无法写入文件：") + job.path);
    // Written beside the target under a name of its own, and renamed over it only when complete.
    // The file holds member names and numbers: one left by a killed export goes at the next start.
    std::optional<MarkedTempFile> temp;
    try {
        // A failure to create the temporary file is reported as a failure to write the target.
        temp.emplace(target.absoluteFilePath(), dm().path());
    } catch (const AppError &) {
        throw AppError(QStringLiteral("无法写入文件：") + job.path);
    }
    qint64 written = 0;
    bool cancelled = false;
    // On a failure or a cancel the half-written file goes with temp.
    ExportConnection connection;
    // Declared after connection and temp, so it is destroyed first: the writer closes its file
    // before the connection closes and before temp removes the file.
    std::unique_ptr<Writer> out;
    if (job.format == Format::Csv)
        out = std::make_unique<CsvWriter>(temp->path());
    else
        out = std::make_unique<XlsxWriter>(temp->path());
    out->titles(job.columns);
    // job.sql is put into the engine's dialect; the untranslated text is kept for error messages.
    const QString sql = Schema::runtimeDialect(job.sql, Engines::of(connection.db()));
    // Every row adds one to written, but only each 1000th calls job.progress, and a false answer
    // means cancel. Example: after row 1000 it calls progress(1000).
    const auto progressed = [&] { return ++written % kProgressEvery != 0 || !job.progress || job.progress(written); };
    // The raw path is taken only for CSV on a SQLite connection; XLSX always reads through
    // QSqlQuery.
    if (sqlite3 *handle = job.format == Format::Csv ? sqliteOf(connection.db()) : nullptr) {
        // The translated statement runs, while job.sql is the text shown when it fails.
        RawStatement st(connection.db(), handle, sql, job.sql, job.params);
        QList<int> at;
        // One result-column index per export column, -1 where the result lacks the field.
        for (const Column &c : job.columns)
            at << st.column(c.field);
        // The cast holds because the CSV format created out as a CsvWriter.
        auto *csv = static_cast<CsvWriter *>(out.get());
        while (st.next()) {
            csv->row(job.columns, st.get(), at);
            if (!progressed()) {
                cancelled = true;
                break;
            }
        }
    } else {
        QSqlQuery q(connection.db());
        // Forward-only, so the rows read are not kept in memory as the query moves on.
        q.setForwardOnly(true);
        // The grid's statement in the engine's words, so the file lists the rows the grid does.
        if (!q.prepare(sql))
            Sql::fail(connection.db(), q.lastError(), job.sql);
        // Parameters are bound by name with a ':' prefix, as RawStatement does on the other path.
        for (auto it = job.params.begin(); it != job.params.end(); ++it)
            q.bindValue(u':' + it.key(), it.value());
        if (!q.exec())
            Sql::fail(connection.db(), q.lastError(), job.sql);
        QList<int> at;
        for (const Column &c : job.columns)
            at << q.record().indexOf(c.field);
        while (q.next()) {
            out->row(job.columns, q, at);
            if (!progressed()) {
                cancelled = true;
                break;
            }
        }
        // An error while stepping ends the loop like the last row would; it is told apart and
        // reported here.
        if (q.lastError().isValid())
            Sql::fail(connection.db(), q.lastError(), job.sql);
        q.finish();
    }
    // The footer and finish run only on a complete run, so a cancelled file is never finished or
    // renamed.
    if (!cancelled) {
        if (!job.footer.isEmpty())
            out->footer(job.columns, job.footer);
        out->finish();
    }
    if (cancelled)
        return -1;
    try {
        // The rename comes last, so the target changes only once the file is complete; a failure
        // is reported as a failure to write the target.
        temp->replace(target.absoluteFilePath());
    } catch (const AppError &) {
        throw AppError(QStringLiteral("无法写入文件：") + job.path);
    }
    // The count of data rows, without the titles or the footer.
    return written;
}

} // namespace Export
