#pragma once

#include "core/sheetreader.h"
#include "data/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Brings a shop's members in from a spreadsheet of its old system: each row a card with the
// visits and money it still holds. The file is read twice, once to check it and once to write,
// so only the problems found stay in memory, never the rows.
namespace MemberImport {

// What a column of the file holds.
enum class Field {
    None,
    CardNo,
    Name,
    Mobile,
    CarModel,
    Plate,
    Visits,
    Balance,
    Points,
    CardType,
    IssuedOn,
    Status,
    Password
};

// The fields in the order the mapping lists them, and the title each is shown by.
const QList<Field> &fields();
QString titleOf(Field field);
// The field a column title names ("卡号" and "会员卡号" both the card number), None when unknown.
Field fieldOfTitle(const QString &title);

// A file as it will be read: its title row and what each column is taken as.
struct Layout {
    QString path;
    TextEncoding encoding = TextEncoding::Utf8; // CSV only
    QStringList titles;
    QList<Field> fields; // one per title
};

// Reads the title row and matches the titles; a CSV file's encoding is detected unless given.
// Throws AppError when the file cannot be read or holds no title row.
Layout open(const QString &path, std::optional<TextEncoding> encoding = std::nullopt);

// One row as it will be written.
struct Card {
    qint64 line = 0;
    QString cardNo;
    QString name;
    QString mobile;
    QString carModel;
    QString plate;
    QString cardType;
    QString issuedOn; // as stored
    QString status;
    QString password;
    qint64 visits = 0;
    Money balance;
    Money points;
};

struct Problem {
    qint64 line = 0;
    QString cardNo;
    QString text;
};

// Called now and then with how far the work has come (thousandths); false cancels.
using Progress = std::function<bool(int)>;

struct Preview {
    qint64 rows = 0; // rows that hold anything
    // The rows without problems: what an import that leaves the others out writes.
    qint64 cards = 0;
    qint64 visits = 0;
    Money money;
    Money points;
    QList<Problem> problems; // in the file's order
    QList<Card> firstRows; // the first rows read, to show the columns as they will be taken
    bool hasProblems() const { return !problems.isEmpty(); }
};

// Reads the whole file and checks every row against the shop's cards. Nothing when cancelled.
std::optional<Preview> preview(const Layout &layout, const Progress &progress = {});

enum class Mode { LeaveOutProblems, RefuseFile };

struct Outcome {
    bool cancelled = false;
    qint64 cards = 0;
    qint64 visits = 0;
    Money money;
    Money points;
    qint64 leftOut = 0;
};

// Writes the cards in one transaction: each card with its opening recharge record (marked
// 导入) and its trail row, new car models, and one trail row for the import. Rows that the
// preview or the writing finds at fault are left out, or, under RefuseFile, nothing is written
// (AppError). A cancel writes nothing.
Outcome run(const Layout &layout, const Preview &checked, Mode mode, const Progress &progress = {});

// The trail's action of a card's opening values and of the import itself.
QString cardAction();
QString importAction();

} // namespace MemberImport
