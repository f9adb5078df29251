#include "fakegateway.h"

#include <QTcpSocket>
#include <QUrl>

FakeGateway::FakeGateway()
{
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("the fake gateway cannot listen");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString FakeGateway::url() const { return QStringLiteral("http://127.0.0.1:%1/sms/send").arg(server_.serverPort()); }

void FakeGateway::serve(QTcpSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype head = buffer.indexOf("\r\n\r\n");
    if (head < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray &line : buffer.left(head).split('\n'))
        if (line.trimmed().toLower().startsWith("content-length:"))
            length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    if (buffer.size() < head + 4 + length || socket->property("seen").toBool())
        return;
    socket->setProperty("seen", true);
    QMap<QString, QString> form;
    for (QByteArray pair : buffer.mid(head + 4, length).split('&')) {
        pair.replace('+', ' ');
        const qsizetype eq = pair.indexOf('=');
        form.insert(QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    forms << form;
    const int status = answer_(count());
    if (status == Hang)
        return;
    socket->write(
        QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok").arg(status).toLatin1());
    socket->disconnectFromHost();
}
