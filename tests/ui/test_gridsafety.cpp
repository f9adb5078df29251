/*
 * Checks three ways FooterGrid stays sound. A grid deleted while shown must not crash. The
 * operator's column widths and order must survive a new query and a reopen. The accessibility tree
 * must expose only listed columns and footer texts, while hidden fields stay readable through
 * value. init gives each test a fresh TempDb with three cards, A0 to A2.
 */
#include "data/dmcode.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"
#include "ui/footergrid.h"

#include <QAccessible>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {

QList<GridColumn> memberColumns()
{
    return {
        { "hykh", "会员卡号", 120 },
        { "xm", "姓名", 100 },
        { "sycs", "使用次数", 80, GridDisplay::Integer },
    };
}

// Every text the accessibility tree below an object tells, depth first.
void collectTexts(QAccessibleInterface *node, QStringList &out, int depth = 0)
{
    // A null child ends that branch, and the depth cap of 8 bounds the recursion.
    if (!node || depth > 8)
        return;
    for (QAccessible::Text t : { QAccessible::Name, QAccessible::Value }) {
        const QString text = node->text(t);
        if (!text.isEmpty())
            out << text;
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectTexts(node->child(i), out, depth + 1);
}

} // namespace

class GridSafetyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        // sycs runs 1, 2, 3, so the Count footer reads 3 and the Sum footer reads 6. xfmm gets a
        // marker text that must never reach the accessibility tree.
        for (int i = 0; i < 3; ++i)
            seedCard({ .hykh = QStringLiteral("A%1").arg(i),
                .xm = QStringLiteral("张%1").arg(i),
                .xfmm = QStringLiteral("secret-hash"),
                .sycs = i + 1,
                .ye = 50000 });
    }
    void cleanup() { db_.reset(); }

    // A grid deleted while on screen, rows and all, takes its model down without touching freed memory.
    void aGridDestroyedOnScreenDoesNotCrash()
    {
        auto *grid = new FooterGrid;
        grid->setColumns(memberColumns());
        grid->setFooters({ { "hykh", GridFooter::Static, "会员数：" }, { "xm", GridFooter::Count, {} } });
        grid->open(QStringLiteral("select * from hyda"));
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        delete grid;
        // Delivers events queued around the deletion, so any of them reaching the freed grid or
        // model would fail here.
        QCoreApplication::processEvents();
    }

    // Widths and order the operator sets stay through later queries of the same fields.
    void theOperatorsColumnLayoutStays()
    {
        FooterGrid grid;
        grid.setColumns(memberColumns());
        grid.open(QStringLiteral("select * from hyda"));
        grid.show();
        QHeaderView *h = grid.view()->horizontalHeader();
        const int xm = grid.model()->viewColumn("xm");
        const int sycs = grid.model()->viewColumn("sycs");
        h->resizeSection(xm, 233);
        // Moves the sycs section from wherever it sits to the first visual position.
        h->moveSection(h->visualIndex(sycs), 0);
        // A different query over the same fields, then a reopen: both must leave the header's
        // sizes and order alone.
        grid.open(QStringLiteral("select * from hyda where xm like :xm"), { { "xm", "%张%" } });
        grid.reopen();
        QCOMPARE(h->sectionSize(grid.model()->viewColumn("xm")), 233);
        QCOMPARE(h->logicalIndex(0), grid.model()->viewColumn("sycs"));
        // A column the operator never touched keeps the width setColumns gave it.
        QCOMPARE(h->sectionSize(grid.model()->viewColumn("hykh")), 120);
    }

    // Screen readers see the listed columns and the footer's texts, never the hidden fields.
    void theAccessibilityTreeShowsTheFooterAndNoHiddenField()
    {
        FooterGrid grid;
        grid.setColumns(memberColumns());
        grid.setFooters({ { "hykh", GridFooter::Static, "会员数：" }, { "xm", GridFooter::Count, {} },
            { "sycs", GridFooter::Sum, {}, GridDisplay::Integer } });
        grid.open(QStringLiteral("select * from hyda"));
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QStringList texts;
        collectTexts(QAccessible::queryAccessibleInterface(&grid), texts);
        for (const char *expected : { "会员数：", "3", "6", "会员卡号", "姓名", "使用次数", "张1" })
            QVERIFY2(texts.contains(expected), qPrintable(QString(expected) + " missing from " + texts.join(u'|')));
        for (const char *hidden : { "id", "xfmm", "ye", "jf", "klx", "secret-hash" })
            QVERIFY2(!texts.contains(hidden), qPrintable(hidden));
        // select * returns more fields, but the model exposes only the three listed ones.
        QCOMPARE(grid.model()->columnCount(), 3);
        // The hidden fields are still there for the screens that read them.
        QCOMPARE(grid.value(0, "xfmm").toString(), QStringLiteral("secret-hash"));
    }
};

CARWASH_TEST(GridSafetyTest)
#include "test_gridsafety.moc"
