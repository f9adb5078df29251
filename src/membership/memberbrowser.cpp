#include "membership/memberbrowser.h"
#include "membership/reissuecarddialog.h"

#include "core/members.h"
#include "data/dmcode.h"
#include "data/sql.h"
#include "data/text.h"
#include "membership/editmemberdialog.h"
#include "membership/issuecarddialog.h"
#include "membership/redeempointsdialog.h"
#include "membership/rechargedialog.h"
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

const QString kAll = QStringLiteral("全部");
const QString kSelectAll = QStringLiteral("select * from hyda");

// Search mode -> the searched column; the column name doubles as the parameter name.
QString searchedColumn(const QString &mode)
{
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
    return QString();
}

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption, const QString &icon, QObject *receiver,
    std::function<void()> handler)
{
    QToolButton *b = addToolButton(bar, name, caption, icon);
    connectHandler(b, &QToolButton::clicked, receiver, std::move(handler));
    return b;
}

} // namespace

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
    ToolButton1 = toolButton(
        bar, "ToolButton1", QStringLiteral("办卡"), QStringLiteral("tb_card"), this, [this] { ToolButton1Click(); });
    btn_2 = toolButton(
        bar, "btn_2", QStringLiteral("修改信息"), QStringLiteral("tb_edit"), this, [this] { btn_2Click(); });
    btn_1 = toolButton(
        bar, "btn_1", QStringLiteral("删除会员"), QStringLiteral("tb_delete"), this, [this] { btn_1Click(); });
    bar->addSeparator();
    btn_3 = toolButton(
        bar, "btn_3", QStringLiteral("充值"), QStringLiteral("tb_recharge"), this, [this] { btn_3Click(); });
    btn_bk
        = toolButton(bar, "btn_bk", QStringLiteral("补卡"), QStringLiteral("tb_card"), this, [this] { btn_bkClick(); });
    bar->addSeparator();
    btn_4 = toolButton(
        bar, "btn_4", QStringLiteral("兑换礼品"), QStringLiteral("tb_gift"), this, [this] { btn_4Click(); });
    QAction *sepAfterGift = bar->addSeparator();
    btn_15 = addToolButton(bar, "btn_15", QStringLiteral("积分清零"), QStringLiteral("tb_clear"));
    pm_jfql = new QMenu(this);
    pm_jfql->setObjectName(QStringLiteral("pm_jfql"));
    N1 = pm_jfql->addAction(QStringLiteral("清除所有会员积分"));
    connectHandler(N1, &QAction::triggered, this, [this] { N1Click(); });
    N1->setObjectName(QStringLiteral("N1"));
    N2 = pm_jfql->addAction(QStringLiteral("清除当前会员积分"));
    connectHandler(N2, &QAction::triggered, this, [this] { N2Click(); });
    N2->setObjectName(QStringLiteral("N2"));
    btn_15->setMenu(pm_jfql);
    btn_15->setPopupMode(QToolButton::InstantPopup);
    QAction *sepAfterPoints = bar->addSeparator();
    btn_9 = toolButton(
        bar, "btn_9", QStringLiteral("消费查询"), QStringLiteral("tb_query"), this, [this] { btn_9Click(); });
    btn_10 = toolButton(
        bar, "btn_10", QStringLiteral("充值查询"), QStringLiteral("tb_list"), this, [this] { btn_10Click(); });
    QAction *closeSeparator = bar->addSeparator();
    btn_5
        = toolButton(bar, "btn_5", QStringLiteral("关闭"), QStringLiteral("tb_close"), this, [this] { btn_5Click(); });
    // Gifts and points are not offered on this screen; their buttons stay in place, unseen,
    // and so do the separators that would otherwise stand side by side.
    hiddenSeparators_ = { sepAfterGift, sepAfterPoints };
    setAllFeaturesShown(false);
    layout->addWidget(bar);

    auto *panel = new QWidget(this);
    auto *search = new QHBoxLayout(panel);
    search->setContentsMargins(8, 6, 8, 6);
    auto *modeLabel = new QLabel(QStringLiteral("查询方式："), panel);
    cob_cxfs = new QComboBox(panel);
    cob_cxfs->setObjectName(QStringLiteral("cob_cxfs"));
    cob_cxfs->addItems({ kAll, QStringLiteral("卡号"), QStringLiteral("卡类型"), QStringLiteral("姓名"),
        QStringLiteral("手机"), QStringLiteral("车型") });
    cob_cxfs->setMinimumWidth(120);
    modeLabel->setBuddy(cob_cxfs);
    auto *textLabel = new QLabel(QStringLiteral("查询内容："), panel);
    edt_nr = new QLineEdit(panel);
    edt_nr->setObjectName(QStringLiteral("edt_nr"));
    edt_nr->setFixedWidth(220);
    textLabel->setBuddy(edt_nr);
    search->addWidget(modeLabel);
    search->addWidget(cob_cxfs);
    search->addSpacing(16);
    search->addWidget(textLabel);
    search->addWidget(edt_nr);
    search->addStretch(1);
    layout->addWidget(panel);

    DBGridEh1 = new FooterGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const QColor red(Qt::red);
    // Wide enough for a whole date and time in this font.
    const int dateWidth = qMax(148, fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 14);
    DBGridEh1->setColumns({
        { QStringLiteral("hykh"), QStringLiteral("会员卡号"), 128 },
        { QStringLiteral("xm"), QStringLiteral("姓名"), 108 },
        { QStringLiteral("sj"), QStringLiteral("手机"), 125 },
        { QStringLiteral("cx"), QStringLiteral("车型"), 146 },
        { QStringLiteral("bkrq"), QStringLiteral("办卡日期"), dateWidth, GridDisplay::DateTime },
        { QStringLiteral("zt"), QStringLiteral("状态"), 60 },
        { QStringLiteral("sycs"), QStringLiteral("使用次数"), -1, GridDisplay::Integer, red },
        { QStringLiteral("cphm"), QStringLiteral("车牌号码"), 136 },
    });
    DBGridEh1->setFooters({
        { QStringLiteral("hykh"), GridFooter::Static, QStringLiteral("会员数：") },
        { QStringLiteral("xm"), GridFooter::Count, {} },
        { QStringLiteral("zt"), GridFooter::Static, QStringLiteral("余次：") },
        { QStringLiteral("sycs"), GridFooter::Sum, {}, GridDisplay::Integer },
    });
    layout->addWidget(DBGridEh1, 1);
    btn_dc = addExportButton(bar, closeSeparator, DBGridEh1, QStringLiteral("会员档案"));

    connectHandler(cob_cxfs, &QComboBox::currentIndexChanged, this, [this] { cob_cxfsChange(); });
    // A search runs when the typing pauses, not at every key.
    searchDelay = new Debouncer([this] { guarded([this] { edt_nrChange(); }); }, this);
    searchDelay->setObjectName(QStringLiteral("searchDelay"));
    connect(edt_nr, &QLineEdit::textChanged, searchDelay, &Debouncer::poke);
    connectHandler(DBGridEh1, &FooterGrid::doubleClicked, this, [this] { DBGridEh1DblClick(); });

}

void MemberBrowser::setAllFeaturesShown(bool shown)
{
    setToolButtonShown(btn_4, shown);
    setToolButtonShown(btn_15, shown);
    for (QAction *separator : std::as_const(hiddenSeparators_))
        separator->setVisible(shown);
}

void MemberBrowser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void MemberBrowser::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void MemberBrowser::openAll()
{
    searchDelay->cancel();
    searched_.clear();
    DBGridEh1->search(kSelectAll);
}

bool MemberBrowser::hasRow() const { return DBGridEh1->isOpen() && DBGridEh1->hasCurrent(); }

void MemberBrowser::FormShow()
{
    // Whatever list a caller prepared, every showing starts from all members.
    const QSignalBlocker modeBlock(cob_cxfs);
    const QSignalBlocker textBlock(edt_nr);
    cob_cxfs->setCurrentIndex(cob_cxfs->findText(kAll));
    edt_nr->clear();
    openAll();
}

void MemberBrowser::FormClose()
{
    CallerForm.clear();
    searchDelay->cancel(); // nothing to search for on a closed browser
}

void MemberBrowser::cob_cxfsChange()
{
    // Another mode waits for the next change of the text; only 全部 lists at once.
    if (trimText(cob_cxfs->currentText()) == kAll)
        openAll();
    edt_nr->selectAll();
    edt_nr->setFocus();
}

void MemberBrowser::edt_nrChange()
{
    const QString text = trimText(edt_nr->text());
    const QString column = searchedColumn(trimText(cob_cxfs->currentText()));
    if (column.isEmpty()) {
        openAll();
        return;
    }
    const QString searched = column + u'\n' + text;
    if (searched == searched_ && DBGridEh1->isOpen())
        return;
    searched_ = searched;
    // Every text matches an empty pattern; only the members without the column stay out.
    if (text.isEmpty())
        DBGridEh1->search(QStringLiteral("select * from hyda where %1 is not null").arg(column));
    else
        DBGridEh1->search(QStringLiteral("select * from hyda where %1 like :%1").arg(column),
            { { column, QStringLiteral("%") + text + QStringLiteral("%") } });
}

void MemberBrowser::ToolButton1Click()
{
    if (!requireRight(QStringLiteral("办理会员卡")))
        return;
    showModal(*screens().issueCardDialog);
}

void MemberBrowser::btn_2Click()
{
    if (!requireRight(QStringLiteral("修改会员信息")) || !hasRow())
        return;
    EditMemberDialog &editor = *screens().editMemberDialog;
    const QVariantMap row = DBGridEh1->currentValues();
    editor.setRow(row);
    showModal(editor);
    // The saved row stays where it stands, also when a search is active that it no longer matches.
    if (editor.saved())
        DBGridEh1->refreshCurrent(
            QStringLiteral("select * from hyda where id=:id"), { { "id", row.value(QStringLiteral("id")) } });
}

void MemberBrowser::btn_1Click()
{
    if (!requireRight(QStringLiteral("删除会员")) || !hasRow())
        return;
    const QVariantMap row = DBGridEh1->currentValues();
    if (!Prompt::ask(
            QStringLiteral("确定要删除会员") + row.value(QStringLiteral("xm")).toString() + QStringLiteral("吗？")))
        return;
    Members::deleteMember(row.value(QStringLiteral("id")), row.value(QStringLiteral("hykh")).toString());
    DBGridEh1->reopen();
}

void MemberBrowser::btn_3Click()
{
    if (!requireRight(QStringLiteral("充值")))
        return;
    showModal(*screens().rechargeDialog);
}

void MemberBrowser::btn_bkClick()
{
    if (!requireRight(QStringLiteral("办理会员卡")) || !hasRow())
        return;
    const QVariantMap row = DBGridEh1->currentValues();
    if (row.value(QStringLiteral("zt")).toString() != QStringLiteral("挂失"))
        return Prompt::warn(QStringLiteral("只有挂失的会员卡才能补卡！"));
    ReissueCardDialog form(this);
    form.setCard(row);
    if (showModal(form) != QDialog::Accepted)
        return;
    DBGridEh1->reopen();
    // Near the end of a long list the old row simply stays current.
    DBGridEh1->selectWhere(QStringLiteral("hykh"), form.newCardNo(), 5000);
}

void MemberBrowser::btn_4Click()
{
    if (!requireRight(QStringLiteral("积分兑换")))
        return;
    showModal(*screens().redeemPointsDialog);
}

void MemberBrowser::N1Click()
{
    if (!requireRight(QStringLiteral("清除所有会员积分")))
        return;
    if (!Prompt::ask(QStringLiteral("确定要清除所有会员的积分吗？")))
        return;
    Members::clearAllPoints();
    Prompt::warn(QStringLiteral("所有会员积分已经被清零！"));
}

void MemberBrowser::N2Click()
{
    if (!requireRight(QStringLiteral("清除当前会员积分")) || !hasRow())
        return;
    const QString name = DBGridEh1->value(QStringLiteral("xm")).toString();
    if (!Prompt::ask(QStringLiteral("确定要将当前会员【") + name + QStringLiteral("】的积分进行清零吗？")))
        return;
    Members::clearPoints(DBGridEh1->value(QStringLiteral("id")));
    DBGridEh1->reopen();
    Prompt::warn(QStringLiteral("当前会员【") + name + QStringLiteral("】已经被清零"));
}

void MemberBrowser::btn_9Click()
{
    if (!requireRight(QStringLiteral("消费查询")) || !hasRow())
        return;
    screens().openConsumptionQuery(DBGridEh1->value(QStringLiteral("hykh")).toString());
}

void MemberBrowser::btn_10Click()
{
    if (!requireRight(QStringLiteral("充值查询")) || !hasRow())
        return;
    screens().openRechargeQuery(DBGridEh1->value(QStringLiteral("hykh")).toString());
}

void MemberBrowser::btn_5Click() { close(); }

void MemberBrowser::DBGridEh1DblClick()
{
    if (!hasRow() || CallerForm != QStringLiteral("jzFrm"))
        return;
    const QVariantMap card = DBGridEh1->currentValues();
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
