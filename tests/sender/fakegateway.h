#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <functional>

// An SMS gateway on 127.0.0.1 that records each request it takes and answers as a test says.
class FakeGateway : public QObject {
    Q_OBJECT
public:
    static constexpr int Hang = -1; // never answers
    static constexpr int Drop = -2; // closes the connection without answering
    static constexpr int Reset = -3; // resets the connection without answering

    // On `port`, or on a free one; over TLS with `tls` when it holds a certificate.
    explicit FakeGateway(quint16 port = 0, const QSslConfiguration &tls = {});
    ~FakeGateway() override;
    // By the request's number (from 1): an HTTP status, Hang, Drop or Reset.
    void setAnswer(std::function<int(int)> answer) { answer_ = std::move(answer); }
    QString url() const;
    quint16 port() const;
    int count() const { return int(forms.size()); }

    QList<QMap<QString, QString>> forms; // each request's decoded fields
    QList<QByteArray> targets; // each request's path and query, as sent
    int connections = 0;

private:
    void serve(QTcpSocket *socket);

    QTcpServer *server_;
    bool tls_;
    std::function<int(int)> answer_ = [](int) { return 200; };
};
