#include "app/senderstart.h"
#include "data/shopfolder.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A stand-in program that notes its name, arguments and working folder in the log, then ends with
// the given exit code.
void writeFake(const QString &path, const QString &name, const QString &log, int exitCode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        QStringLiteral("#!/bin/sh\necho \"%1 $* in $(pwd)\" >> '%2'\nexit %3\n").arg(name, log).arg(exitCode).toUtf8());
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList readLog(const QString &log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

// Which sender starts after a login, and how: the user's systemd where the package put the unit,
// the shop's own or the one beside the program otherwise, and that one again when systemd refuses.
class SenderStartTest : public QObject {
    Q_OBJECT
private slots:
    void startsTheRightSender_data()
    {
        QTest::addColumn<bool>("unit"); // the unit lies in the package's place
        QTest::addColumn<int>("systemctlExit"); // -1: no systemctl at all
        QTest::addColumn<bool>("shopHasOwn"); // a SendMSG in the shop's folder
        QTest::addColumn<QStringList>("expected"); // the log; SHOP: the shop's folder, UNIT: its unit
        const QString unit = QStringLiteral("UNIT");
        QTest::newRow("from source, shop's own") << false << 0 << true << QStringList { "shop-sender  in SHOP" };
        QTest::newRow("from source, beside the program")
            << false << 0 << false << QStringList { "program-sender  in SHOP" };
        QTest::newRow("installed") << true << 0 << false
                                   << QStringList { "systemctl --user --no-block start " + unit + " in *" };
        QTest::newRow("installed, no user session")
            << true << 1 << false
            << QStringList { "systemctl --user --no-block start " + unit + " in *", "program-sender  in SHOP" };
        QTest::newRow("installed, no systemctl") << true << -1 << false << QStringList { "program-sender  in SHOP" };
    }
    void startsTheRightSender()
    {
        QFETCH(bool, unit);
        QFETCH(int, systemctlExit);
        QFETCH(bool, shopHasOwn);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log"));
        const QString shop = dir.filePath(QStringLiteral("洗车 shop-1"));
        const QString programs = dir.filePath(QStringLiteral("usr/bin"));
        const QString path = dir.filePath(QStringLiteral("path"));
        QVERIFY(QDir().mkpath(shop));
        QVERIFY(QDir().mkpath(path));
        writeFake(QDir(programs).filePath(QStringLiteral("SendMSG")), QStringLiteral("program-sender"), log, 0);
        if (shopHasOwn)
            writeFake(QDir(shop).filePath(QStringLiteral("SendMSG")), QStringLiteral("shop-sender"), log, 0);
        if (unit)
            writeFake(dir.filePath(QStringLiteral("usr/lib/systemd/user/carwash-sendmsg@.service")), QString(), log, 0);
        if (systemctlExit >= 0)
            writeFake(
                QDir(path).filePath(QStringLiteral("systemctl")), QStringLiteral("systemctl"), log, systemctlExit);
        // systemctl is looked up when it is started; the fakes need no PATH of their own.
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(path));
        startSender(shop, programs);
        qputenv("PATH", oldPath);
        QTRY_COMPARE(readLog(log).size(), expected.size());
        QTest::qWait(300); // and nothing more follows
        // The unit's name for a folder is checked against systemd-escape's in the data tests.
        for (QString &line : expected)
            line.replace(QStringLiteral("UNIT"), ShopFolder::senderUnit(shop)).replace(QStringLiteral("SHOP"), shop);
        // Where systemctl runs does not matter.
        QStringList got = readLog(log);
        for (qsizetype i = 0; i < got.size(); ++i)
            if (expected.value(i).endsWith(QStringLiteral(" in *")))
                got[i] = got[i].left(got[i].lastIndexOf(QStringLiteral(" in "))) + QStringLiteral(" in *");
        QCOMPARE(got, expected);
    }
};

CARWASH_TEST(SenderStartTest)
#include "test_senderstart.moc"
