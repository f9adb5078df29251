/*
 * Starts one desk process per argument list, waits until every desk has printed "ready", then
 * writes "go" to each so they start together, and collects each desk's standard output after it
 * exits cleanly. At the first step that goes wrong, the running test is failed and an empty list
 * comes back.
 */
#include "support/deskprocess.h"

#include <QProcess>
#include <QTest>
#include <memory>
#include <vector>

namespace {
// Every early return goes through here, so a caller gets an empty list, never a partial one.
QList<QByteArray> failed(const char *why)
{
    QTest::qFail(why, __FILE__, __LINE__);
    return {};
}
} // namespace

QList<QByteArray> runDesksTogether(const QList<QStringList> &arguments)
{
    const QString worker = QString::fromLocal8Bit(qgetenv("CARWASH_TEST_DESK"));
    if (worker.isEmpty())
        return failed("CARWASH_TEST_DESK names the desk program (CTest sets it)");
    std::vector<std::unique_ptr<QProcess>> desks;
    for (const QStringList &args : arguments) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(worker, args);
        if (!p->waitForStarted())
            return failed("a desk did not start");
        desks.push_back(std::move(p));
    }
    // The "ready" line is consumed here, so the output gathered later starts after it.
    for (auto &p : desks)
        if (!p->waitForReadyRead(60000) || p->readLine().trimmed() != "ready")
            return failed("a desk did not open the shop");
    // Each desk gets "go" only once all are ready; closing the write channel then ends its input.
    for (auto &p : desks) {
        p->write("go\n");
        if (!p->waitForBytesWritten())
            return failed("a desk was not told to go");
        p->closeWriteChannel();
    }
    QList<QByteArray> out;
    for (auto &p : desks) {
        if (!p->waitForFinished(120000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return failed("a desk did not finish");
        out << p->readAllStandardOutput();
    }
    return out;
}
