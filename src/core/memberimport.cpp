/*
 * Imports member cards from a spreadsheet or CSV file in three passes. open reads the first row
 * holding text as titles and maps each to a field by title or alias. preview reads every row
 * through CardRows and readCard, checks card numbers against the shop's and earlier rows' through
 * CardNumbers, and totals the clean rows. run reads the file again, hashes passwords before its
 * transaction, locks the member table, checks every row once more and writes through CardWriter.
 * In RefuseFile mode any problem aborts the whole import; otherwise faulty rows are left out and
 * counted.
 */
#include "core/memberimport.h"

#include "core/audit.h"
#include "core/members.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/locks.h"
#include "data/password.h"
#include "data/schema.h"
#include "data/text.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace MemberImport {

namespace {

// One importable field: the title shown and matched, the hyda column whose length limits it, and
// other titles a file's header may use instead.
struct FieldInfo {
    Field field;
    QString title;
    QString column; // in hyda
    QStringList aliases;
};

// This table sets the order returned by fields(), the titles fieldOfTitle matches and the columns
// lengthOf measures.
const QList<FieldInfo> &fieldInfos()
{
    // The browser's own export titles the visits 使用次数.
    static const QList<FieldInfo> infos = {
        { Field::CardNo, QStringLiteral("会员卡号"), QStringLiteral("hykh"), { QStringLiteral("卡号") } },
        { Field::Name, QStringLiteral("姓名"), QStringLiteral("xm"), {} },
        { Field::Mobile, QStringLiteral("手机"), QStringLiteral("sj"),
            { QStringLiteral("手机号"), QStringLiteral("手机号码") } },
        { Field::CarModel, QStringLiteral("车型"), QStringLiteral("cx"), {} },
        { Field::Plate, QStringLiteral("车牌号码"), QStringLiteral("cphm"), { QStringLiteral("车牌号") } },
        { Field::Visits, QStringLiteral("可用次数"), QStringLiteral("sycs"),
            { QStringLiteral("剩余次数"), QStringLiteral("使用次数") } },
        { Field::Balance, QStringLiteral("余额"), QStringLiteral("ye"), {} },
        { Field::Points, QStringLiteral("积分"), QStringLiteral("jf"), {} },
        { Field::CardType, QStringLiteral("卡类型"), QStringLiteral("klx"), { QStringLiteral("会员卡类型") } },
        { Field::IssuedOn, QStringLiteral("办卡日期"), QStringLiteral("bkrq"), {} },
        { Field::Status, QStringLiteral("状态"), QStringLiteral("zt"), {} },
        { Field::Password, QStringLiteral("密码"), QStringLiteral("xfmm"), {} },
    };
    return infos;
}

// A linear search over the twelve entries; a field without an entry, such as Field::None, gives
// nullptr.
const FieldInfo *infoOf(Field f)
{
    for (const FieldInfo &i : fieldInfos())
        if (i.field == f)
            return &i;
    return nullptr;
}

// The lengths of hyda's text columns, as the table is made.
int lengthOf(Field f)
{
    // Built once from the schema: a field whose column is missing or has no positive length gets
    // 0, which readCard treats as no limit.
    static const QHash<Field, int> lengths = [] {
        QHash<QString, int> columns;
        for (const Schema::Column &c : Schema::columns())
            if (c.table == QLatin1String("hyda") && c.length > 0)
                columns.insert(c.name, c.length);
        QHash<Field, int> out;
        for (const FieldInfo &i : fieldInfos())
            out.insert(i.field, columns.value(i.column));
        return out;
    }();
    return lengths.value(f);
}

const QString kImportMark = QStringLiteral("导入");

const QStringList &knownStatuses()
{
    // Only these statuses are accepted from a file; readCard turns an empty status into 正常 before
    // checking.
    static const QStringList statuses = { QStringLiteral("正常"), QStringLiteral("挂失"), Members::reissuedStatus() };
    return statuses;
}

// The rows of the file that hold cards: the title row, empty rows and the totals row that the
// browser's export puts last are passed over.
class CardRows {
public:
    // The title row is consumed here; cardColumn_ stays -1 when the file has no further row or no
    // column mapped to the card number, which turns off the totals-row check.
    explicit CardRows(const Layout &layout)
        : path_(layout.path)
        , reader_(SheetReader::open(layout.path, layout.encoding))
    {
        // The first row that holds anything is the title row.
        QStringList titles;
        if (readFilled(titles))
            cardColumn_ = int(layout.fields.indexOf(Field::CardNo));
        // One row is read ahead so next() can tell whether the row it hands out is the file's
        // last.
        more_ = readFilled(ahead_);
        aheadLine_ = reader_->line();
    }

    // Hands out the held row with the line the reader reported just after reading it, then reads
    // the following filled row into the lookahead.
    bool next(QStringList &cells, qint64 &line)
    {
        if (!more_)
            return false;
        cells = std::move(ahead_);
        line = aheadLine_;
        more_ = readFilled(ahead_);
        aheadLine_ = reader_->line();
        // The export's totals row ("会员数：" under the card number) ends the file.
        if (!more_ && cardColumn_ >= 0 && trimText(cells.value(cardColumn_)).endsWith(u'：'))
            return false;
        return true;
    }
    int permille() const { return reader_->permille(); }

private:
    bool readFilled(QStringList &cells)
    {
        // A row counts as filled when any cell holds a character above space other than DEL, so
        // rows of only blanks or control characters are skipped.
        while (reader_->next(cells))
            for (const QString &c : std::as_const(cells))
                for (const QChar ch : c)
                    if (ch.unicode() > 0x20 && ch.unicode() != 0x7f)
                        return true;
        // From next() the end of the rows and a read failure look alike, so failed() is checked to
        // turn a broken file into an AppError instead of a short import.
        if (reader_->failed())
            throw AppError(QStringLiteral("无法读取文件：") + QFileInfo(path_).fileName());
        return false;
    }

    QString path_;
    std::unique_ptr<SheetReader> reader_;
    QStringList ahead_;
    qint64 aheadLine_ = 0;
    bool more_ = false;
    int cardColumn_ = -1;
};

// An Excel date is a count of days since 1899-12-30, the time of day as its fraction.
std::optional<QDateTime> fromSerial(const QString &text)
{
    bool ok = false;
    const double serial = text.toDouble(&ok);
    // Text that is not a number, or a number outside this range, is not a serial and falls through
    // to the written forms.
    if (!ok || serial < 1 || serial > 2958465)
        return std::nullopt;
    const qint64 days = qint64(serial);
    // The fraction is rounded to the nearest second: for 45356.5 the days are 45356 and the
    // seconds 0.5 × 86400 + 0.5 = 43200.5, cut to 43200, which is 12:00.
    const qint64 seconds = qint64((serial - double(days)) * 86400.0 + 0.5);
    return QDateTime(QDate(1899, 12, 30).addDays(days), QTime(0, 0)).addSecs(seconds);
}

// "2024-03-05", "2024/3/5 9:30", "2024.03.05 09:30:00", "2024年3月5日": the year, month and day,
// then an hour, minutes and seconds if given. Read by hand: the rows are many.
std::optional<QDateTime> parseDate(const QString &text)
{
    if (const auto serial = fromSerial(text))
        return serial;
    // parts hold year, month, day, hour, minute and second; count is how many numbers have ended,
    // digits the length of the current one (at most 4 for the year, 2 after).
    int parts[6] = { 0, 0, 0, 0, 0, 0 };
    int count = 0;
    int digits = 0;
    QChar dateSeparator;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // A blank past the end closes the last number by the same path as a separator.
        const QChar c = i < text.size() ? text.at(i) : QChar(u' ');
        if (c.isDigit() && c.unicode() < 128) {
            // A seventh number or an overlong one refuses the text, as does a five-digit year such
            // as 20240.
            if (count == 6 || ++digits > (count == 0 ? 4 : 2))
                return std::nullopt;
            parts[count] = parts[count] * 10 + (c.unicode() - u'0');
            continue;
        }
        // A separator with no number before it refuses the text: a leading separator, two in a
        // row, or one at the very end.
        if (digits == 0)
            return std::nullopt;
        digits = 0;
        ++count;
        if (i == text.size())
            break;
        // The date's two separators agree (年 and 月 go together); a blank or 日 ends the date; the
        // time's separators are colons.
        bool ok = false;
        // Tracing "2024年3月5日 9:30": 年 is kept as the date separator, 月 is accepted after it, 日
        // consumes the blank that follows, and the colon joins 9 and 30, ending with count 5.
        if (count == 1) {
            dateSeparator = c;
            ok = QStringLiteral("-/.年").contains(c);
        } else if (count == 2) {
            ok = c == dateSeparator || (dateSeparator == u'年' && c == u'月');
        } else if (count == 3 && c == u'日') {
            if (i + 1 == text.size())
                break;
            ok = text.at(++i) == u' ';
        } else {
            ok = c == (count == 3 ? u' ' : u':');
        }
        if (!ok)
            return std::nullopt;
    }
    // A date alone, a date with hour and minutes, or a full time: "2024-3-5 9" ends with count 4
    // and is refused.
    if (count != 3 && count != 5 && count != 6)
        return std::nullopt;
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    // QDate and QTime refuse impossible parts such as month 13 or hour 25; years before 1900 are
    // refused as well.
    if (!date.isValid() || !time.isValid() || parts[0] < 1900)
        return std::nullopt;
    return QDateTime(date, time);
}

// A number of the file: its text, an empty cell being zero.
std::optional<Money> number(const QString &text) { return text.isEmpty() ? Money() : Money::parse(text); }

// Reads one row into a card; what does not fit goes to `problems`.
Card readCard(
    const QList<Field> &fields, const QStringList &cells, qint64 line, const QString &now, QStringList &problems)
{
    // Text fields go straight into the card; numbers, date and status go to local texts that are
    // parsed after the loop. Every problem is appended, so one row can report several.
    Card c;
    c.line = line;
    QString visits, balance, points, issued, status;
    // Fields and cells are matched by position; a short row reads its missing cells as empty
    // through value().
    for (int i = 0; i < fields.size(); ++i) {
        const QString v = trimText(cells.value(i));
        const Field f = fields.at(i);
        QString *to = nullptr;
        switch (f) {
        case Field::None:
            continue;
        case Field::CardNo:
            to = &c.cardNo;
            break;
        case Field::Name:
            to = &c.name;
            break;
        case Field::Mobile:
            to = &c.mobile;
            break;
        case Field::CarModel:
            to = &c.carModel;
            break;
        case Field::Plate:
            to = &c.plate;
            break;
        case Field::CardType:
            to = &c.cardType;
            break;
        case Field::Password:
            to = &c.password;
            break;
        case Field::Status:
            to = &status;
            break;
        case Field::Visits:
            to = &visits;
            break;
        case Field::Balance:
            to = &balance;
            break;
        case Field::Points:
            to = &points;
            break;
        case Field::IssuedOn:
            to = &issued;
            break;
        }
        *to = v;
        if (!storableText(v))
            problems << titleOf(f) + QStringLiteral("含有无法保存的字符");
        // The password is not held to a column length here, since it is written hashed rather than
        // as typed.
        const int max = f == Field::Password ? 0 : lengthOf(f);
        if (max > 0 && v.size() > max)
            problems << QStringLiteral("%1超过%2个字符").arg(titleOf(f)).arg(max);
    }
    if (c.cardNo.isEmpty())
        problems << QStringLiteral("卡号为空");

    // Visits are parsed as Money, and the raw value must be a whole multiple of Money::Scale, so a
    // fractional count is refused; the count must also be at least 0 and fit a qint32. An empty
    // cell reads as 0.
    if (const std::optional<Money> n = number(visits); !n || n->raw() % Money::Scale != 0)
        problems << QStringLiteral("可用次数不是有效的数字：") + visits;
    else if (n->raw() < 0)
        problems << QStringLiteral("可用次数不能为负数");
    else if (n->raw() / Money::Scale > std::numeric_limits<qint32>::max())
        problems << QStringLiteral("可用次数超出允许的范围");
    else
        c.visits = n->raw() / Money::Scale;
    // Balance and points share one check: text that is not a number, or is below zero, becomes a
    // problem and leaves the card's value at its default.
    const auto amount = [&](const QString &text, const QString &title, Money &to) {
        if (const std::optional<Money> m = number(text); !m)
            problems << title + QStringLiteral("不是有效的数字：") + text;
        else if (*m < Money())
            problems << title + QStringLiteral("不能为负数");
        else
            to = *m;
    };
    amount(balance, QStringLiteral("余额"), c.balance);
    amount(points, QStringLiteral("积分"), c.points);

    // An empty issue date means the card is issued at the import's own time.
    if (issued.isEmpty())
        c.issuedOn = now;
    else if (const std::optional<QDateTime> t = parseDate(issued))
        c.issuedOn = DbTime::format(*t);
    else
        problems << QStringLiteral("办卡日期不是有效的日期：") + issued;

    c.status = status.isEmpty() ? QStringLiteral("正常") : status;
    if (!knownStatuses().contains(c.status))
        problems << QStringLiteral("未知的状态：") + status;
    return c;
}

// The card numbers met so far, the shop's own and the file's, by a 64-bit hash: a few bytes a
// row rather than the row, with what an earlier row of the number holds.
class CardNumbers {
public:
    // What an earlier row added to the preview, kept so it can be taken back out of the totals
    // when a later row repeats its number.
    struct Seen {
        qint64 line = 0; // 0 for a card of the shop
        qint64 visits = 0;
        qint64 money = 0;
        qint64 points = 0;
        bool counted = false; // in the preview's totals
        bool flagged = false; // its own problem already listed
    };

    void loadShop()
    {
        QSqlQuery q = dm().exec(QStringLiteral("select hykh from hyda"));
        q.setForwardOnly(true);
        while (q.next())
            seen_.emplace(key(q.value(0).toString()), Seen {});
    }
    // The earlier row (or card of the shop) with the number, or nothing; the card is noted.
    Seen *find(const QString &cardNo) { return findKey(key(cardNo)); }
    // Overwrites any entry under the same key.
    Seen &add(const QString &cardNo, const Seen &seen) { return seen_[key(cardNo)] = seen; }

private:
    static quint64 key(const QString &cardNo) { return quint64(qHash(cardNo, 0x9e3779b97f4a7c15ULL)); }
    Seen *findKey(quint64 k)
    {
        const auto it = seen_.find(k);
        return it == seen_.end() ? nullptr : &it->second;
    }
    std::unordered_map<quint64, Seen> seen_;
};

QString duplicateText(qint64 otherLine) { return QStringLiteral("卡号在文件中重复（第%1行）").arg(otherLine); }
const QString kInShop = QStringLiteral("卡号已在会员档案中");

// The problems of a row that concern other rows: its number already in the shop or in the file.
void checkNumber(CardNumbers &numbers, const Card &card, QStringList &problems, CardNumbers::Seen *&earlier)
{
    // An empty number is never looked up, so rows without a card number are never duplicates of
    // one another.
    earlier = card.cardNo.isEmpty() ? nullptr : numbers.find(card.cardNo);
    if (!earlier)
        return;
    if (earlier->line == 0)
        problems << kInShop;
    else
        problems << duplicateText(earlier->line);
}

// The import's statements, prepared once for all its rows and bound by name.
class CardWriter {
public:
    // Every statement is prepared on db here, once for the whole import; a prepare that fails goes
    // to Sql::fail. A null operator name becomes empty text.
    CardWriter(const QSqlDatabase &db, const QString &now)
        : db_(db)
        , now_(now)
        , operator_(dm().operatorName().isNull() ? QStringLiteral("") : dm().operatorName())
        // The opening values as a recharge record, so the card's records add up to what it holds.
        , record_(prepared(QStringLiteral("insert into hyczjl(rq,hykh,xm,klx,lsye,czje,ye,kycs)"
                                          "values(:rq,:hykh,:xm,:klx,:lsye,:czje,:ye,:kycs)")))
        , card_(prepared(QStringLiteral("insert into hyda(hykh,klx,cphm,xfmm,xm,sj,cx,ye,jf,bkrq,zt,sycs)"
                                        "values(:hykh,:klx,:cphm,:xfmm,:xm,:sj,:cx,:ye,:jf,:bkrq,:zt,:sycs)")))
        // The trail's row, as Audit::recordAt writes it.
        , trail_(
              prepared(QStringLiteral("insert into czrz(rq,czy,dz,hykh,xgq,xgh) values(:rq,:czy,:dz,:hykh,:xgq,:xgh)")))
        , model_(prepared(QStringLiteral("insert into cxda(cx)values(:cx)")))
    {
    }

    void write(const Card &c, const QString &storedPassword)
    {
        // The recharge record shows the opening balance as a charge from zero, with the import
        // mark in place of a card type.
        bind(record_,
            { { u":rq"_s, now_ }, { u":hykh"_s, c.cardNo }, { u":xm"_s, c.name }, { u":klx"_s, kImportMark },
                { u":lsye"_s, Money().toDb() }, { u":czje"_s, c.balance.toDb() }, { u":ye"_s, c.balance.toDb() },
                { u":kycs"_s, c.visits } });
        bind(card_,
            { { u":hykh"_s, c.cardNo }, { u":klx"_s, c.cardType }, { u":cphm"_s, c.plate },
                { u":xfmm"_s, storedPassword }, { u":xm"_s, c.name }, { u":sj"_s, c.mobile }, { u":cx"_s, c.carModel },
                { u":ye"_s, c.balance.toDb() }, { u":jf"_s, c.points.toDb() }, { u":bkrq"_s, c.issuedOn },
                { u":zt"_s, c.status }, { u":sycs"_s, c.visits } });
        trail(c.cardNo, Audit::describe(Audit::CardState { c.visits, c.balance, c.points, c.status }));
    }
    void addModel(const QString &model) { bind(model_, { { u":cx"_s, model } }); }
    void trail(const QString &cardNo, const QString &after)
    {
        // An empty card number marks the single summary row of the whole import, written with
        // importAction(); a card's own row uses the import mark.
        bind(trail_,
            { { u":rq"_s, now_ }, { u":czy"_s, operator_ },
                { u":dz"_s, cardNo.isEmpty() ? importAction() : kImportMark }, { u":hykh"_s, cardNo },
                { u":xgq"_s, QStringLiteral("") }, { u":xgh"_s, after } });
    }

private:
    QSqlQuery prepared(const QString &sql)
    {
        QSqlQuery q(db_);
        if (!q.prepare(sql))
            Sql::fail(db_, q.lastError(), sql);
        return q;
    }
    void bind(QSqlQuery &q, std::initializer_list<std::pair<QString, QVariant>> values)
    {
        for (const auto &[name, value] : values)
            // Empty texts are written as empty texts, never NULL.
            q.bindValue(name,
                value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                                  : value);
        if (!q.exec())
            Sql::fail(db_, q.lastError(), q.lastQuery());
    }

    QSqlDatabase db_;
    QString now_;
    QString operator_;
    QSqlQuery record_;
    QSqlQuery card_;
    QSqlQuery trail_;
    QSqlQuery model_;
};

// preview and run call progress only once in this many rows.
constexpr int kProgressEvery = 256;

} // namespace

const QList<Field> &fields()
{
    static const QList<Field> out = [] {
        QList<Field> f;
        for (const FieldInfo &i : fieldInfos())
            f << i.field;
        return f;
    }();
    return out;
}

QString titleOf(Field field)
{
    const FieldInfo *i = infoOf(field);
    return i ? i->title : QString();
}

Field fieldOfTitle(const QString &title)
{
    // Blanks are dropped and one trailing colon, full-width or not, is cut, so "手机 号：" matches the
    // alias 手机号.
    QString t = trimText(title);
    t.remove(u' ');
    if (t.endsWith(u'：') || t.endsWith(u':'))
        t.chop(1);
    for (const FieldInfo &i : fieldInfos())
        if (i.title == t || i.aliases.contains(t))
            return i.field;
    return Field::None;
}

QString cardAction() { return kImportMark; }
QString importAction() { return QStringLiteral("导入会员"); }

Layout open(const QString &path, std::optional<TextEncoding> encoding)
{
    Layout layout;
    layout.path = path;
    // An encoding given by the caller wins; a CSV file has its encoding detected; any other sheet
    // is read as UTF-8.
    layout.encoding = encoding     ? *encoding
        : SheetReader::isCsv(path) ? SheetReader::detectEncoding(path)
                                   : TextEncoding::Utf8;
    const std::unique_ptr<SheetReader> reader = SheetReader::open(path, layout.encoding);
    QStringList cells;
    // Leading rows of only blank cells are skipped; the first row with any text holds the titles.
    while (reader->next(cells)) {
        bool any = false;
        for (const QString &c : std::as_const(cells))
            any = any || !trimText(c).isEmpty();
        if (any)
            break;
        cells.clear();
    }
    // Empty trailing titles are removed, so blank columns at the right get no field.
    while (!cells.isEmpty() && trimText(cells.last()).isEmpty())
        cells.removeLast();
    if (cells.isEmpty())
        throw AppError(QStringLiteral("文件中没有可导入的内容：") + QFileInfo(path).fileName());
    for (const QString &c : std::as_const(cells)) {
        layout.titles << trimText(c);
        Field f = fieldOfTitle(c);
        // A second column of the same field is left for the operator to map.
        if (layout.fields.contains(f))
            f = Field::None;
        layout.fields << f;
    }
    return layout;
}

std::optional<Preview> preview(const Layout &layout, const Progress &progress)
{
    Preview out;
    CardNumbers numbers;
    numbers.loadShop();
    // Every row is checked against the same time, so empty issue dates all get one value.
    const QString now = DbTime::format(Clock::now());
    CardRows rows(layout);
    QStringList cells;
    qint64 line = 0;
    while (rows.next(cells, line)) {
        ++out.rows;
        QStringList problems;
        const Card card = readCard(layout.fields, cells, line, now, problems);
        CardNumbers::Seen *earlier = nullptr;
        checkNumber(numbers, card, problems, earlier);
        if (earlier && earlier->line > 0 && !earlier->flagged) {
            // The first row of a number met twice is as doubtful as the second.
            earlier->flagged = true;
            out.problems << Problem { earlier->line, card.cardNo, duplicateText(line) };
            // A flagged earlier row that was counted leaves the totals again: one card fewer, and
            // its visits, money and points subtracted.
            if (earlier->counted) {
                --out.cards;
                out.visits -= earlier->visits;
                out.money -= Money::fromRaw(earlier->money);
                out.points -= Money::fromRaw(earlier->points);
                earlier->counted = false;
            }
        }
        // Only the first row of a number is recorded; a later row finds it, carries a duplicate
        // problem and so is never counted.
        if (!earlier && !card.cardNo.isEmpty())
            numbers.add(card.cardNo,
                { line, card.visits, card.balance.raw(), card.points.raw(), problems.isEmpty(), !problems.isEmpty() });
        for (const QString &p : std::as_const(problems))
            out.problems << Problem { line, card.cardNo, p };
        if (problems.isEmpty()) {
            ++out.cards;
            out.visits += card.visits;
            out.money += card.balance;
            out.points += card.points;
        }
        // Only the first 200 rows are kept for display, rows with problems included.
        if (out.firstRows.size() < 200)
            out.firstRows << card;
        if (progress && out.rows % kProgressEvery == 0 && !progress(rows.permille()))
            return std::nullopt;
    }
    // A flagged earlier row is listed when its repeat is read, so problems arrive out of line
    // order; the stable sort orders them by line and keeps each line's own problems in the order
    // found.
    std::stable_sort(
        out.problems.begin(), out.problems.end(), [](const Problem &a, const Problem &b) { return a.line < b.line; });
    return out;
}

Outcome run(const Layout &layout, const Preview &checked, Mode mode, const Progress &progress)
{
    // With RefuseFile, any problem found by the preview stops the import before anything is read
    // or written.
    if (mode == Mode::RefuseFile && checked.hasProblems())
        throw AppError(QStringLiteral("文件中有%1处问题，整个文件未导入。").arg(checked.problems.size()));
    QSet<qint64> faulty;
    for (const Problem &p : checked.problems)
        faulty.insert(p.line);

    Outcome out;
    const QSqlDatabase db = dm().db();
    const QString now = DbTime::format(Clock::now());
    // Passwords are hashed before the write begins: each takes about a tenth of a second, which
    // the other desks would otherwise wait through. The progress moves at each one.
    QHash<qint64, QString> hashed;
    if (layout.fields.contains(Field::Password)) {
        CardRows rows(layout);
        QStringList cells;
        qint64 line = 0;
        while (rows.next(cells, line)) {
            // Rows the preview found faulty are never written, so their passwords are not hashed.
            if (faulty.contains(line))
                continue;
            QStringList ignored;
            const Card c = readCard(layout.fields, cells, line, now, ignored);
            if (c.password.isEmpty())
                continue;
            hashed.insert(line, Password::hash(c.password));
            // Cancelling here returns before the transaction begins, so nothing has been written.
            if (progress && !progress(rows.permille())) {
                out.cancelled = true;
                return out;
            }
        }
    }
    Transaction tx(db);
    // No card is issued or changed while the shop's numbers are checked and the new ones written.
    Lock::named(db, QStringLiteral("cxda"));
    Lock::tables(db, { QStringLiteral("hyda") });
    CardNumbers numbers;
    // The numbers are loaded again inside the lock, so a card issued at another desk since the
    // preview counts as a duplicate.
    numbers.loadShop();
    QSet<QString> models;
    for (QSqlQuery q = dm().exec(QStringLiteral("select cx from cxda")); q.next();)
        models.insert(q.value(0).toString());

    CardWriter writer(db, now);
    CardRows rows(layout);
    QStringList cells;
    qint64 line = 0;
    qint64 read = 0;
    while (rows.next(cells, line)) {
        QStringList problems;
        const Card c = readCard(layout.fields, cells, line, now, problems);
        CardNumbers::Seen *earlier = nullptr;
        checkNumber(numbers, c, problems, earlier);
        // Rows are noted with their line only, since run has no totals to take back.
        if (!c.cardNo.isEmpty() && !earlier)
            numbers.add(c.cardNo, { line });
        // The shop or the file may have changed since the preview: what is found now counts too.
        if (!problems.isEmpty() || faulty.contains(line)) {
            if (mode == Mode::RefuseFile)
                throw AppError(QStringLiteral("第%1行：%2，整个文件未导入。").arg(line).arg(problems.value(0)));
            ++out.leftOut;
        } else {
            // A password hashed in the first pass is reused; one that pass did not hash is hashed
            // here, inside the transaction.
            const QString stored = c.password.isEmpty() ? QStringLiteral("")
                : hashed.contains(line)                   ? hashed.value(line)
                                                          : Password::hash(c.password);
            writer.write(c, stored);
            // Each new car model is inserted into cxda once; models also tracks the file's own, so
            // a repeat in a later row adds nothing.
            if (!c.carModel.isEmpty() && !models.contains(c.carModel)) {
                writer.addModel(c.carModel);
                models.insert(c.carModel);
            }
            ++out.cards;
            out.visits += c.visits;
            out.money += c.balance;
            out.points += c.points;
        }
        // A cancel throws away the counts and returns before commit, so the transaction writes
        // nothing.
        if (progress && ++read % kProgressEvery == 0 && !progress(rows.permille())) {
            out = Outcome {};
            out.cancelled = true;
            return out; // the guard rolls everything back
        }
    }
    // One summary trail row with the file name and totals is written last, and then every row of
    // the import commits at once.
    writer.trail(QString(),
        Audit::join(
            { QStringLiteral("文件:") + QFileInfo(layout.path).fileName(), QStringLiteral("卡数:%1").arg(out.cards),
                QStringLiteral("次数:%1").arg(out.visits), QStringLiteral("余额:") + out.money.toPlainString(),
                QStringLiteral("积分:") + out.points.toPlainString() }));
    tx.commit();
    return out;
}

} // namespace MemberImport
