/*
 * Checks how ServiceItems keeps a service item in fwxm together with its price rows in cxfwxmjg,
 * one for each car model in cxda. Each test starts from a fresh temporary database and adds
 * models. It then adds, saves, prices or deletes items and compares the tables through itemRows
 * and priceRows. The cases show several rules: adding writes one row per distinct model, and
 * saving again only fills in missing models or a new name. Blanks are trimmed on price rows only,
 * and deleting matches names exactly. A failure midway leaves both tables as they were, and
 * overlong names and codes are refused.
 */
#include "core/serviceitems.h"
#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

using ServiceItems::Item;

namespace {

// The test texts are plain digits, so Latin-1 decoding is enough; they must parse, since the
// optional is dereferenced.
Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// Keeps a null column apart from an empty text, which the unnamed-model case needs.
QString shown(const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }

// Every price row as "item|model|code|price", in the order written.
QStringList priceRows()
{
    QStringList out;
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from cxfwxmjg order by id")))
        out << shown(r["fwxmmc"]) + u'|' + shown(r["cx"]) + u'|' + shown(r["pyjm"]) + u'|'
                + Money::fromDbOrZero(r["jg"]).toPlainString();
    return out;
}

QStringList itemRows()
{
    QStringList out;
    for (const QVariantMap &r : rowsOf(QStringLiteral("select * from fwxm order by id")))
        out << shown(r["fwxmmc"]) + u'|' + shown(r["pyjm"]) + u'|' + Money::fromDbOrZero(r["jg"]).toPlainString();
    return out;
}

void addModels(const QVariantList &names)
{
    for (const QVariant &name : names)
        dm().exec(QStringLiteral("insert into cxda(cx) values(:cx)"), { { "cx", name } });
}

const QVariantList kThreeModels = { QStringLiteral("轿车"), QStringLiteral("越野车"), QStringLiteral("商务车") };

} // namespace

class ServiceItemsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    void savingGivesEachModelOneRow_data()
    {
        QTest::addColumn<QVariantList>("models");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("three models") << kThreeModels
                                      << QStringList { "洗车|轿车|XC|25", "洗车|越野车|XC|25", "洗车|商务车|XC|25" };
        QTest::newRow("a model listed twice")
            << QVariantList { "轿车", "越野车", "轿车" } << QStringList { "洗车|轿车|XC|25", "洗车|越野车|XC|25" };
        QTest::newRow("an unnamed and an empty model")
            << QVariantList { QVariant(), "", QVariant() } << QStringList { "洗车|<null>|XC|25", "洗车||XC|25" };
        // With no models the item is still saved, with no price rows.
        QTest::newRow("no models") << QVariantList() << QStringList();
    }
    void savingGivesEachModelOneRow()
    {
        QFETCH(QVariantList, models);
        QFETCH(QStringList, rows);
        addModels(models);

        const QVariant id = ServiceItems::addItem({ "洗车", "XC", money("25") });
        QCOMPARE(priceRows(), rows);
        // Saving unchanged values writes no further price rows.
        ServiceItems::saveItem(id, { "洗车", "XC", money("25") });
        QCOMPARE(priceRows(), rows);
        QCOMPARE(itemRows(), QStringList { "洗车|XC|25" });
    }

    void savingAgainLeavesExistingRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("newModel");
        QTest::addColumn<QStringList>("rows");

        // Before: 洗车 at 25 for three models, the 越野车 price changed to 30.
        const QStringList before = { "洗车|轿车|XC|25", "洗车|越野车|XC|30", "洗车|商务车|XC|25" };
        // A new reference price of 40 reaches no existing row, so 25 and the hand-set 30 stay.
        QTest::newRow("reference price changed") << "洗车"
                                                 << "XC"
                                                 << "" << before;
        // Even the code of the existing rows stays XC.
        QTest::newRow("code changed") << "洗车"
                                      << "QX"
                                      << "" << before;
        // Only the model added afterwards gets a row, at the new price of 40.
        QTest::newRow("model added afterwards") << "洗车"
                                                << "XC"
                                                << "面包车" << (QStringList(before) << "洗车|面包车|XC|40");
        // A new name gets a row for each model at 40 with the new code, and the rows of the old
        // name stay.
        QTest::newRow("renamed") << "精洗"
                                 << "JX"
                                 << ""
                                 << (QStringList(before) << "精洗|轿车|JX|40"
                                                         << "精洗|越野车|JX|40"
                                                         << "精洗|商务车|JX|40");
    }
    void savingAgainLeavesExistingRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, newModel);
        QFETCH(QStringList, rows);
        addModels(kThreeModels);
        const QVariant id = ServiceItems::addItem({ "洗车", "XC", money("25") });
        // Picks the 越野车 row by its model, the only one there, and gives it 30.
        ServiceItems::savePrice(rowOf(QStringLiteral("select id from cxfwxmjg where cx='越野车'"))["id"], money("30"));
        if (!newModel.isEmpty())
            addModels({ newModel });

        ServiceItems::saveItem(id, { name, code, money("40") });

        QCOMPARE(priceRows(), rows);
        QCOMPARE(itemRows(), QStringList { name + u'|' + code + QStringLiteral("|40") });
    }

    void blanksStayOnTheItemOnly()
    {
        addModels({ "轿车" });
        ServiceItems::addItem({ " 洗车\t ", "  XC ", money("25.5") });
        // The item row keeps the blanks and the tab as typed, while its price row gets the trimmed
        // name and code.
        QCOMPARE(itemRows(), QStringList { " 洗车\t |  XC |25.5" });
        QCOMPARE(priceRows(), QStringList { "洗车|轿车|XC|25.5" });
    }

    void deletingTakesTheRowsOfItsName_data()
    {
        QTest::addColumn<QStringList>("items"); // the first is deleted
        QTest::addColumn<QStringList>("rows");

        // Deleting 洗车 takes the three rows named exactly 洗车, including the 旧车型 one, and leaves the
        // hand row named ' 洗车 '.
        QTest::newRow("only item of its name") << QStringList { "洗车",
            "打蜡" } << QStringList { "打蜡|轿车|DL|10", "打蜡|越野车|DL|10", " 洗车 |轿车|XC|5" };
        // An item stored as ' 洗车 ' takes both the rows under the trimmed name and the hand row
        // under its name as stored.
        QTest::newRow("name stored with blanks")
            << QStringList { " 洗车 ", "打蜡" } << QStringList { "打蜡|轿车|DL|10", "打蜡|越野车|DL|10" };
        // While another item has the same name, or one that trims to it, every price row stays;
        // that item's own addItem wrote no second row for 轿车 or 越野车.
        QTest::newRow("another item of the same name keeps them") << QStringList { "洗车",
            "洗车" } << QStringList { "洗车|轿车|XC|10", "洗车|越野车|XC|10", "洗车|旧车型|XC|5", " 洗车 |轿车|XC|5" };
        QTest::newRow("the same name with blanks keeps them") << QStringList { "洗车",
            " 洗车" } << QStringList { "洗车|轿车|XC|10", "洗车|越野车|XC|10", "洗车|旧车型|XC|5", " 洗车 |轿车|XC|5" };
        // Matching is on the whole name, so the rows of 精洗车 stay.
        QTest::newRow("a name that only contains it does not") << QStringList { "洗车",
            "精洗车" } << QStringList { "精洗车|轿车|JXC|10", "精洗车|越野车|JXC|10", " 洗车 |轿车|XC|5" };
    }
    void deletingTakesTheRowsOfItsName()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, rows);
        addModels({ "轿车", "越野车" });
        // Rows of a model since deleted, and one made by hand under the name as stored.
        dm().exec(QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,pyjm,jg) values('洗车','旧车型','XC',50000)"));
        dm().exec(QStringLiteral("insert into cxfwxmjg(fwxmmc,cx,pyjm,jg) values(' 洗车 ','轿车','XC',50000)"));
        QVariant first;
        for (const QString &name : items) {
            // Items are added with no code, and the updates below give each name its code so the
            // expected rows can show it.
            const QVariant id = ServiceItems::addItem({ name, QString(), money("10") });
            // Remembers the first id only, since that item is the one deleted.
            if (!first.isValid())
                first = id;
        }
        dm().exec(QStringLiteral("update cxfwxmjg set pyjm=:code where fwxmmc=:name"),
            { { "code", QStringLiteral("DL") }, { "name", QStringLiteral("打蜡") } });
        dm().exec(QStringLiteral("update cxfwxmjg set pyjm=:code where fwxmmc=:name"),
            { { "code", QStringLiteral("JXC") }, { "name", QStringLiteral("精洗车") } });
        dm().exec(QStringLiteral("update cxfwxmjg set pyjm='XC' where fwxmmc='洗车'"));

        ServiceItems::deleteItem(first);

        QCOMPARE(rowCount(QStringLiteral("fwxm")), items.size() - 1);
        QCOMPARE(rowCount(QStringLiteral("fwxm"), QStringLiteral("id=") + first.toString()), 0);
        QStringList left = priceRows();
        // Both sides are sorted, so the comparison ignores the order in which rows were written.
        left.sort();
        rows.sort();
        QCOMPARE(left, rows);
    }

    void failureMidwayWritesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("when");

        QTest::newRow("add: second price row") << "add" << "before insert" << "cxfwxmjg" << "new.cx='越野车'";
        // Saving adds the two missing model rows, and the failure on 越野车 must undo any other row
        // already written.
        QTest::newRow("save: second price row") << "save" << "before insert" << "cxfwxmjg" << "new.cx='越野车'";
        QTest::newRow("delete: price rows") << "delete" << "before delete" << "cxfwxmjg" << "";
        QTest::newRow("delete: item row") << "delete" << "before delete" << "fwxm" << "";
    }
    void failureMidwayWritesNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, timing);
        QFETCH(QString, table);
        QFETCH(QString, when);
        addModels({ "轿车" });
        // Added while only 轿车 exists, so the item starts with one price row; 商务车 and 越野车 come
        // after it and have none.
        const QVariant id = ServiceItems::addItem({ "洗车", "XC", money("25") });
        addModels({ "商务车", "越野车" });
        // These are the tables as they stand before the refused write; each operation must throw
        // DbError and leave both exactly like this.
        const QStringList items = itemRows();
        const QStringList prices = priceRows();
        refuseWrites(QStringLiteral("boom"), timing, table, when);

        // The lambda is called on the spot, so the if-else chain runs as the single expression the
        // macro takes.
        QVERIFY_THROWS_EXCEPTION(DbError, [&] {
            if (operation == QLatin1String("add"))
                ServiceItems::addItem({ "打蜡", "DL", money("10") });
            else if (operation == QLatin1String("save"))
                ServiceItems::saveItem(id, { "精洗", "JX", money("30") });
            else
                ServiceItems::deleteItem(id);
        }());

        QCOMPARE(itemRows(), items);
        QCOMPARE(priceRows(), prices);
        // The connection is left usable, with no transaction open.
        allowWrites(QStringLiteral("boom"), table);
        // With writes allowed again, the same save succeeds and adds rows for 商务车 and 越野车, giving
        // 1 + 2 = 3 rows.
        ServiceItems::saveItem(id, { "洗车", "XC", money("25") });
        QCOMPARE(rowCount(QStringLiteral("cxfwxmjg")), 3);
    }

    void overlongTextIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("refusal");

        // Texts exactly at the limit, 100 for the name and 255 for the code, pass; one more
        // character is refused with the message.
        QTest::newRow("name at its limit") << QString(100, u'洗') << "XC"
                                           << "";
        QTest::newRow("code at its limit") << "洗车" << QString(255, u'X') << "";
        QTest::newRow("name too long") << QString(101, u'洗') << "XC"
                                       << "服务项目名称不能超过100个字符，未能保存。";
        QTest::newRow("code too long") << "洗车" << QString(256, u'X') << "拼音简码不能超过255个字符，未能保存。";
    }
    void overlongTextIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, refusal);
        addModels({ "轿车" });
        const QVariant id = ServiceItems::addItem({ "打蜡", "DL", money("10") });

        // Each text is tried both by adding a new item and by saving over 打蜡.
        for (const bool adding : { true, false }) {
            QString error;
            try {
                if (adding)
                    ServiceItems::addItem({ name, code, money("25") });
                else
                    ServiceItems::saveItem(id, { name, code, money("25") });
            } catch (const AppError &e) {
                // error stays empty when nothing is thrown, which is what the rows at the limit
                // expect.
                error = e.text();
            }
            QCOMPARE(error, refusal);
        }
        // Worked for a text that is taken: the add makes a second item with a 轿车 row, and the save
        // renames 打蜡 to the same name, whose 轿车 row already exists. That gives 2 items, none named
        // 打蜡, and 2 price rows; when refused, there is 1 of each.
        QCOMPARE(itemRows().size(), refusal.isEmpty() ? 2 : 1);
        QCOMPARE(rowCount(QStringLiteral("fwxm"), QStringLiteral("fwxmmc='打蜡'")), refusal.isEmpty() ? 0 : 1);
        QCOMPARE(rowCount(QStringLiteral("cxfwxmjg")), refusal.isEmpty() ? 2 : 1);
    }
};

CARWASH_TEST(ServiceItemsTest)
#include "test_serviceitems.moc"
