/*
 * Shows the SMS outbox table dxfsjl in a grid where each record takes two lines: date, kind,
 * target phone and status above, and the row's dxnr message across the full width below.
 * TwoLineDelegate paints that split for cells and TwoLineHeader does the same for the titles. Both
 * place the lower line from the header's offset and length, so it scrolls sideways with the
 * columns. A program-made show resets the filters and opens the grid on an empty result so the
 * titles appear. query() builds the select from the date range and the two lists and reopens the
 * grid, and fitRows runs again after each open.
 */
#include "catalogue/smslogdialog.h"

#include "data/clock.h"
#include "data/text.h"
#include "ui/footergrid.h"
#include "ui/gridexport.h"
#include "ui/handler.h"
#include "ui/maskeddateedit.h"
#include "ui/toolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Caption drawn in the lower half of the header, above the message line of every row.
const QString kContentTitle = QStringLiteral("短信内容");

// Message lines and their title use the palette's link colour, which sets them apart from the
// column text above.
QColor linkBlue(const QPalette &palette) { return palette.color(QPalette::Link); }

// Two lines per record: the columns above, the message across the whole row below. Each cell
// paints its slice of the message line, so the line runs on unbroken under every column.
class TwoLineDelegate : public QStyledItemDelegate {
public:
    // The grid is both parent and data source: paint reads each column's field name and the row's
    // dxnr value through it. Being the parent, the grid outlives the delegate.
    explicit TwoLineDelegate(FooterGrid *grid)
        : QStyledItemDelegate(grid)
        , grid_(grid)
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // initStyleOption fills opt.text with the cell's display text, which is kept in first
        // before being cleared below.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString field = grid_->model()->fieldOf(index.column());
        QString first = opt.text;
        // In the rq column the stored timestamp is reparsed and shown to the minute. A value
        // DbTime cannot parse is shown as it came.
        if (field == QLatin1String("rq")) {
            const QDateTime t = DbTime::parse(first);
            if (t.isValid())
                first = t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        // With the text cleared, the style draws only background and selection, not the text a
        // second time under the hand-painted lines.
        opt.text.clear();
        const QWidget *w = opt.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);

        // A selected row uses the highlighted text colour. Otherwise a foreground colour the model
        // supplies for the cell wins over the palette's text colour.
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor own = index.data(Qt::ForegroundRole).value<QColor>();
        const QColor text = selected ? opt.palette.color(QPalette::HighlightedText)
                                     : (own.isValid() ? own : opt.palette.color(QPalette::Text));
        // With an odd cell height the lower half gets the extra pixel: 37 gives 18 above and 19
        // below.
        const int half = opt.rect.height() / 2;
        p->save();
        QFont f = opt.font;
        f.setBold(field == QLatin1String("rq"));
        p->setFont(f);
        p->setPen(text);
        // 4 pixels of padding on each side; the text is elided to the column width, never wrapped.
        const QRect top(opt.rect.left() + 4, opt.rect.top(), opt.rect.width() - 8, half);
        p->drawText(
            top, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(first, Qt::ElideRight, top.width()));

        const QRect bottom(opt.rect.left(), opt.rect.top() + half, opt.rect.width(), opt.rect.height() - half);
        const QHeaderView *h = grid_->view()->horizontalHeader();
        // The message rectangle starts at the header's left edge in viewport coordinates and spans
        // the whole header length. Every cell therefore draws the same line at the same place, and
        // the clip to bottom keeps each cell to its own slice, so the slices join.
        const QRect line(-h->offset() + 4, bottom.top(), h->length() - 8, bottom.height());
        p->setClipRect(bottom);
        p->setFont(opt.font);
        p->setPen(selected ? opt.palette.color(QPalette::HighlightedText) : linkBlue(opt.palette));
        // The message comes from the row's dxnr field, whichever column this cell belongs to.
        const QString content = grid_->value(index.row(), QStringLiteral("dxnr")).toString();
        p->drawText(line, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(opt.font).elidedText(content, Qt::ElideRight, line.width()));
        // The view's own grid lines would cut through the message line.
        p->setClipping(false);
        // The row's bottom border and a column divider on the upper half only are drawn here,
        // which leaves the message line undivided.
        p->setPen(opt.palette.color(QPalette::Mid));
        p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        p->drawLine(opt.rect.topRight(), QPoint(opt.rect.right(), opt.rect.top() + half));
        p->restore();
    }

    // A message longer than the row is read whole in its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        // Only tooltip events over a valid cell are taken; any other help event goes to the base
        // class.
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The full dxnr text is shown for any column of the row.
        QToolTip::showText(event->globalPos(), grid_->value(index.row(), QStringLiteral("dxnr")).toString(), view);
        return true;
    }

private:
    FooterGrid *grid_;
};

// The titles in two lines to match the rows: the columns' titles above, the message's below.
class TwoLineHeader : public QHeaderView {
public:
    explicit TwoLineHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        setHighlightSections(false);
        // Stretching the last column makes the header at least as wide as the viewport, so the
        // message line and its title span the whole visible row.
        setStretchLastSection(true);
        QFont bold; // only the weight, so the titles follow the screen's font
        bold.setBold(true);
        setFont(bold);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // Two lines of font height plus 6 pixels, the same formula fitRows uses for rows, so the
        // header halves line up with the row halves.
        s.setHeight(2 * (fontMetrics().height() + 6));
        return s;
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        const int half = rect.height() / 2;
        p->save();
        // The base class paints the column title into the upper half only; the save and restore
        // around it keep its painter state out of the lower half.
        QHeaderView::paintSection(p, QRect(rect.left(), rect.top(), rect.width(), half), logical);
        p->restore();
        const QRect bottom(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
        p->save();
        p->fillRect(bottom, palette().color(QPalette::Button));
        p->setPen(palette().color(QPalette::Mid));
        p->drawLine(bottom.bottomLeft(), bottom.bottomRight());
        p->setClipRect(bottom);
        p->setPen(linkBlue(palette()));
        // As in the rows, the caption is placed from the scrolled left edge over the full length
        // and clipped per section, so it reads as one title across all columns.
        p->drawText(QRect(-offset() + 4, bottom.top(), length(), bottom.height()), Qt::AlignVCenter | Qt::AlignLeft,
            kContentTitle);
        p->restore();
    }
};

} // namespace

SmsLogDialog::SmsLogDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dxfsjlFrm"));
    setWindowTitle(QStringLiteral("短信发送记录"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    resize(1022, 737);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    queryButton = addToolButton(bar, "btn_cx", QStringLiteral("查询"), QStringLiteral("tb_query"));
    bar->addSeparator();
    // closeSeparator is handed to addExportButton as its place on the toolbar.
    QAction *closeSeparator = bar->addSeparator();
    closeButton = addToolButton(bar, "btn_5", QStringLiteral("关闭窗口"), QStringLiteral("tb_close"));
    connectHandler(queryButton, &QToolButton::clicked, this, [this] { query(); });
    connectHandler(closeButton, &QToolButton::clicked, this, [this] { close(); });
    layout->addWidget(bar);

    auto *panel = new QWidget(this);
    auto *filter = new QHBoxLayout(panel);
    filter->setContentsMargins(8, 6, 8, 6);
    QFont labelFont = font();
    labelFont.setPixelSize(13);
    labelFont.setBold(true);
    // Each field gets a bold 13-pixel caption as its buddy, followed by 16 pixels of space before
    // the next field.
    const auto addLabel = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, panel);
        label->setFont(labelFont);
        label->setBuddy(field);
        filter->addWidget(label);
        filter->addWidget(field);
        filter->addSpacing(16);
    };
    const auto addDate = [&](const QString &caption, const char *name) {
        auto *edit = new MaskedDateEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFixedWidth(130);
        addLabel(caption, edit);
        return edit;
    };
    const auto addList = [&](const QString &caption, const char *name, const QStringList &items) {
        auto *box = new QComboBox(panel);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(true); // typed text is taken as it stands, never added to the list
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(items);
        box->setFixedWidth(110);
        addLabel(caption, box);
        return box;
    };
    fromDateEdit = addDate(QStringLiteral("开始日期："), "edt_ksrq");
    toDateEdit = addDate(QStringLiteral("截止日期："), "edt_jzrq");
    // The first entry 全部 in each list adds no condition in query().
    kindCombo = addList(QStringLiteral("短信类别："), "cob_dxlb",
        { QStringLiteral("全部"), QStringLiteral("充值"), QStringLiteral("消费"), QStringLiteral("兑换") });
    statusCombo = addList(QStringLiteral("发送状态："), "cob_fszt",
        { QStringLiteral("全部"), QStringLiteral("未发送"), QStringLiteral("成功"), QStringLiteral("失败") });
    filter->addStretch(1);
    layout->addWidget(panel);

    messagesGrid = new FooterGrid(this);
    messagesGrid->setObjectName(QStringLiteral("DBGridEh1"));
    QTableView *view = messagesGrid->view();
    view->setHorizontalHeader(new TwoLineHeader(view));
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setItemDelegate(new TwoLineDelegate(messagesGrid));
    messagesGrid->setColumns({
        { QStringLiteral("rq"), QStringLiteral("日期"), 160, GridDisplay::DateTimeMinutes },
        { QStringLiteral("dxlb"), QStringLiteral("短信类别"), 110 },
        { QStringLiteral("mbsjh"), QStringLiteral("目标手机号"), 160 },
        { QStringLiteral("fszt"), QStringLiteral("发送状态"), 260, GridDisplay::Text, QColor(Qt::red) },
    });
    messagesGrid->setFooters({ { QStringLiteral("rq"), GridFooter::Static, QString() } }); // an empty footer row
    layout->addWidget(messagesGrid, 1);
    exportButton = addExportButton(bar, closeSeparator, messagesGrid, QString());
    // Rows are sized for two lines from the start, before the grid is first opened.
    fitRows();
}

void SmsLogDialog::fitRows()
{
    // The grid sets one line per row whenever its font changes; this screen needs two.
    QTableView *view = messagesGrid->view();
    // Row height is 2 × (font height + 6); for example a 17-pixel font gives 46.
    view->verticalHeader()->setDefaultSectionSize(2 * (view->fontMetrics().height() + 6));
}

void SmsLogDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program resets the filters. A show sent by the window system, such
    // as restoring from minimised, keeps them.
    if (!event->spontaneous())
        prepareForShow();
}

void SmsLogDialog::prepareForShow()
{
    // The grid keeps the last query's rows until 查询 is pressed again.
    const QDate today = Clock::now().date();
    // Both dates default to today, so a query straight after showing covers only today.
    fromDateEdit->setDate(today);
    toDateEdit->setDate(today);
    kindCombo->setCurrentText(QStringLiteral("全部"));
    statusCombo->setCurrentText(QStringLiteral("全部"));
    // The titles show from the first show on, over no rows.
    if (!messagesGrid->isOpen())
        messagesGrid->open(QStringLiteral("select * from dxfsjl where 1=2"));
    fitRows();
}

void SmsLogDialog::query()
{
    Params params;
    // A date that cannot be read leaves the grid empty until the next good query.
    try {
        // The from date starts at 00:00:00 and the to date ends at 23:59:59, so both whole days
        // fall in the range.
        params.insert(QStringLiteral("rq1"), fromDateEdit->dateTimeText(QStringLiteral("00:00:00")));
        params.insert(QStringLiteral("rq2"), toDateEdit->dateTimeText(QStringLiteral("23:59:59")));
    } catch (...) {
        messagesGrid->clear();
        // The error is rethrown after clearing, so the caller still receives it.
        throw;
    }
    // The 1=1 lets every condition added below begin with and.
    QString sql = QStringLiteral("select * from dxfsjl where 1=1  and rq>=:rq1 and rq<=:rq2 ");
    const QString status = trimText(statusCombo->currentText());
    // 成功 matches any status containing 发送成功, while 失败 takes every row whose status is not exactly
    // 1.发送成功. 全部, 未发送 or other typed text adds no status condition.
    if (status == QStringLiteral("成功"))
        sql += QStringLiteral("and fszt like '%发送成功%' ");
    else if (status == QStringLiteral("失败"))
        sql += QStringLiteral("and fszt <> '1.发送成功' ");
    else
        sql += u' ';
    const QString kind = trimText(kindCombo->currentText());
    // Only the three listed kinds filter. 全部 or other typed text keeps every kind.
    if (kind == QStringLiteral("充值"))
        sql += QStringLiteral(" and dxlb ='充值' ");
    else if (kind == QStringLiteral("消费"))
        sql += QStringLiteral(" and dxlb ='消费' ");
    else if (kind == QStringLiteral("兑换"))
        sql += QStringLiteral(" and dxlb ='兑换' ");
    // rq is passed with true in the grid's ordering list for this result.
    messagesGrid->open(sql, params, { { QStringLiteral("rq"), true } });
    fitRows();
}
