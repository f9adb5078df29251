/*
 * Stands in for an SMS gateway on localhost, over plain HTTP or over TLS. The constructor listens
 * and hands each accepted socket to serve. serve keeps the socket's bytes on the socket itself
 * until the headers and the Content-Length body have arrived. It then records the request target
 * and the decoded form fields, and asks the answer function for a verdict by the request's 1-based
 * number. Tests read back the forms, targets and connections counters it fills.
 */
#include "fakegateway.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <sys/socket.h>

FakeGateway::FakeGateway(quint16 port, const QSslConfiguration &tls)
    : tls_(!tls.localCertificate().isNull())
{
    if (tls_) {
        auto *ssl = new QSslServer(this);
        ssl->setSslConfiguration(tls);
        server_ = ssl;
    } else {
        server_ = new QTcpServer(this);
    }
    if (!server_->listen(QHostAddress::LocalHost, port))
        qFatal("the fake gateway cannot listen");
    // A plain server hands its sockets over at once; a TLS one after the handshake.
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            ++connections;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // Bytes that came in before the readyRead connection was made would otherwise wait for
            // a readyRead that may not come again.
            if (socket->bytesAvailable() > 0)
                serve(socket);
        }
    });
}

FakeGateway::~FakeGateway() { server_->close(); }

quint16 FakeGateway::port() const { return server_->serverPort(); }

QString FakeGateway::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2/sms/send").arg(tls_ ? "https" : "http").arg(port());
}

void FakeGateway::serve(QTcpSocket *socket)
{
    // The partial request lives in a dynamic property of the socket, so each connection keeps its
    // own buffer without a map in the class.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype head = buffer.indexOf("\r\n\r\n");
    if (head < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray &line : buffer.left(head).split('\n'))
        if (line.trimmed().toLower().startsWith("content-length:"))
            length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    // The "seen" flag keeps a request from being recorded twice when more bytes arrive after it
    // was complete.
    if (buffer.size() < head + 4 + length || socket->property("seen").toBool())
        return;
    socket->setProperty("seen", true);
    // From a request line "POST /sms/send HTTP/1.1" this keeps "/sms/send", including any query.
    targets << buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
    QMap<QString, QString> form;
    for (QByteArray pair : buffer.mid(head + 4, length).split('&')) {
        pair.replace('+', ' ');
        const qsizetype eq = pair.indexOf('=');
        form.insert(QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    forms << form;
    // forms already holds this request, so the first request asks the answer function with 1.
    const int status = answer_(count());
    if (status == Hang)
        return;
    if (status == Drop) {
        socket->disconnectFromHost();
        return;
    }
    if (status == Reset) {
        const linger now { 1, 0 }; // closing sends a reset, not an orderly end
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        socket->abort();
        return;
    }
    socket->write(
        QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok").arg(status).toLatin1());
    socket->disconnectFromHost();
}
