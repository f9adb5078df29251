/*
 * Builds the member-records window: a toolbar of actions, a search bar of mode and text, and a
 * grid of hyda rows whose footers show a row count and a sum of sycs. Typing into the search edit
 * pokes a debouncer that later calls runSearch, which maps the chosen mode to a column and
 * requeries the grid. Choosing 全部, or any showing of the window, lists every row through openAll.
 * The toolbar actions first check a right with requireRight, and those that act on one row also
 * need a current row from hasRow; each then opens a dialog or calls into Members, and some reopen
 * the grid. A double-click hands a 正常 card to the registered card picker only while callerName is
 * jzFrm; closing clears callerName and cancels any pending search.
 */
#include "membership/memberbrowser.h"
#include "membership/reissuecarddialog.h"

#include "core/members.h"
#include "data/dmcode.h"
#include "data/sql.h"
#include "data/text.h"
#include "membership/editmemberdialog.h"
#include "membership/importmembersdialog.h"
#include "membership/issuecarddialog.h"
#include "membership/rechargedialog.h"
#include "membership/redeempointsdialog.h"
#include "ui/application.h"
#include "ui/debouncer.h"
#include "ui/footergrid.h"
#include "ui/gridexport.h"
#include "ui/handler.h"
#include "ui/prompt.h"
#include "ui/screens.h"
#include "ui/seams.h"
#include "ui/toolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first combo item and also the mode that lists without a filter: searchedColumn has no entry
// for it, so runSearch falls back to openAll.
const QString kAll = QStringLiteral("全部");
// The unfiltered query; openAll also clears searched_ whenever it runs this, so the next filtered
// search is never skipped as a repeat.
const QString kSelectAll = QStringLiteral("select * from hyda");

// Search mode -> the searched column; the column name doubles as the parameter name.
QString searchedColumn(const QString &mode)
{
    // Matched against the combo captions by text, so a caption added to the combo without a pair
    // here behaves like 全部.
    static const QList<std::pair<QString, QString>> modes = {
        { QStringLiteral("卡号"), QStringLiteral("hykh") },
        { QStringLiteral("卡类型"), QStringLiteral("klx") },
        { QStringLiteral("姓名"), QStringLiteral("xm") },
        { QStringLiteral("手机"), QStringLiteral("sj") },
        { QStringLiteral("车型"), QStringLiteral("cx") },
    };
    for (const auto &[m, column] : modes)
        if (m == mode)
            return column;
    // An unknown mode, 全部 included, yields an empty column, which runSearch takes as the order to
    // list everything.
    return QString();
}

// Creates the named button and wires its click to the handler in one step, returning it so the
// constructor can keep it in a member field.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption, const QString &icon, QObject *receiver,
    std::function<void()> handler)
{
    QToolButton *b = addToolButton(bar, name, caption, icon);
    connectHandler(b, &QToolButton::clicked, receiver, std::move(handler));
    return b;
}

} // namespace

// Builds the toolbar, the search panel and the grid from top to bottom in one column without
// margins or spacing; the order of the addWidget calls is the order on screen.
MemberBrowser::MemberBrowser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("hydaFrm"));
    setWindowTitle(QStringLiteral("会员档案"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    resize(1024, 738);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolBar *bar = makeToolBar(this);
    issueCardButton = toolButton(
        bar, "ToolButton1", QStringLiteral("办卡"), QStringLiteral("tb_card"), this, [this] { issueCard(); });
    importButton = toolButton(
        bar, "btn_import", QStringLiteral("导入会员"), QStringLiteral("tb_import"), this, [this] { importMembers(); });
    editButton = toolButton(
        bar, "btn_2", QStringLiteral("修改信息"), QStringLiteral("tb_edit"), this, [this] { editCurrent(); });
    deleteButton = toolButton(
        bar, "btn_1", QStringLiteral("删除会员"), QStringLiteral("tb_delete"), this, [this] { deleteCurrent(); });
    bar->addSeparator();
    rechargeButton
        = toolButton(bar, "btn_3", QStringLiteral("充值"), QStringLiteral("tb_recharge"), this, [this] { recharge(); });
    reissueButton
        = toolButton(bar, "btn_bk", QStringLiteral("补卡"), QStringLiteral("tb_card"), this, [this] { reissueCard(); });
    bar->addSeparator();
    redeemGiftButton = toolButton(
        bar, "btn_4", QStringLiteral("兑换礼品"), QStringLiteral("tb_gift"), this, [this] { redeemGift(); });
    QAction *sepAfterGift = bar->addSeparator();
    // Made without a click handler: with InstantPopup the menu opens on press, and the two menu
    // actions carry the handlers.
    clearPointsButton = addToolButton(bar, "btn_15", QStringLiteral("积分清零"), QStringLiteral("tb_clear"));
    clearPointsMenu = new QMenu(this);
    clearPointsMenu->setObjectName(QStringLiteral("pm_jfql"));
    clearAllPointsAction = clearPointsMenu->addAction(QStringLiteral("清除所有会员积分"));
    connectHandler(clearAllPointsAction, &QAction::triggered, this, [this] { clearAllPoints(); });
    clearAllPointsAction->setObjectName(QStringLiteral("N1"));
    clearCurrentPointsAction = clearPointsMenu->addAction(QStringLiteral("清除当前会员积分"));
    connectHandler(clearCurrentPointsAction, &QAction::triggered, this, [this] { clearCurrentPoints(); });
    clearCurrentPointsAction->setObjectName(QStringLiteral("N2"));
    clearPointsButton->setMenu(clearPointsMenu);
    clearPointsButton->setPopupMode(QToolButton::InstantPopup);
    QAction *sepAfterPoints = bar->addSeparator();
    consumptionQueryButton = toolButton(
        bar, "btn_9", QStringLiteral("消费查询"), QStringLiteral("tb_query"), this, [this] { openConsumptionQuery(); });
    rechargeQueryButton = toolButton(
        bar, "btn_10", QStringLiteral("充值查询"), QStringLiteral("tb_list"), this, [this] { openRechargeQuery(); });
    // Kept so addExportButton receives this separator as its position among the toolbar items next
    // to 关闭.
    QAction *closeSeparator = bar->addSeparator();
    closeButton
        = toolButton(bar, "btn_5", QStringLiteral("关闭"), QStringLiteral("tb_close"), this, [this] { closeScreen(); });
    // Gifts and points are not offered on this screen; their buttons stay in place, unseen,
    // and so do the separators that would otherwise stand side by side.
    hiddenSeparators_ = { sepAfterGift, sepAfterPoints };
    // Must come after hiddenSeparators_ is filled, or the loop in setAllFeaturesShown would find
    // no separators to hide.
    setAllFeaturesShown(false);
    layout->addWidget(bar);

    auto *panel = new QWidget(this);
    auto *search = new QHBoxLayout(panel);
    search->setContentsMargins(8, 6, 8, 6);
    auto *modeLabel = new QLabel(QStringLiteral("查询方式："), panel);
    searchModeCombo = new QComboBox(panel);
    searchModeCombo->setObjectName(QStringLiteral("cob_cxfs"));
    // These texts must match kAll and the keys in searchedColumn exactly, since modes are compared
    // by their trimmed text, not by index.
    searchModeCombo->addItems({ kAll, QStringLiteral("卡号"), QStringLiteral("卡类型"), QStringLiteral("姓名"),
        QStringLiteral("手机"), QStringLiteral("车型") });
    searchModeCombo->setMinimumWidth(120);
    modeLabel->setBuddy(searchModeCombo);
    auto *textLabel = new QLabel(QStringLiteral("查询内容："), panel);
    searchEdit = new QLineEdit(panel);
    searchEdit->setObjectName(QStringLiteral("edt_nr"));
    searchEdit->setFixedWidth(220);
    textLabel->setBuddy(searchEdit);
    search->addWidget(modeLabel);
    search->addWidget(searchModeCombo);
    search->addSpacing(16);
    search->addWidget(textLabel);
    search->addWidget(searchEdit);
    search->addStretch(1);
    layout->addWidget(panel);

    membersGrid = new FooterGrid(this);
    membersGrid->setObjectName(QStringLiteral("DBGridEh1"));
    const QColor red(Qt::red);
    // Wide enough for a whole date and time in this font.
    const int dateWidth = qMax(148, fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 14);
    // Each key is a hyda field read by select *; the footers below name their columns by the same
    // keys, and only sycs is drawn in red.
    membersGrid->setColumns({
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 100 },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 76 },
        { QStringLiteral("sj"), QStringLiteral("手机"), 112 },
        { QStringLiteral("cx"), QStringLiteral("车型"), 76 },
        { QStringLiteral("bkrq"), QStringLiteral("办卡日期"), dateWidth, GridDisplay::DateTime },
        { QStringLiteral("zt"), QStringLiteral("状态"), 46 },
        { QStringLiteral("sycs"), QStringLiteral("使用次数"), -1, GridDisplay::Integer, red },
        { QStringLiteral("cphm"), QStringLiteral("车牌号码"), 86 },
        { QStringLiteral("klx"), QStringLiteral("卡类型"), 64 },
        { QStringLiteral("ye"), QStringLiteral("余额"), 80, GridDisplay::Money00 },
        { QStringLiteral("jf"), QStringLiteral("积分"), 64, GridDisplay::Money00 },
        { QStringLiteral("yxq"), QStringLiteral("有效期至"), 100 },
    });
    // Static captions sit under hykh and zt, a row count under xm and the integer sum of sycs
    // under sycs, so the footer line gives the number of listed members and the total of their
    // sycs.
    membersGrid->setFooters({
        { QStringLiteral("hykh"), GridFooter::Static, QStringLiteral("会员数：") },
        { QStringLiteral("xm"), GridFooter::Count, {} },
        { QStringLiteral("zt"), GridFooter::Static, QStringLiteral("余次：") },
        { QStringLiteral("sycs"), GridFooter::Sum, {}, GridDisplay::Integer },
    });
    // Stretch factor 1 gives the grid all spare height.
    layout->addWidget(membersGrid, 1);
    exportButton = addExportButton(bar, closeSeparator, membersGrid, QStringLiteral("会员档案"));

    // A mode change is handled at once; text changes go through the debouncer instead.
    connectHandler(searchModeCombo, &QComboBox::currentIndexChanged, this, [this] { searchModeChanged(); });
    // A search runs when the typing pauses, not at every key.
    searchDelay = new Debouncer([this] { guarded([this] { runSearch(); }); }, this);
    searchDelay->setObjectName(QStringLiteral("searchDelay"));
    // Each keystroke only restarts the wait; runSearch runs once, inside guarded, when the
    // debouncer fires.
    connect(searchEdit, &QLineEdit::textChanged, searchDelay, &Debouncer::poke);
    // The handler does nothing unless the browser was opened as a picker by jzFrm.
    connectHandler(membersGrid, &FooterGrid::doubleClicked, this, [this] { pickCard(); });
}

// Only the gift button, the clear-points button and the two stored separators are touched; every
// other button keeps its visibility.
void MemberBrowser::setAllFeaturesShown(bool shown)
{
    setToolButtonShown(redeemGiftButton, shown);
    setToolButtonShown(clearPointsButton, shown);
    for (QAction *separator : std::as_const(hiddenSeparators_))
        separator->setVisible(shown);
}

// Spontaneous show events come from the window system, for example when the window is restored, so
// only a show requested by the application resets the search and reloads the list.
void MemberBrowser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareForShow();
}

// Accept, reject and close all end in done, so the cleanup runs on every way out and before the
// dialog is hidden.
void MemberBrowser::done(int result)
{
    finishOnClose();
    QDialog::done(result);
}

// Cancelling first stops a pending debounced search from replacing the full list with a filtered
// one after it has been loaded.
void MemberBrowser::openAll()
{
    searchDelay->cancel();
    searched_.clear();
    membersGrid->search(kSelectAll);
}

// isOpen is tested first, so hasCurrent is only asked of an open grid.
bool MemberBrowser::hasRow() const { return membersGrid->isOpen() && membersGrid->hasCurrent(); }

void MemberBrowser::prepareForShow()
{
    // Whatever list a caller prepared, every showing starts from all members.
    const QSignalBlocker modeBlock(searchModeCombo);
    const QSignalBlocker textBlock(searchEdit);
    // The blockers keep these two resets from firing searchModeChanged and from poking the
    // debouncer; openAll then loads the list exactly once.
    searchModeCombo->setCurrentIndex(searchModeCombo->findText(kAll));
    searchEdit->clear();
    openAll();
}

void MemberBrowser::finishOnClose()
{
    // Without this a later opening from the main window would still act as a card picker.
    callerName.clear();
    searchDelay->cancel(); // nothing to search for on a closed browser
}

void MemberBrowser::searchModeChanged()
{
    // Another mode waits for the next change of the text; only 全部 lists at once.
    if (trimText(searchModeCombo->currentText()) == kAll)
        openAll();
    // Selecting the text lets the next keystroke replace it, and that change starts a search in
    // the newly chosen mode.
    searchEdit->selectAll();
    searchEdit->setFocus();
}

// Example: mode 手机 with text 138 gives column sj and searched_ "sj\n138", and the grid runs select
// * from hyda where sj like :sj with sj bound to %138%, matching every phone number that contains
// 138.
void MemberBrowser::runSearch()
{
    const QString text = trimText(searchEdit->text());
    const QString column = searchedColumn(trimText(searchModeCombo->currentText()));
    if (column.isEmpty()) {
        openAll();
        return;
    }
    // The newline keeps column and text apart, so different column and text pairs never build the
    // same key.
    const QString searched = column + u'\n' + text;
    // A repeat is skipped only while the grid is open; a closed grid always queries again.
    if (searched == searched_ && membersGrid->isOpen())
        return;
    searched_ = searched;
    // Every text matches an empty pattern; only the members without the column stay out.
    if (text.isEmpty())
        membersGrid->search(QStringLiteral("select * from hyda where %1 is not null").arg(column));
    else
        membersGrid->search(QStringLiteral("select * from hyda where %1 like :%1").arg(column),
            { { column, QStringLiteral("%") + text + QStringLiteral("%") } });
}

void MemberBrowser::issueCard()
{
    if (!requireRight(QStringLiteral("办理会员卡")))
        return;
    // The list is not reloaded after the dialog closes.
    showModal(*screens().issueCardDialog);
}

void MemberBrowser::importMembers()
{
    if (!requireRight(QStringLiteral("办理会员卡")))
        return;
    const QString path = FileChooser::open(
        this, QStringLiteral("导入会员"), QStringLiteral("会员资料 (*.xlsx *.xls *.csv);;所有文件 (*)"));
    // An empty path means the file choice was cancelled.
    if (path.isEmpty())
        return;
    ImportMembersDialog dialog(this);
    // When load fails, the dialog is never shown; the full list is reloaded only when the import
    // is accepted.
    if (dialog.load(path) && showModal(dialog) == QDialog::Accepted)
        openAll();
}

void MemberBrowser::editCurrent()
{
    if (!requireRight(QStringLiteral("修改会员信息")) || !hasRow())
        return;
    EditMemberDialog &editor = *screens().editMemberDialog;
    // Copied before the dialog opens, so the id used for the refresh afterwards is the one of the
    // row that was edited.
    const QVariantMap row = membersGrid->currentValues();
    editor.setRow(row);
    showModal(editor);
    // The saved row stays where it stands, also when a search is active that it no longer matches.
    if (editor.saved())
        membersGrid->refreshCurrent(
            QStringLiteral("select * from hyda where id=:id"), { { "id", row.value(QStringLiteral("id")) } });
}

void MemberBrowser::deleteCurrent()
{
    if (!requireRight(QStringLiteral("删除会员")) || !hasRow())
        return;
    const QVariantMap row = membersGrid->currentValues();
    if (!Prompt::ask(
            QStringLiteral("确定要删除会员") + row.value(QStringLiteral("xm")).toString() + QStringLiteral("吗？")))
        return;
    // Both the id and the card number go to deleteMember; then the grid is reopened with its
    // current query.
    Members::deleteMember(row.value(QStringLiteral("id")), row.value(QStringLiteral("hykh")).toString());
    membersGrid->reopen();
}

void MemberBrowser::recharge()
{
    if (!requireRight(QStringLiteral("充值")))
        return;
    showModal(*screens().rechargeDialog);
}

void MemberBrowser::reissueCard()
{
    if (!requireRight(QStringLiteral("办理会员卡")) || !hasRow())
        return;
    const QVariantMap row = membersGrid->currentValues();
    // Any zt other than 挂失 only gets a warning, and no dialog opens.
    if (row.value(QStringLiteral("zt")).toString() != QStringLiteral("挂失"))
        return Prompt::warn(QStringLiteral("只有挂失的会员卡才能补卡！"));
    ReissueCardDialog form(this);
    form.setCard(row);
    if (showModal(form) != QDialog::Accepted)
        return;
    membersGrid->reopen();
    // Near the end of a long list the old row simply stays current.
    membersGrid->selectWhere(QStringLiteral("hykh"), form.newCardNo(), 5000);
}

void MemberBrowser::redeemGift()
{
    if (!requireRight(QStringLiteral("积分兑换")))
        return;
    showModal(*screens().redeemPointsDialog);
}

void MemberBrowser::clearAllPoints()
{
    if (!requireRight(QStringLiteral("清除所有会员积分")))
        return;
    if (!Prompt::ask(QStringLiteral("确定要清除所有会员的积分吗？")))
        return;
    Members::clearAllPoints();
    Prompt::warn(QStringLiteral("所有会员积分已经被清零！"));
}

void MemberBrowser::clearCurrentPoints()
{
    if (!requireRight(QStringLiteral("清除当前会员积分")) || !hasRow())
        return;
    // Read once, so the question and the final message name the same member even though the grid
    // is reopened in between.
    const QString name = membersGrid->value(QStringLiteral("xm")).toString();
    if (!Prompt::ask(QStringLiteral("确定要将当前会员【") + name + QStringLiteral("】的积分进行清零吗？")))
        return;
    Members::clearPoints(membersGrid->value(QStringLiteral("id")));
    membersGrid->reopen();
    Prompt::warn(QStringLiteral("当前会员【") + name + QStringLiteral("】已经被清零"));
}

void MemberBrowser::openConsumptionQuery()
{
    if (!requireRight(QStringLiteral("消费查询")) || !hasRow())
        return;
    // The query screen receives the hykh of the current row; both query actions need a current
    // row.
    screens().openConsumptionQuery(membersGrid->value(QStringLiteral("hykh")).toString());
}

void MemberBrowser::openRechargeQuery()
{
    if (!requireRight(QStringLiteral("充值查询")) || !hasRow())
        return;
    screens().openRechargeQuery(membersGrid->value(QStringLiteral("hykh")).toString());
}

void MemberBrowser::closeScreen() { close(); }

// Example: in a browser opened by jzFrm, a double-click on a row whose zt is 挂失 shows a warning
// with the card number and that state, then calls cardRefused; a row in 正常 goes to cardPicked, and
// close leads through done, which clears callerName.
void MemberBrowser::pickCard()
{
    if (!hasRow() || callerName != QStringLiteral("jzFrm"))
        return;
    const QVariantMap card = membersGrid->currentValues();
    const QString state = card.value(QStringLiteral("zt")).toString();
    if (state != QStringLiteral("正常")) {
        Prompt::warn(
            QStringLiteral("卡号") + card.value(QStringLiteral("hykh")).toString() + QStringLiteral("状态为") + state);
        if (cardPicker_)
            cardPicker_->cardRefused();
        return;
    }
    // Without a registered checkout nothing takes the card, and the browser stays as it is.
    if (!cardPicker_)
        return;
    cardPicker_->cardPicked(card);
    close();
}
