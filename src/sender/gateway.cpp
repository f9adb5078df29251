#include "sender/gateway.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
int millis(const QSettings &ini, const char *key, int fallback, int min, int max)
{
    bool ok = false;
    const double seconds = ini.value(QLatin1String(key)).toString().trimmed().toDouble(&ok);
    if (!ok)
        return fallback;
    return int(qBound(double(min), seconds * 1000.0, double(max)));
}

// url= of [gateway] to the end of its line: QSettings would take ';' and '#' for a comment and
// ',' for a list, and a web address may hold any of them.
QString iniUrl(const QString &iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString section;
    QString url;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        line = line.trimmed();
        if (line.startsWith(u'[') && line.contains(u']')) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
            continue;
        }
        if (line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && section == QLatin1String("gateway") && line.left(eq).trimmed() == QLatin1String("url"))
            url = line.mid(eq + 1).trimmed();
    }
    if (url.size() >= 2 && url.startsWith(u'"') && url.endsWith(u'"'))
        url = url.mid(1, url.size() - 2).trimmed();
    return url;
}

QByteArray formField(const char *name, const QString &value)
{
    // Percent-encoded UTF-8 with nothing left bare but letters, digits and -._~, so a '+' or '&'
    // in a text reaches the gateway as itself.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

QByteArray requestBytes(const QUrl &url, const QByteArray &body)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    // Connection: close, and the socket is dropped afterwards: no connection is ever reused, so
    // nothing can be sent again on one the gateway closed.
    return "POST " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nContent-Type: application/x-www-form-urlencoded; charset=UTF-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\nUser-Agent: SendMSG\r\n\r\n" + body;
}

// The status of the final answer in what has come so far: 0 while it is incomplete, -1 when it
// is no HTTP answer. Interim 1xx answers are passed over.
int finalStatus(const QByteArray &received)
{
    qsizetype at = 0;
    for (;;) {
        const qsizetype eol = received.indexOf("\r\n", at);
        if (eol < 0)
            return received.size() - at > 1024 ? -1 : 0;
        const QList<QByteArray> parts = received.mid(at, eol - at).split(' ');
        bool ok = false;
        const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
        if (!parts[0].startsWith("HTTP/1.") || !ok || status < 100 || status > 999)
            return -1;
        if (status >= 200)
            return status;
        const qsizetype end = received.indexOf("\r\n\r\n", at);
        if (end < 0)
            return 0;
        at = end + 4;
    }
}

SendOutcome outcomeOf(int status)
{
    if (status >= 200 && status < 300)
        return { QStringLiteral("1.发送成功") };
    // A server-side failure may come after the message went out; sending it again could send it twice.
    if (status >= 500)
        return { QStringLiteral("2.发送结果未知：HTTP %1").arg(status) };
    return { QStringLiteral("2.发送失败：HTTP %1").arg(status) };
}
} // namespace

GatewaySettings GatewaySettings::read(const QString &iniPath)
{
    GatewaySettings g;
    const QString url = iniUrl(iniPath);
    const QUrl parsed(url, QUrl::StrictMode);
    if (!url.isEmpty() && parsed.isValid() && !parsed.host().isEmpty()
        && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https")))
        g.url = parsed;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("gateway"));
    g.timeoutMs = millis(ini, "timeout", g.timeoutMs, 100, 600000);
    g.backoffMs = millis(ini, "backoff", g.backoffMs, 0, 600000);
    const QString ca = ini.value(QStringLiteral("cacert")).toString().trimmed();
    if (!ca.isEmpty())
        g.extraCa = QSslCertificate::fromPath(QFileInfo(iniPath).dir().filePath(ca));
    ini.endGroup();
    g.pollMs = millis(ini, "sender/poll", g.pollMs, 50, 600000);
    return g;
}

QString GatewaySettings::shownUrl() const
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}

SendOutcome postMessage(const GatewaySettings &gateway, const QString &account, const QString &password,
    const QString &mobile, const QString &text)
{
    const QUrl &url = gateway.url;
    const bool tls = url.scheme() == QLatin1String("https");
    const QByteArray request = requestBytes(url,
        formField("account", account) + '&' + formField("password", password) + '&' + formField("mobile", mobile) + '&'
            + formField("text", text));

    std::unique_ptr<QTcpSocket> socket;
    if (tls) {
        auto ssl = std::make_unique<QSslSocket>(); // verifies the certificate and the host name
        if (!gateway.extraCa.isEmpty()) {
            QSslConfiguration config = ssl->sslConfiguration();
            config.setCaCertificates(QSslConfiguration::systemCaCertificates() + gateway.extraCa);
            ssl->setSslConfiguration(config);
        }
        socket = std::move(ssl);
    } else
        socket = std::make_unique<QTcpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool written = false; // from here on the gateway may have the message
    bool timedOut = false;
    bool certificate = false;
    QByteArray received;
    int status = 0;

    const auto send = [&] {
        written = true;
        socket->write(request);
        timer.start(gateway.timeoutMs); // the answer gets the whole wait of its own
    };
    const auto read = [&] {
        received += socket->readAll();
        status = finalStatus(received);
        if (status != 0)
            loop.quit();
    };
    if (tls) {
        auto *ssl = static_cast<QSslSocket *>(socket.get());
        QObject::connect(ssl, &QSslSocket::encrypted, &loop, send);
        QObject::connect(ssl, &QSslSocket::sslErrors, &loop, [&] { certificate = true; });
    } else {
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, send);
    }
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, read);
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });

    timer.start(gateway.timeoutMs);
    if (tls)
        static_cast<QSslSocket *>(socket.get())->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        socket->connectToHost(url.host(), quint16(url.port(80)));
    if (socket->state() != QAbstractSocket::UnconnectedState) // else it failed at once
        loop.exec();
    timer.stop();
    if (status == 0 && socket->bytesAvailable() > 0)
        read();
    socket->abort();

    if (status > 0)
        return outcomeOf(status);
    if (status < 0)
        return { QStringLiteral("2.发送结果未知：短信网关的应答无法识别") };
    if (written) {
        if (timedOut)
            return { QStringLiteral("2.发送结果未知：短信网关无应答（超时）") };
        return { QStringLiteral("2.发送结果未知：与短信网关的连接中断") };
    }
    // Nothing was written: refused, no such host, no route, no connection within the wait, or a
    // certificate that does not hold (it may be mended; meanwhile nothing goes out).
    if (certificate)
        return { QStringLiteral("2.发送失败：短信网关证书无效"), true };
    return { QStringLiteral("2.发送失败：无法连接短信网关"), true };
}
