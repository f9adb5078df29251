#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>

// An SMS gateway on 127.0.0.1 that records each form it is sent and answers as a test says.
class FakeGateway : public QObject {
    Q_OBJECT
public:
    static constexpr int Hang = -1; // never answers

    FakeGateway();
    // By the request's number (from 1): an HTTP status, or Hang.
    void setAnswer(std::function<int(int)> answer) { answer_ = std::move(answer); }
    QString url() const;
    int count() const { return int(forms.size()); }

    QList<QMap<QString, QString>> forms; // each request's decoded fields

private:
    void serve(QTcpSocket *socket);

    QTcpServer server_;
    std::function<int(int)> answer_ = [](int) { return 200; };
};
