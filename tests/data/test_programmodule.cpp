/*
 * Checks programModuleSymbol, which opens one of the program's shared modules by file name and
 * looks up a named entry in it, expecting null when either the module or the symbol is missing.
 * The second test also calls the entry points it finds. It checks that the function tables they
 * return have the members the test reads filled in.
 */
#include "charts/barchart.h"
#include "data/programmodule.h"
#include "print/receiptjob.h"
#include "support/testmain.h"

#include <QTest>

#include <dlfcn.h>

// The program's own modules are found beside it, where the build puts them.
class ProgramModuleTest : public QObject {
    Q_OBJECT
private slots:
    void findsItsModulesBesideTheProgram_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<bool>("found");
        QTest::newRow("charts") << "carwash_charts.so" << QByteArray("carwash_bar_charts") << true;
        QTest::newRow("receipts") << "carwash_print.so" << QByteArray("carwash_receipt_print") << true;
        QTest::newRow("xlsx reader") << "carwash_xlsx.so" << QByteArray("carwash_open_xlsx") << true;
        QTest::newRow("no such entry") << "carwash_charts.so" << QByteArray("carwash_no_such_entry") << false;
        QTest::newRow("no such module") << "carwash_nosuch.so" << QByteArray("carwash_bar_charts") << false;
    }
    void findsItsModulesBesideTheProgram()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, symbol);
        QFETCH(bool, found);
        // RTLD_NOW resolves all of a module's references at load, so an unresolved one fails here
        // and not at a later call. RTLD_LOCAL keeps the module's symbols out of reach of modules
        // loaded afterwards.
        QCOMPARE(programModuleSymbol(file, symbol.constData(), RTLD_NOW | RTLD_LOCAL) != nullptr, found);
    }

    // The entry points hand out what the screens call.
    void entryPointsHandOutTheirFunctions()
    {
        const auto charts = reinterpret_cast<BarChartEntry>(
            programModuleSymbol(QStringLiteral("carwash_charts.so"), "carwash_bar_charts", RTLD_NOW | RTLD_LOCAL));
        QVERIFY(charts && charts()->make && charts()->show);
        const auto print = reinterpret_cast<ReceiptPrintEntry>(
            programModuleSymbol(QStringLiteral("carwash_print.so"), "carwash_receipt_print", RTLD_NOW | RTLD_LOCAL));
        QVERIFY(print && print()->print && print()->printerNames);
    }
};

CARWASH_TEST(ProgramModuleTest)
#include "test_programmodule.moc"
