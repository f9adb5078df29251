#include "sender/gateway.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

namespace {
int millis(const QSettings &ini, const char *key, int fallback, int min, int max)
{
    bool ok = false;
    const double seconds = ini.value(QLatin1String(key)).toString().trimmed().toDouble(&ok);
    if (!ok)
        return fallback;
    return int(qBound(double(min), seconds * 1000.0, double(max)));
}

QByteArray formField(const char *name, const QString &value)
{
    // Percent-encoded UTF-8 with nothing left bare but letters, digits and -._~, so a '+' or '&'
    // in a text reaches the gateway as itself.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}
} // namespace

GatewaySettings GatewaySettings::read(const QString &iniPath)
{
    GatewaySettings g;
    QSettings ini(iniPath, QSettings::IniFormat);
    // An unquoted comma makes QSettings read a list; a web address may hold one.
    const QVariant raw = ini.value(QStringLiteral("gateway/url"));
    const QString url
        = (raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(u',') : raw.toString()).trimmed();
    const QUrl parsed(url, QUrl::StrictMode);
    if (!url.isEmpty() && parsed.isValid()
        && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https")))
        g.url = parsed;
    ini.beginGroup(QStringLiteral("gateway"));
    g.timeoutMs = millis(ini, "timeout", g.timeoutMs, 100, 600000);
    g.backoffMs = millis(ini, "backoff", g.backoffMs, 0, 600000);
    bool ok = false;
    const int retries = ini.value(QStringLiteral("retries")).toString().trimmed().toInt(&ok);
    if (ok)
        g.retries = qBound(0, retries, 10);
    ini.endGroup();
    g.pollMs = millis(ini, "sender/poll", g.pollMs, 50, 600000);
    return g;
}

SendOutcome postMessage(QNetworkAccessManager &net, const GatewaySettings &gateway, const QString &account,
    const QString &password, const QString &mobile, const QString &text)
{
    QNetworkRequest request(gateway.url);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    // The gateway decides; a redirect elsewhere would carry the password along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = formField("account", account) + '&' + formField("password", password) + '&'
        + formField("mobile", mobile) + '&' + formField("text", text);

    QNetworkReply *reply = net.post(request, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(gateway.timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    timer.stop();

    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (code.isValid() && !timedOut) {
        const int status = code.toInt();
        if (status >= 200 && status < 300)
            return { QStringLiteral("1.发送成功"), false };
        // The gateway refused it; a server-side failure or throttling may pass on a later try.
        return { QStringLiteral("2.发送失败：HTTP %1").arg(status), status >= 500 || status == 429 || status == 408 };
    }
    if (timedOut)
        return { QStringLiteral("2.发送结果未知：短信网关无应答（超时）"), false };
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return { QStringLiteral("2.发送失败：无法连接短信网关"), true };
    case QNetworkReply::SslHandshakeFailedError:
        return { QStringLiteral("2.发送失败：短信网关证书无效"), false };
    default:
        // The request may have reached the gateway before the connection broke.
        return { QStringLiteral("2.发送结果未知：与短信网关的连接中断"), false };
    }
}
