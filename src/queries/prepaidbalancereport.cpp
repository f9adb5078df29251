/*
 * Builds the prepaid balance screen: a read-time label, two FooterGrids side by side (one grouped
 * by card type, one by car model), and an export button for each. Every non-spontaneous show and
 * every 刷新 runs runQuery. runQuery stamps the time and reopens both grids from
 * Reports::liabilityStatement with the same liabilityParams, so the two groupings come from one
 * set of parameters.
 */
#include "queries/prepaidbalancereport.h"
#include "ui/gridexport.h"

#include "core/reports.h"
#include "data/clock.h"
#include "ui/footergrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A captioned grid of one grouping; its totals come with its rows.
FooterGrid *makeGrid(QWidget *parent, QGridLayout *grid, int column, const char *name, const QString &caption,
    const QString &field, const QString &title)
{
    // The caption goes in row 0 and the grid in row 1 of the given column. The caption is set as
    // buddy of the grid's table view.
    auto *label = new QLabel(caption, parent);
    label->setStyleSheet(QStringLiteral("color:#174a7c;"));
    auto *g = new FooterGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setAccessibleName(caption);
    label->setBuddy(g->view());
    g->setColumns({
        { field, title, 100 },
        { QStringLiteral("ks"), QStringLiteral("卡数"), 50, GridDisplay::Integer },
        { QStringLiteral("sycs"), QStringLiteral("剩余次数"), 70, GridDisplay::Integer },
        { QStringLiteral("ye"), QStringLiteral("余额"), 95, GridDisplay::Money00 },
        { QStringLiteral("jf"), QStringLiteral("积分"), 80, GridDisplay::Money00 },
        { QStringLiteral("ts"), QStringLiteral("剩余天数"), 70, GridDisplay::Integer },
    });
    // Each Carried footer shows the field it names (zks under 卡数, zye under 余额, and so on) rather
    // than a sum over the rows.
    g->setFooters({
        { field, GridFooter::Static, QStringLiteral("合计："), GridDisplay::Integer, Qt::AlignRight },
        { QStringLiteral("ks"), GridFooter::Carried, QStringLiteral("zks"), GridDisplay::Integer, Qt::AlignRight },
        { QStringLiteral("sycs"), GridFooter::Carried, QStringLiteral("zsycs"), GridDisplay::Integer, Qt::AlignRight },
        { QStringLiteral("ye"), GridFooter::Carried, QStringLiteral("zye"), GridDisplay::Money00, Qt::AlignRight },
        { QStringLiteral("jf"), GridFooter::Carried, QStringLiteral("zjf"), GridDisplay::Money00, Qt::AlignRight },
        { QStringLiteral("ts"), GridFooter::Carried, QStringLiteral("zts"), GridDisplay::Integer, Qt::AlignRight },
    });
    g->setFindEnabled(true);
    grid->addWidget(label, 0, column);
    grid->addWidget(g, 1, column);
    return g;
}

} // namespace

PrepaidBalanceReport::PrepaidBalanceReport(QWidget *parent)
    : QueryScreen(QStringLiteral("yfyeFrm"), QStringLiteral("预付余额"), QSize(1022, 640), QStringLiteral("刷新"),
        QStringLiteral("tb_refresh"), parent)
{
    auto *page = new QWidget(this);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(10, 8, 10, 10);
    readAtLabel = new QLabel(page);
    readAtLabel->setObjectName(QStringLiteral("lab_tjsj"));
    col->addWidget(readAtLabel);
    auto *grids = new QGridLayout();
    grids->setHorizontalSpacing(12);
    cardTypesGrid = makeGrid(page, grids, 0, "DBGridEh1", QStringLiteral("按会员卡类型："), QStringLiteral("klx"),
        QStringLiteral("会员卡类型"));
    carModelsGrid = makeGrid(
        page, grids, 1, "DBGridEh2", QStringLiteral("按车型："), QStringLiteral("cx"), QStringLiteral("车型"));
    // Only the grids' row stretches, so the captions above them keep their own height.
    grids->setRowStretch(1, 1);
    col->addLayout(grids, 1);
    body()->addWidget(page, 1);
    exportCardTypesButton = addBarButton("btn_dc", QStringLiteral("导出卡类型"), QStringLiteral("tb_export"));
    connectExport(exportCardTypesButton, cardTypesGrid, QStringLiteral("营业信息查询"));
    exportCarModelsButton = addBarButton("btn_dc2", QStringLiteral("导出车型"), QStringLiteral("tb_export"));
    connectExport(exportCarModelsButton, carModelsGrid, QStringLiteral("营业信息查询"));
}

// There is no filter to reset, so each show simply reads again.
void PrepaidBalanceReport::prepareForShow() { runQuery(); }

void PrepaidBalanceReport::runQuery()
{
    // The time is taken just before both grids are opened, so the label marks when these figures
    // were read.
    readAtLabel->setText(QStringLiteral("统计时间：%1　　在用会员卡（状态为正常或挂失）所剩的次数与余额")
                             .arg(DbTime::format(Clock::now())));
    // Both grids take the same parameters; only the grouping differs.
    cardTypesGrid->open(Reports::liabilityStatement(Reports::Grouping::CardType), Reports::liabilityParams());
    carModelsGrid->open(Reports::liabilityStatement(Reports::Grouping::CarModel), Reports::liabilityParams());
}
