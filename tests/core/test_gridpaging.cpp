#include "core/gridmodel.h"
#include "data/dmcode.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>
#include <limits>
#include <memory>

Q_DECLARE_METATYPE(SortOrder)

// Pages continue from the last key read: another desk's inserts and deletes between two pages
// neither repeat nor lose a row, whatever the order, and the model keeps a bounded window.
class GridPagingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDb> db_;
    QString other_;

    // Few distinct times and names, NULLs among both: long runs of equal keys over every page boundary.
    static void addRecords(const QSqlDatabase &db, int from, int n)
    {
        Transaction tx(db);
        for (int i = from; i < from + n; ++i)
            Sql::exec(db, "insert into hyxfjl(rq,hykh,xm,kycs) values(:rq,:k,:x,1)",
                { { "rq", i % 11 == 0 ? QVariant() : QVariant(QString("2024-03-15 10:00:0%1").arg(i % 5)) },
                    { "k", QString::number(1000 + i) },
                    { "x", i % 13 == 0 ? QVariant() : QVariant(QString("客户%1").arg(i % 3)) } });
        tx.commit();
    }

    // The ids of the whole list as the database orders it now.
    static QList<qint64> orderedIds(const GridQuery &q)
    {
        QStringList terms;
        for (const SortKey &k : q.totalOrder())
            terms << k.field + (k.descending ? " desc nulls last" : " asc nulls first");
        QSqlQuery s = dm().exec("select id from (" + q.sql + ") as r order by " + terms.join(','), q.params);
        QList<qint64> ids;
        while (s.next())
            ids << s.value(0).toLongLong();
        return ids;
    }

    static QList<qint64> idsOf(const GridModel &m, int from, int to)
    {
        const int id = m.record().indexOf("id");
        QList<qint64> ids;
        for (int r = from; r < to; ++r)
            ids << m.rawValue(r, id).toLongLong();
        return ids;
    }

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        other_ = db_->openSecondConnection("otherdesk");
        addRecords(dm().db(), 0, 1500);
    }
    void cleanup()
    {
        QSqlDatabase::database(other_).close();
        QSqlDatabase::removeDatabase(other_);
        db_.reset();
    }

    void anotherDesksChangesBetweenPages_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<SortOrder>("order");
        QTest::newRow("by id") << "select * from hyxfjl" << SortOrder {};
        QTest::newRow("time, newest first") << "select * from hyxfjl" << SortOrder { { "rq", true } };
        QTest::newRow("time, oldest first") << "select * from hyxfjl" << SortOrder { { "rq", false } };
        QTest::newRow("name up, time down") << "select * from hyxfjl" << SortOrder { { "xm", false }, { "rq", true } };
        QTest::newRow("name down, time up, filtered")
            << "select * from hyxfjl where hykh like '1%'" << SortOrder { { "xm", true }, { "rq", false } };
        QTest::newRow("id down") << "select * from hyxfjl" << SortOrder { { "id", true } };
    }
    void anotherDesksChangesBetweenPages()
    {
        QFETCH(QString, sql);
        QFETCH(SortOrder, order);
        const GridQuery q { sql, {}, order };
        GridModel m;
        m.setQuery(q);
        m.fetchMore();
        const int read = m.rowCount();
        QCOMPARE(read, GridModel::BlockRows * 2);
        const QList<qint64> before = idsOf(m, 0, read);
        QCOMPARE(before, orderedIds(q).mid(0, read));

        // The other desk adds rows and deletes some on both sides of the last row read.
        const QSqlDatabase other = QSqlDatabase::database(other_);
        addRecords(other, 5000, 300);
        const QList<qint64> now = orderedIds(q);
        const qint64 boundary = before.last();
        for (qint64 gone : { before[10], before[read - 2], now[now.indexOf(boundary) + 1], now.last() })
            Sql::exec(other, "delete from hyxfjl where id=:id", { { "id", gone } });

        while (m.canFetchMore())
            m.fetchMore();
        const QList<qint64> after = orderedIds(q);
        const QList<qint64> expected = after.mid(after.indexOf(boundary) + 1);
        QCOMPARE(idsOf(m, read, m.rowCount()), expected);
    }

    // Far more rows than the window: the rows held stay bounded, and rows scrolled past are
    // read again, the same as before, from the key kept before their block.
    void theWindowStaysBoundedAndRereadsWhatItDropped()
    {
        // Enough rows that a jump to the end passes some by their keys alone.
        addRecords(dm().db(), 1500, GridModel::BlockRows * GridModel::WindowBlocks + GridModel::KeyBatchRows + 2000);
        const GridQuery q { "select * from hyxfjl", {}, { { "xm", true }, { "rq", false } } };
        const QList<qint64> all = orderedIds(q);
        GridModel m;
        m.setQuery(q);
        int most = 0;
        while (m.canFetchMore()) {
            m.fetchMore();
            most = qMax(most, m.rowsHeld());
        }
        QCOMPARE(m.rowCount(), all.size());
        QVERIFY2(most <= GridModel::BlockRows * GridModel::WindowBlocks, qPrintable(QString::number(most)));
        QCOMPARE(idsOf(m, 0, 300), all.mid(0, 300));
        QCOMPARE(idsOf(m, 5000, 5600), all.mid(5000, 600));
        QCOMPARE(idsOf(m, all.size() - 10, all.size()), all.mid(all.size() - 10));
        QVERIFY(m.rowsHeld() <= GridModel::BlockRows * GridModel::WindowBlocks);

        GridModel jump;
        jump.setQuery(q);
        jump.fetchUntil(std::numeric_limits<int>::max() - 1);
        QCOMPARE(jump.rowCount(), all.size());
        QCOMPARE(idsOf(jump, all.size() - 300, all.size()), all.mid(all.size() - 300));
        QCOMPARE(idsOf(jump, 9000, 9300), all.mid(9000, 300));
        QVERIFY(jump.rowsHeld() <= GridModel::BlockRows * GridModel::WindowBlocks);
    }

    // A page of a list in id order, up or down, first or further on, reads the primary key in
    // order: no engine sorts the whole table for it.
    void pagesInIdOrderReadThePrimaryKey_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("further");
        QTest::newRow("first page up") << false << false;
        QTest::newRow("a later page up") << false << true;
        QTest::newRow("first page down") << true << false;
        QTest::newRow("a later page down") << true << true;
    }
    void pagesInIdOrderReadThePrimaryKey()
    {
        QFETCH(bool, descending);
        QFETCH(bool, further);
        const GridQuery q { "select * from hyxfjl", {}, { { "id", descending } } };
        const GridRow after { qlonglong(700) };
        Params p;
        const QString page = gridPageStatement(q, further ? &after : nullptr, GridModel::BlockRows, p);
        QStringList plan;
        if (testOnServer()) {
            // The table is small enough that a scan and a sort might win on cost; the question is
            // whether the index can give the order at all.
            // A server cannot prepare an EXPLAIN: the values (all numbers here) go in its text.
            QString literal = page;
            for (auto it = p.cbegin(); it != p.cend(); ++it)
                literal.replace(QRegularExpression(":" + it.key() + "\\b"), it.value().toString());
            const QStringList ways { "seqscan", "bitmapscan", "sort" };
            for (const QString &way : ways)
                dm().exec(QStringLiteral("set enable_%1 = off").arg(way));
            QSqlQuery e = dm().exec("explain " + literal);
            while (e.next())
                plan << e.value(0).toString();
            for (const QString &way : ways)
                dm().exec(QStringLiteral("reset enable_%1").arg(way));
        } else {
            QSqlQuery e = dm().exec("explain query plan " + page, p);
            while (e.next())
                plan << e.value("detail").toString();
        }
        const QString text = plan.join(u'\n');
        QVERIFY2(!text.contains("Sort") && !text.contains("TEMP B-TREE"), qPrintable(text));
    }
};

CARWASH_TEST(GridPagingTest)
#include "test_gridpaging.moc"
