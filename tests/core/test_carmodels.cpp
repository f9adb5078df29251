/*
 * Tests CarModels against a fresh TempDb per test, seeded by init with three names so every test
 * starts at a count of 3. The helpers read the cxda table directly, so the checks see exactly what
 * add, rename and remove stored, in id order.
 */
#include "core/carmodels.h"
#include "data/dmcode.h"
#include "support/seed.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

namespace {
// Reads every cxda name in id order, so a comparison checks both the stored text and the order the
// rows were added in.
QStringList stored()
{
    QStringList out;
    for (const QVariantMap &row : rowsOf(QStringLiteral("select * from cxda order by id")))
        out << row.value("cx").toString();
    return out;
}

// Looks a row up by its exact name; the QVariant goes straight to rename and remove.
QVariant idOf(const QString &name)
{
    return dm().scalar(QStringLiteral("select id from cxda where cx=:cx"), { { "cx", name } });
}
} // namespace

class CarModelsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

private slots:
    void init()
    {
        db_ = std::make_unique<TempDb>();
        for (const char *name : { "轿车", "越野车", "面包车" })
            CarModels::add(QString::fromUtf8(name));
    }
    void cleanup() { db_.reset(); }

    void addKeepsTheNameAsTyped()
    {
        QCOMPARE(CarModels::count(), 3);
        // The surrounding spaces and the apostrophe must come back unchanged, as the comparison
        // below requires.
        CarModels::add(QStringLiteral(" 跑车 "));
        CarModels::add(QStringLiteral("O'Neil's"));
        QCOMPARE(CarModels::count(), 5);
        QCOMPARE(stored(),
            (QStringList { QStringLiteral("轿车"), QStringLiteral("越野车"), QStringLiteral("面包车"),
                QStringLiteral(" 跑车 "), QStringLiteral("O'Neil's") }));
    }

    void renameAndRemoveTouchOnlyTheirRow()
    {
        CarModels::rename(idOf(QStringLiteral("越野车")), QStringLiteral("SUV "));
        QCOMPARE(stored(), (QStringList { QStringLiteral("轿车"), QStringLiteral("SUV "), QStringLiteral("面包车") }));
        CarModels::remove(idOf(QStringLiteral("轿车")));
        QCOMPARE(stored(), (QStringList { QStringLiteral("SUV "), QStringLiteral("面包车") }));
        QCOMPARE(CarModels::count(), 2);
        // An id no row holds changes nothing.
        CarModels::rename(99, QStringLiteral("x"));
        CarModels::remove(99);
        QCOMPARE(stored(), (QStringList { QStringLiteral("SUV "), QStringLiteral("面包车") }));
    }
};

CARWASH_TEST(CarModelsTest)
#include "test_carmodels.moc"
