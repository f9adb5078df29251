/*
 * Tests ClearDataDialog against a temporary database, which is either a file or a server as
 * testOnServer reports. For each test function and data row, init makes a fresh TempDb, adds extra
 * rows with seed and shows a new dialog. Tests then tick items in groupsList and click buttons
 * while a ScriptedPrompt answers the confirmation and records each message. They compare tables
 * through helpers that render columns, indexes, rows and schema as text the same way on both
 * backends. verifyAtStart defines the state a cleared item must reach: empty tables whose ids
 * restart at 1, or a single default row for operators and parameters.
 */
#include "data/dmcode.h"
#include "data/password.h"
#include "maintenance/cleardatadialog.h"
#include "support/scriptedprompt.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QListWidget>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// initTestCase puts this in CARWASH_ADMIN_PASSWORD, and verifyAtStart checks the reset admin row's
// hash against it.
const char *const kAdminPassword = "Qczl-Start-7";

// Labels in the order the dialog lists them; index i here matches row i of groupsList and
// kTables[i].
const QStringList kItems = { "车型档案", "会员档案", "会员消费记录", "会员充值记录", "操作员库", "系统参数" };

// The tables each item clears.
const QList<QStringList> kTables
    = { { "cxda" }, { "hyda" }, { "hyxfjl" }, { "hyczjl" }, { "userk", "rootk" }, { "xtcs" } };

// The 23 right columns of rootk that follow username, in column order; verifyAtStart compares them
// against the table's columns and requires each to be 1 for the admin row.
const QStringList kRights
    = { "会员卡类型", "车型资料", "服务项目设置", "系统参数设置", "营业录入", "会员档案", "办理会员卡", "修改会员信息",
          "删除会员", "充值", "积分兑换", "清除所有会员积分", "清除当前会员积分", "消费查询", "充值查询",
          "营业信息查询", "备份数据", "恢复数据", "增加操作员", "修改密码", "删除操作员", "权限设置", "清除资料" };

// Collects column 0 of every result row as text, in the query's order; a query with no rows gives
// an empty list.
QStringList firstColumn(const QString &sql, const Params &params = {})
{
    QStringList out;
    QSqlQuery q = dm().exec(sql, params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Column names in declared order, joined by commas, so a table's shape compares as one string such
// as "id,cx".
QString columns(const QString &table)
{
    if (!testOnServer()) {
        QStringList out;
        QSqlQuery q = dm().exec(QStringLiteral("pragma table_info(") + table + u')');
        while (q.next())
            out << q.value(QStringLiteral("name")).toString();
        return out.join(u',');
    }
    // A server gives a table without an id the file's hidden rowid as a column; left out as the
    // file leaves it out.
    return firstColumn(QStringLiteral("select column_name from information_schema.columns where "
                                      "table_schema=current_schema() and table_name=:t and column_name<>'rowid' "
                                      "order by ordinal_position"),
        { { "t", table } })
        .join(u',');
}

// The lookup indexes of a table by name (a server's primary key index is the file's rowid).
QStringList indexes(const QString &table)
{
    // On a file this lists every index sqlite_master records for the table, sorted by name.
    if (!testOnServer())
        return firstColumn(
            QStringLiteral("select name from sqlite_master where type='index' and tbl_name=:t order by name"),
            { { "t", table } });
    // indisprimary filters out the primary key index, and the namespace test keeps only the
    // current schema's table of that name.
    return firstColumn(QStringLiteral("select c.relname from pg_index i join pg_class c on c.oid=i.indexrelid "
                                      "join pg_class t on t.oid=i.indrelid where t.relname=:t "
                                      "and t.relnamespace=current_schema()::regnamespace and not i.indisprimary "
                                      "order by 1"),
        { { "t", table } });
}

// Every row of a table as text, for "unchanged" comparisons; in the file's rowid order, which a
// server's table keeps as its id or its rowid column.
QString dump(const QString &table)
{
    QStringList rows;
    // On a server, a table whose columns begin with "id," is ordered by id and any other by rowid;
    // a file always uses rowid. For example cxda ("id,cx") sorts by id, while rootk, which starts
    // with username, sorts by rowid.
    const QString order = testOnServer() && columns(table).startsWith(QLatin1String("id,")) ? QStringLiteral("id")
                                                                                            : QStringLiteral("rowid");
    QSqlQuery q = dm().exec(QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + order);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}

// Every table, column and index of the database as text.
QString schemaText()
{
    // On a file, sqlite_master rows hold each object's type, name and create SQL. On a server,
    // every column's table, name, type, collation and identity flag is followed by every index
    // definition.
    if (!testOnServer())
        return dump(QStringLiteral("sqlite_master"));
    return firstColumn(QStringLiteral("select table_name||'.'||column_name||' '||data_type||' '||"
                                      "coalesce(collation_name,'')||' '||is_identity from information_schema.columns "
                                      "where table_schema=current_schema() order by table_name,ordinal_position"))
               .join(u'\n')
        + u'\n'
        + firstColumn(QStringLiteral("select indexdef from pg_indexes where schemaname=current_schema() "
                                     "order by indexname"))
              .join(u'\n');
}

// Rows beyond the starting ones in every table the dialog clears.
void seed()
{
    // cxda holds two rows after this, which cancelChangesNothing relies on.
    dm().exec(QStringLiteral("insert into cxda(cx) values('轿车')"));
    dm().exec(QStringLiteral("insert into cxda(cx) values('越野车')"));
    // Adds card A001 to hyda; failingGroupKeepsItsOldData expects hyda to still hold exactly this
    // one row.
    seedCard({ .hykh = QStringLiteral("A001"), .xm = QStringLiteral("张三"), .sycs = 5 });
    dm().exec(QStringLiteral("insert into hyxfjl(hykh,rq) values('A001','2024-05-01 10:00:00')"));
    dm().exec(QStringLiteral("insert into hyczjl(hykh,czje) values('A001',1000000)"));
    // A second operator, so userk holds two rows and rootk a second rights row until item 4 is
    // cleared.
    dm().exec(QStringLiteral("insert into userk(username,pwd,bz) values('李四','x','收银')"));
    dm().exec(QStringLiteral("insert into rootk(username,\"车型资料\",\"清除资料\") values('李四',1,1)"));
    // Moves xtcs away from its defaults, for example jfl to 20000, so a reset to 10000 shows up in
    // verifyAtStart.
    dm().exec(QStringLiteral("update xtcs set jfl=20000,usepsw=0,dxzhanghao='shop01',xfmsg='自定义'"));
}

} // namespace

class TestClearData : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDb> db_;
    std::unique_ptr<ClearDataDialog> frm_;

    // Sets the check state on the items directly instead of clicking them.
    void check(const QList<int> &items)
    {
        for (int i : items)
            frm_->groupsList->item(i)->setCheckState(Qt::Checked);
    }
    // Queues a yes answer before the click so the confirmation does not block. The same prompt can
    // be reused for a second click.
    void clearConfirmed(ScriptedPrompt &prompt)
    {
        prompt.answer(true);
        QTest::mouseClick(frm_->clearButton, Qt::LeftButton);
    }

    // The tables of the item hold exactly their starting shape and rows.
    void verifyAtStart(int item)
    {
        // Cases 4 and 5 return after checking their default rows. Cases 0 to 3 leave the switch
        // and share the emptiness and numbering check below, using the first table of the item.
        switch (item) {
        case 0:
            QCOMPARE(columns("cxda"), QStringLiteral("id,cx"));
            break;
        case 1:
            QCOMPARE(columns("hyda"), QStringLiteral("id,hykh,klx,xm,sj,cx,ye,jf,bkrq,zt,xfmm,sycs,cphm,yxq,sr"));
            QCOMPARE(indexes("hyda"), (QStringList { "ix_hyda_hykh", "ix_hyda_sj" }));
            break;
        case 2:
            QCOMPARE(columns("hyxfjl"), QStringLiteral("id,rq,hykh,klx,xm,sj,cx,yybh,xfje,jf,kycs,qx"));
            QCOMPARE(indexes("hyxfjl"), (QStringList { "ix_hyxfjl_hykh", "ix_hyxfjl_rq" }));
            break;
        case 3:
            QCOMPARE(columns("hyczjl"), QStringLiteral("id,rq,hykh,klx,xm,lsye,czje,ye,scje,kycs"));
            QCOMPARE(indexes("hyczjl"), (QStringList { "ix_hyczjl_hykh", "ix_hyczjl_rq" }));
            break;
        case 4: {
            QCOMPARE(columns("userk"), QStringLiteral("id,username,pwd,bz"));
            QCOMPARE(columns("rootk"), QStringLiteral("username,") + kRights.join(u','));
            QCOMPARE(rowCount("userk"), 1);
            const QVariantMap u = rowOf(QStringLiteral("select * from userk"));
            QCOMPARE(u.value("id").toInt(), 1);
            QCOMPARE(u.value("username").toString(), QStringLiteral("管理员"));
            // The hash must match the environment password and reject a different value, so the
            // reset takes its password from the environment.
            QVERIFY(Password::verify(u.value("pwd").toString(), QString::fromLatin1(kAdminPassword)));
            QVERIFY(!Password::verify(u.value("pwd").toString(), QStringLiteral("52093716")));
            QCOMPARE(u.value("bz").toString(), QStringLiteral("拥有最高权限"));
            QCOMPARE(rowCount("rootk"), 1);
            QStringList all;
            for (const QString &r : kRights)
                all << u'"' + r + QStringLiteral("\"=1");
            // Builds a condition of the form username='...' and "right"=1 and ..., which one row
            // must meet, so the admin row holds every right at once.
            QCOMPARE(rowCount("rootk", "username='管理员' and " + all.join(QStringLiteral(" and "))), 1);
            return;
        }
        case 5: {
            QCOMPARE(columns("xtcs"),
                QStringLiteral("id,jfl,czsendmsg,czmsg,xfsendmsg,xfmsg,dhjfsendmsg,dhjfmsg,dxzhanghao,dxmm,usepsw"));
            QCOMPARE(rowCount("xtcs"), 1);
            QSqlQuery x = dm().exec(QStringLiteral("select * from xtcs"));
            QVERIFY(x.next());
            QCOMPARE(x.value("id").toInt(), 1);
            // seed set 20000, so this value shows that the parameters were reset.
            QCOMPARE(x.value("jfl").toLongLong(), qint64(10000));
            QCOMPARE(x.value("czsendmsg").toInt(), 1);
            QCOMPARE(x.value("xfsendmsg").toInt(), 1);
            QCOMPARE(x.value("dhjfsendmsg").toInt(), 1);
            QCOMPARE(x.value("usepsw").toInt(), 1);
            QCOMPARE(x.value("czmsg").toString(),
                QStringLiteral(
                    "您的卡号[CardNO.]于[Date]在我店充值[RechargeAmount]，卡内余额为[Blance]元，欢迎惠顾！"));
            QCOMPARE(x.value("xfmsg").toString(),
                QStringLiteral("您的卡号[CardNO.]于[Date]在我店消费[ConsumeAmount]，卡内余额为[Blance]元，此次积分为["
                               "Points]，积分余额[PointsBlance]，欢迎下次光临！"));
            QCOMPARE(x.value("dhjfmsg").toString(),
                QStringLiteral("您的卡号[CardNO.]于[Date]在我店用积分兑换礼品[Gift]，所用积分[Points]，积分余额["
                               "PointsBlance]，欢迎惠顾！"));
            // The value must be an empty string and not NULL; seed had stored 'shop01' here.
            QVERIFY(!x.value("dxzhanghao").isNull() && x.value("dxzhanghao").toString().isEmpty());
            QVERIFY(!x.value("dxmm").isNull() && x.value("dxmm").toString().isEmpty());
            return;
        }
        }
        const QString table = kTables[item].first();
        QCOMPARE(rowCount(table), 0);
        // Numbering starts again at 1.
        const QString column = table == QLatin1String("cxda") ? QStringLiteral("cx") : QStringLiteral("hykh");
        dm().exec(QStringLiteral("insert into ") + table + u'(' + column + QStringLiteral(") values('N1')"));
        // After the clear, the first new row must get id 1; if only the rows were deleted, the
        // numbering could continue past the seeded ids.
        QCOMPARE(dm().scalar(QStringLiteral("select max(id) from ") + table).toInt(), 1);
        // Removes the probe row so that later comparisons see an empty table again.
        dm().exec(QStringLiteral("delete from ") + table);
    }

private slots:
    // Set once for the whole run, before any init creates a database.
    void initTestCase() { qputenv("CARWASH_ADMIN_PASSWORD", kAdminPassword); }
    void cleanupTestCase() { qunsetenv("CARWASH_ADMIN_PASSWORD"); }

    void init()
    {
        // Every test function and data row starts from a fresh database, with the operator set
        // before seeding and before the dialog opens.
        db_ = std::make_unique<TempDb>();
        dm().setOperatorName(QStringLiteral("管理员"));
        seed();
        frm_ = std::make_unique<ClearDataDialog>();
        frm_->show();
    }
    void cleanup()
    {
        // The dialog is destroyed before the database it uses.
        frm_.reset();
        db_.reset();
    }

    void itemsInTwoColumnsNoneChecked()
    {
        QCOMPARE(frm_->groupsList->count(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(frm_->groupsList->item(i)->text(), kItems[i]);
            QCOMPARE(frm_->groupsList->item(i)->checkState(), Qt::Unchecked);
        }
        // Two columns: the second item stands beside the first.
        const QRect first = frm_->groupsList->visualItemRect(frm_->groupsList->item(0));
        const QRect second = frm_->groupsList->visualItemRect(frm_->groupsList->item(1));
        // Equal tops, with the second item starting to the right of the first, mean the two items
        // sit side by side.
        QCOMPARE(second.top(), first.top());
        QVERIFY(second.left() > first.right());
    }

    // One row per item, named by its label, plus all six together and two items that are not
    // adjacent.
    void clearsEachGroupAlone_data()
    {
        QTest::addColumn<QList<int>>("items");
        for (int i = 0; i < 6; ++i)
            QTest::newRow(qPrintable(kItems[i])) << QList<int> { i };
        QTest::newRow("all six") << QList<int> { 0, 1, 2, 3, 4, 5 };
        QTest::newRow("two apart") << QList<int> { 1, 5 };
    }

    void clearsEachGroupAlone()
    {
        QFETCH(QList<int>, items);
        // Snapshots every table, so that items left unchecked can be shown to be untouched.
        QHash<QString, QString> before;
        for (const QStringList &tables : kTables)
            for (const QString &t : tables)
                before.insert(t, dump(t));

        check(items);
        ScriptedPrompt prompt;
        clearConfirmed(prompt);
        // Exactly one question and then one warning are shown, in that order, and the dialog stays
        // open.
        QCOMPARE(prompt.shown(),
            (QList<ScriptedPrompt::Shown> { { Prompt::Kind::Ask, "确定要清除所选项目资料吗？" },
                { Prompt::Kind::Warn, "被选项目相关数据已被清除！" } }));
        QVERIFY(frm_->isVisible());

        for (int i = 0; i < 6; ++i) {
            if (items.contains(i)) {
                verifyAtStart(i);
                // A failing QCOMPARE inside verifyAtStart returns only from that helper, so the
                // test stops here itself.
                if (QTest::currentTestFailed())
                    return;
            } else {
                for (const QString &t : kTables[i])
                    QCOMPARE(dump(t), before.value(t));
            }
        }
        // The checks stay as they were.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(frm_->groupsList->item(i)->checkState(), items.contains(i) ? Qt::Checked : Qt::Unchecked);
    }

    void clearingTwiceEqualsOnce()
    {
        check({ 0, 1, 2, 3, 4, 5 });
        ScriptedPrompt prompt;
        clearConfirmed(prompt);
        QStringList once;
        for (const char *t : { "cxda", "hyda", "hyxfjl", "hyczjl", "userk", "rootk", "xtcs" })
            once << columns(t) + u'\n' + dump(t).replace(QRegularExpression("\\$argon2[^|]*"), "<hash>");
        const QString schemaOnce = schemaText();
        clearConfirmed(prompt);
        QStringList twice;
        for (const char *t : { "cxda", "hyda", "hyxfjl", "hyczjl", "userk", "rootk", "xtcs" })
            twice << columns(t) + u'\n' + dump(t).replace(QRegularExpression("\\$argon2[^|]*"), "<hash>");
        QCOMPARE(twice, once);
        QCOMPARE(schemaText(), schemaOnce);
        for (int i = 0; i < 6; ++i)
            verifyAtStart(i);
    }

    // Even with nothing ticked, both messages appear and no data changes.
    void nothingCheckedStillTells()
    {
        const QString before = dump("cxda") + dump("hyda") + dump("userk") + dump("xtcs");
        ScriptedPrompt prompt;
        clearConfirmed(prompt);
        QCOMPARE(prompt.texts(), (QStringList { "确定要清除所选项目资料吗？", "被选项目相关数据已被清除！" }));
        QCOMPARE(dump("cxda") + dump("hyda") + dump("userk") + dump("xtcs"), before);
    }

    // Answering no shows only the question; the seeded two cxda rows and two userk rows remain.
    void cancelChangesNothing()
    {
        check({ 0, 1, 2, 3, 4, 5 });
        ScriptedPrompt prompt;
        prompt.answer(false);
        QTest::mouseClick(frm_->clearButton, Qt::LeftButton);
        QCOMPARE(prompt.texts(), QStringList { "确定要清除所选项目资料吗？" });
        QCOMPARE(rowCount("cxda"), 2);
        QCOMPARE(rowCount("userk"), 2);
    }

    // Each click flips every item's check state, so two clicks restore the starting states.
    void invertTwice()
    {
        frm_->groupsList->item(2)->setCheckState(Qt::Checked);
        QTest::mouseClick(frm_->invertButton, Qt::LeftButton);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(frm_->groupsList->item(i)->checkState(), i == 2 ? Qt::Unchecked : Qt::Checked);
        QTest::mouseClick(frm_->invertButton, Qt::LeftButton);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(frm_->groupsList->item(i)->checkState(), i == 2 ? Qt::Checked : Qt::Unchecked);
    }

    // Closing only hides the dialog, so the same object keeps its check states when shown again.
    void checksStayBetweenOpenings()
    {
        check({ 3 });
        QTest::mouseClick(frm_->closeButton, Qt::LeftButton);
        QVERIFY(!frm_->isVisible());
        frm_->show();
        QCOMPARE(frm_->groupsList->item(3)->checkState(), Qt::Checked);
    }

    void failingGroupKeepsItsOldData_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<QStringList>("cleared"); // groups before the failure
        QTest::addColumn<QStringList>("unchanged"); // the failing group and those after it

        // rootk becomes a view over the renamed table, so the group cannot be dropped. cxda, which
        // comes before it, is cleared, while userk, rootk_old and xtcs keep their rows; this shows
        // that groups run in list order and stop at the failure.
        QTest::newRow("rootk cannot be dropped")
            << QStringList { "alter table rootk rename to rootk_old", "create view rootk as select * from rootk_old" }
            << QList<int> { 0, 4, 5 } << QStringList { "cxda" } << QStringList { "userk", "rootk_old", "xtcs" };
        // Another table's index takes the name hyda needs, so group 1 fails first and hyczjl after
        // it is left as it was.
        QTest::newRow("hyda index name taken")
            << QStringList { "drop index ix_hyda_hykh", "create index ix_hyda_hykh on hyczjl(hykh)" }
            << QList<int> { 1, 3 } << QStringList {} << QStringList { "hyda", "hyczjl" };
    }

    void failingGroupKeepsItsOldData()
    {
        QFETCH(QStringList, setup);
        QFETCH(QList<int>, items);
        QFETCH(QStringList, cleared);
        QFETCH(QStringList, unchanged);
        for (const QString &sql : setup)
            dm().exec(sql);
        QHash<QString, QString> before;
        for (const QString &t : unchanged)
            before.insert(t, dump(t));

        check(items);
        ScriptedPrompt prompt;
        clearConfirmed(prompt);
        // The question is followed by one error message and no success warning.
        QCOMPARE(prompt.shown().size(), 2);
        QCOMPARE(prompt.shown().last().kind, Prompt::Kind::Error);
        QVERIFY(!prompt.texts().contains(QStringLiteral("被选项目相关数据已被清除！")));
        for (const QString &t : cleared)
            QCOMPARE(rowCount(t), 0);
        for (const QString &t : unchanged)
            QCOMPARE(dump(t), before.value(t));
        // In both data rows hyda is either unchecked or the failing group, so it keeps its one
        // seeded card.
        QCOMPARE(rowCount("hyda"), 1);
    }

    void otherOperatorLosesEveryRight()
    {
        dm().setOperatorName(QStringLiteral("李四"));
        // The seeded rootk row gives this operator the clear right before the clear runs.
        QVERIFY(dm().HasRight(QStringLiteral("清除资料")));
        check({ 4 });
        ScriptedPrompt prompt;
        clearConfirmed(prompt);
        // The operator name survives the clear, but none of the rights do, because only the
        // admin's rights row comes back.
        QCOMPARE(dm().operatorName(), QStringLiteral("李四"));
        for (const QString &r : kRights)
            QVERIFY2(!dm().HasRight(r), qPrintable(r));
        dm().setOperatorName(QStringLiteral("管理员"));
        for (const QString &r : kRights)
            QVERIFY2(dm().HasRight(r), qPrintable(r));
    }
};

CARWASH_TEST(TestClearData)
#include "test_cleardata.moc"
