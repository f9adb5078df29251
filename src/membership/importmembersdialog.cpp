/*
 * Lets the operator map the columns of a member file to card fields, check the file and then
 * import it. load opens the file into layout_ (its path, encoding, column titles and the field
 * assigned to each column), builds one field box per column in showLayout and runs check, which
 * fills preview_ from MemberImport::preview under a cancellable progress window. Changing the
 * encoding or a box updates layout_ and checks again, and an empty preview_ after a cancel
 * disables importing. importFile then hands layout_, preview_ and the chosen mode to
 * MemberImport::run.
 */
#include "membership/importmembersdialog.h"

#include "ui/application.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace MemberImport;

namespace {

// The first choice of every field box, carrying Field::None; its text width also sets the minimum
// column width.
const QString kNotImported = QStringLiteral("（不导入）");
// Matches the twelve preview titles and the twelve cells built for each row in showPreview.
constexpr int kPreviewColumns = 12;

// The progress of a long check or import, with 取消.
class ImportProgress {
public:
    ImportProgress(QWidget *parent, const QString &text)
        : dialog_(text, QStringLiteral("取消"), 0, 1000, parent)
    {
        dialog_.setObjectName(QStringLiteral("importProgress"));
        dialog_.setWindowTitle(QStringLiteral("导入会员"));
        // Window-modal, so the import screen takes no input while the work runs, while the
        // progress window's own Cancel still works.
        dialog_.setWindowModality(Qt::WindowModal);
        // Zero minimum duration shows the window at once instead of after Qt's usual delay.
        dialog_.setMinimumDuration(0);
        dialog_.setValue(0);
    }
    Progress callback()
    {
        // The lambda keeps a pointer to this object, so it must not be called after the
        // ImportProgress is gone; check and importFile keep both inside one block.
        return [this](int permille) {
            dialog_.setValue(permille);
            // Processing events here repaints the bar and lets a Cancel click register while the
            // caller's loop keeps the thread busy.
            QApplication::processEvents();
            // False once Cancel was pressed, true to go on.
            return !dialog_.wasCanceled();
        };
    }

private:
    QProgressDialog dialog_;
};

QTableWidget *makeTable(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(titles);
    // Read-only, whole-row selection and no row-number header for every table made here.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    return t;
}

QTableWidgetItem *item(const QString &text, bool number = false)
{
    auto *i = new QTableWidgetItem(text);
    if (number)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

QString money(Money m) { return m.toPlainString(); }

} // namespace

ImportMembersDialog::ImportMembersDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("importMembersDialog"));
    setWindowTitle(QStringLiteral("导入会员"));
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    auto *fileCaption = new QLabel(QStringLiteral("文件："), this);
    fileLabel = new QLabel(this);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    auto *encodingLabel = new QLabel(QStringLiteral("编码："), this);
    encodingCombo = new QComboBox(this);
    encodingCombo->setObjectName(QStringLiteral("encodingCombo"));
    // Each entry carries its TextEncoding as int, so load can find the entry by the encoding the
    // file was opened with.
    encodingCombo->addItem(QStringLiteral("UTF-8"), int(TextEncoding::Utf8));
    encodingCombo->addItem(QStringLiteral("GB18030（GBK）"), int(TextEncoding::Gb18030));
    encodingLabel->setBuddy(encodingCombo);
    fileRow->addWidget(fileCaption);
    fileRow->addWidget(fileLabel, 1);
    fileRow->addWidget(encodingLabel);
    fileRow->addWidget(encodingCombo);
    layout->addLayout(fileRow);

    auto *mappingBox = new QGroupBox(QStringLiteral("列对应（文件中的列标题 → 会员资料）"), this);
    auto *mappingLayout = new QVBoxLayout(mappingBox);
    // Built with no columns; showLayout sets one column per file title each time a file is opened.
    mappingTable = makeTable(mappingBox, "mappingTable", {});
    mappingTable->setRowCount(1);
    mappingTable->setSelectionMode(QAbstractItemView::NoSelection);
    mappingTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    mappingLayout->addWidget(mappingTable);
    layout->addWidget(mappingBox);

    auto *previewCaption = new QLabel(QStringLiteral("预览（前200行，有问题的行标为红色）："), this);
    previewTable = makeTable(this, "previewTable",
        { QStringLiteral("行"), QStringLiteral("会员卡号"), QStringLiteral("姓名"), QStringLiteral("手机"),
            QStringLiteral("车型"), QStringLiteral("车牌号码"), QStringLiteral("可用次数"), QStringLiteral("余额"),
            QStringLiteral("积分"), QStringLiteral("卡类型"), QStringLiteral("办卡日期"), QStringLiteral("状态") });
    previewCaption->setBuddy(previewTable);
    layout->addWidget(previewCaption);
    layout->addWidget(previewTable, 3);

    auto *problemsCaption = new QLabel(QStringLiteral("问题："), this);
    problemsTable = makeTable(
        this, "problemsTable", { QStringLiteral("行"), QStringLiteral("会员卡号"), QStringLiteral("问题") });
    problemsTable->horizontalHeader()->setStretchLastSection(true);
    problemsCaption->setBuddy(problemsTable);
    layout->addWidget(problemsCaption);
    layout->addWidget(problemsTable, 2);

    totalsLabel = new QLabel(this);
    totalsLabel->setObjectName(QStringLiteral("totalsLabel"));
    totalsLabel->setWordWrap(true);
    layout->addWidget(totalsLabel);

    auto *bottom = new QHBoxLayout;
    leaveOutRadio = new QRadioButton(QStringLiteral("跳过有问题的行，导入其余的行"), this);
    leaveOutRadio->setObjectName(QStringLiteral("leaveOutRadio"));
    leaveOutRadio->setChecked(true);
    refuseRadio = new QRadioButton(QStringLiteral("文件有问题时整个文件都不导入"), this);
    refuseRadio->setObjectName(QStringLiteral("refuseRadio"));
    importButton = new QPushButton(QStringLiteral("导入"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    bottom->addWidget(leaveOutRadio);
    bottom->addWidget(refuseRadio);
    bottom->addStretch(1);
    bottom->addWidget(importButton);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);

    // activated is emitted only when the operator picks an entry, so the index set in load does
    // not reopen the file.
    connectHandler(encodingCombo, &QComboBox::activated, this, [this] { encodingChosen(); });
    connectHandler(importButton, &QPushButton::clicked, this, [this] { importFile(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool ImportMembersDialog::load(const QString &path)
{
    // Opened with the encoding MemberImport::open chooses by itself; the box is then set to show
    // that encoding.
    layout_ = MemberImport::open(path);
    fileLabel->setText(QFileInfo(path).fileName());
    // Only a CSV file can be read again in another encoding, so the box is disabled for other
    // sheets.
    encodingCombo->setEnabled(SheetReader::isCsv(path));
    encodingCombo->setCurrentIndex(encodingCombo->findData(int(layout_.encoding)));
    showLayout();
    return check();
}

void ImportMembersDialog::showLayout()
{
    mappingTable->setColumnCount(int(layout_.titles.size()));
    mappingTable->setHorizontalHeaderLabels(layout_.titles);
    for (int col = 0; col < layout_.titles.size(); ++col) {
        // Boxes are rebuilt on every open; setCellWidget deletes the box a cell held before.
        auto *box = new QComboBox(mappingTable);
        box->setObjectName(QStringLiteral("fieldCombo%1").arg(col));
        box->setAccessibleName(layout_.titles[col] + QStringLiteral("："));
        box->addItem(kNotImported, int(Field::None));
        for (const Field f : fields())
            box->addItem(titleOf(f), int(f));
        // Starts on the field the opened layout assigned to this column, Field::None showing as
        // 不导入.
        box->setCurrentIndex(box->findData(int(layout_.fields[col])));
        connectHandler(box, &QComboBox::activated, this, [this] { mappingChanged(); });
        mappingTable->setCellWidget(0, col, box);
    }
    mappingTable->resizeColumnsToContents();
    // The title row, the boxes and room for a scroll bar when the file has many columns.
    const int boxHeight = mappingTable->cellWidget(0, 0) ? mappingTable->cellWidget(0, 0)->sizeHint().height() : 28;
    mappingTable->setRowHeight(0, boxHeight + 4);
    mappingTable->setFixedHeight(mappingTable->horizontalHeader()->sizeHint().height() + boxHeight + 4
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * mappingTable->frameWidth() + 4);
    // Wide enough for the longest field name and the box's arrow.
    int boxWidth = mappingTable->fontMetrics().horizontalAdvance(kNotImported);
    for (const Field f : fields())
        boxWidth = std::max(boxWidth, mappingTable->fontMetrics().horizontalAdvance(titleOf(f)));
    for (int col = 0; col < layout_.titles.size(); ++col)
        mappingTable->setColumnWidth(col, std::max(mappingTable->columnWidth(col), boxWidth + 30));
}

void ImportMembersDialog::encodingChosen()
{
    // Reopens the same path in the chosen encoding; the new layout replaces the old one, so column
    // choices made by hand give way to the ones open assigns.
    layout_ = MemberImport::open(layout_.path, TextEncoding(encodingCombo->currentData().toInt()));
    showLayout();
    // A cancelled check leaves preview_ empty, which disables 导入.
    check();
}

void ImportMembersDialog::mappingChanged()
{
    // The box the operator just changed; null when this slot is not reached through a signal.
    auto *changed = qobject_cast<QComboBox *>(sender());
    // Rebuilds layout_.fields from every box. Example: column 0 holds 姓名 and the operator sets
    // column 2 to 姓名; column 0 is reset to 不导入, so those two entries become None and 姓名.
    for (int col = 0; col < layout_.fields.size(); ++col) {
        auto *box = qobject_cast<QComboBox *>(mappingTable->cellWidget(0, col));
        const Field f = Field(box->currentData().toInt());
        // A field comes from one column: the column just chosen takes it from another.
        if (box != changed && f != Field::None && changed && changed->currentData().toInt() == int(f)) {
            // Blocks the box's signals while it is reset, so the reset reaches no handler.
            const QSignalBlocker block(box);
            box->setCurrentIndex(0);
            layout_.fields[col] = Field::None;
        } else {
            layout_.fields[col] = f;
        }
    }
    check();
}

bool ImportMembersDialog::check()
{
    // Cleared first, so a cancelled or failing check leaves no result from the previous layout.
    preview_.reset();
    {
        ImportProgress progress(this, QStringLiteral("正在检查文件，请稍候……"));
        preview_ = MemberImport::preview(layout_, progress.callback());
    }
    showPreview();
    return preview_.has_value();
}

void ImportMembersDialog::showPreview()
{
    previewTable->setRowCount(0);
    problemsTable->setRowCount(0);
    importButton->setEnabled(preview_.has_value());
    if (!preview_) {
        totalsLabel->setText(QStringLiteral("检查已取消。"));
        return;
    }
    // File line numbers with at least one problem; a line with several problems is stored once and
    // marks its preview row red.
    QSet<qint64> faulty;
    problemsTable->setRowCount(int(preview_->problems.size()));
    for (int r = 0; r < preview_->problems.size(); ++r) {
        const Problem &p = preview_->problems[r];
        faulty.insert(p.line);
        problemsTable->setItem(r, 0, item(QString::number(p.line), true));
        problemsTable->setItem(r, 1, item(p.cardNo));
        problemsTable->setItem(r, 2, item(p.text));
    }
    previewTable->setRowCount(int(preview_->firstRows.size()));
    for (int r = 0; r < preview_->firstRows.size(); ++r) {
        const Card &c = preview_->firstRows[r];
        const QStringList cells = { QString::number(c.line), c.cardNo, c.name, c.mobile, c.carModel, c.plate,
            QString::number(c.visits), money(c.balance), money(c.points), c.cardType, c.issuedOn, c.status };
        for (int col = 0; col < kPreviewColumns; ++col) {
            // Columns 0 and 6 to 8 are 行, 可用次数, 余额 and 积分, the numeric ones, and are
            // right-aligned.
            QTableWidgetItem *i = item(cells[col], col == 0 || (col >= 6 && col <= 8));
            if (faulty.contains(c.line))
                i->setForeground(Qt::red);
            previewTable->setItem(r, col, i);
        }
    }
    previewTable->resizeColumnsToContents();
    problemsTable->resizeColumnToContents(0);
    problemsTable->resizeColumnToContents(1);
    // The two-string arg fills %4 and %5 in one call, as they are the lowest markers left after
    // the first three calls.
    totalsLabel->setText(QStringLiteral("共%1行；可导入%2张会员卡，次数合计%3，余额合计%4，积分合计%5；问题%6处。")
                             .arg(preview_->rows)
                             .arg(preview_->cards)
                             .arg(preview_->visits)
                             .arg(money(preview_->money), money(preview_->points))
                             .arg(preview_->problems.size()));
}

void ImportMembersDialog::importFile()
{
    if (!preview_)
        return;
    // Mode follows the radio buttons; leaving problem rows out is the default set in the
    // constructor.
    const Mode mode = refuseRadio->isChecked() ? Mode::RefuseFile : Mode::LeaveOutProblems;
    // With RefuseFile, any problem stops here, before the question, and run is never called.
    if (mode == Mode::RefuseFile && preview_->hasProblems())
        return Prompt::warn(QStringLiteral("文件中有%1处问题，整个文件未导入。").arg(preview_->problems.size()));
    if (preview_->cards == 0)
        return Prompt::warn(QStringLiteral("文件中没有可导入的会员卡！"));
    if (!Prompt::ask(QStringLiteral("确定要导入%1张会员卡吗？次数合计%2，余额合计%3。")
                         .arg(preview_->cards)
                         .arg(preview_->visits)
                         .arg(money(preview_->money))))
        return;
    Outcome out;
    {
        ImportProgress progress(this, QStringLiteral("正在导入，请稍候……"));
        out = MemberImport::run(layout_, *preview_, mode, progress.callback());
    }
    if (out.cancelled)
        return Prompt::warn(QStringLiteral("导入已取消，没有写入任何会员。"));
    QString done = QStringLiteral("导入成功！共导入%1张会员卡。").arg(out.cards);
    if (out.leftOut > 0)
        done += QStringLiteral("有问题的%1行未导入。").arg(out.leftOut);
    Prompt::warn(done);
    // The screen closes as accepted only after a finished import; refusals and a cancel keep it
    // open.
    accept();
}
