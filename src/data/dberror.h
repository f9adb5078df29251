#pragma once

#include <QString>
#include <stdexcept>

// An error the operation cannot go on from; the application's error report shows its text.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &text)
        : std::runtime_error(text.toStdString())
        , text_(text)
    {
    }
    const QString &text() const { return text_; }

private:
    QString text_;
};

// A failed prepare or exec, with the statement that failed.
class DbError : public AppError {
public:
    DbError(const QString &message, const QString &statement)
        : AppError(message)
        , statement_(statement)
    {
    }
    const QString &statement() const { return statement_; }

private:
    QString statement_;
};

// The database stayed locked by another program or desk past the wait; nothing was written.
class BusyError : public DbError {
public:
    explicit BusyError(const QString &statement)
        : DbError(QStringLiteral("数据库正忙，请稍后再试。"), statement)
    {
    }
};

// The connection to the shop's server broke or could not be made; `server` names it (host/database).
// A write that was under way may or may not have landed.
class ConnectionError : public DbError {
public:
    ConnectionError(const QString &server, const QString &statement)
        : DbError(QStringLiteral("与数据库服务器的连接中断，请检查网络后重试。（服务器：") + server + u'）', statement)
    {
    }
};
