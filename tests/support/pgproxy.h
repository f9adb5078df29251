#pragma once

#include <QString>

#include <memory>

// A TCP proxy on 127.0.0.1 between a desk and the test server (CARWASH_TEST_PG), reading the
// desk's side of the protocol so that it can cut the connection at a chosen statement: right
// before the desk's message reaches the server, or right after it has (a COMMIT then lands).
class PgProxy {
public:
    enum class Cut { Before, After };

    PgProxy();
    ~PgProxy();
    PgProxy(const PgProxy &) = delete;
    PgProxy &operator=(const PgProxy &) = delete;

    // This process's test database, reached through the proxy.
    QString conninfo() const;
    // The first message after this whose statement contains `statement` (any case) cuts its
    // connection, once; a statement prepared by name cuts where it is run, not where prepared.
    void cutAt(const QString &statement, Cut when);
    // Has the cut asked for happened?
    bool hasCut() const;
    // While refusing, a new connection is closed at once, as by a server that is down.
    void setRefusing(bool refusing);

private:
    struct State;
    std::shared_ptr<State> state_;
};
