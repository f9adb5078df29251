#include "data/dberror.h"
#include "data/dmcode.h"
#include "data/engine.h"
#include "data/sql.h"
#include "support/tempdb.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <memory>

// A session the server ends (shut down, restarted, ended by an administrator) answers the next
// statement with the server's own English: the operator reads the connection message naming the
// server instead, whatever the statement and whichever way it went.
class ConnectionLossTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDb> db_;

    static QString expectedMessage()
    {
        // The cluster's socket folder and this process's database.
        const QString host = QRegularExpression(QStringLiteral("host=(\\S+)"))
                                 .match(QString::fromLocal8Bit(qgetenv("CARWASH_TEST_PG")))
                                 .captured(1);
        return QStringLiteral("与数据库服务器的连接中断，请检查网络后重试。（服务器：%1/t_%2）")
            .arg(host)
            .arg(QCoreApplication::applicationPid());
    }

    // Ends the data module's session from another connection and waits for it to go.
    static void endSession()
    {
        const int pid = Engines::sessionOf(dm().db());
        QVERIFY(pid != 0);
        QVERIFY(endServerSession(pid));
    }

private slots:
    void init() { db_ = std::make_unique<TempDb>(); }
    void cleanup() { db_.reset(); }

    void everyStatementSaysTheServerIsGone_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("begin") << QStringLiteral("begin") << false;
        QTest::newRow("kept, idle") << QStringLiteral("kept") << false;
        QTest::newRow("kept, in a transaction") << QStringLiteral("kept") << true;
        QTest::newRow("through QPSQL, idle") << QStringLiteral("qpsql") << false;
        QTest::newRow("through QPSQL, in a transaction") << QStringLiteral("qpsql") << true;
        QTest::newRow("commit") << QStringLiteral("commit") << true;
    }
    void everyStatementSaysTheServerIsGone()
    {
        if (!testOnServer())
            QSKIP("only a server ends a session; a file has none");
        QFETCH(QString, statement);
        QFETCH(bool, inTransaction);
        const QSqlDatabase db = dm().db();
        const Params values = { { "rq", QStringLiteral("2025-06-02 12:00:00") }, { "dz", QStringLiteral("测试") } };
        QString error;
        try {
            std::unique_ptr<Transaction> tx;
            if (inTransaction)
                tx = std::make_unique<Transaction>(db);
            endSession();
            if (statement == QLatin1String("begin"))
                Transaction begun(db);
            else if (statement == QLatin1String("kept"))
                Sql::run(db, QStringLiteral("insert into czrz(rq,dz) values(:rq,:dz)"), values);
            else if (statement == QLatin1String("qpsql"))
                Sql::exec(db, QStringLiteral("insert into czrz(rq,dz) values(:rq,:dz)"), values);
            else
                tx->commit();
        } catch (const AppError &e) {
            error = e.text();
        }
        QCOMPARE(error, expectedMessage());
        // The next use opens the connection anew by itself.
        QCOMPARE(rowCount(QStringLiteral("czrz")), 0);
    }
};

CARWASH_TEST(ConnectionLossTest)
#include "test_connectionloss.moc"
