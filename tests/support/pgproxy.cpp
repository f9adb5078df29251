/*
 * Relays the protocol between desks and the test server through a loopback port the kernel picks.
 * A serve thread accepts connections and gives each one a relay thread with a fresh server
 * connection. Server bytes pass through untouched. The desk's bytes are split into whole messages
 * and, once startup is over, checked against the armed trigger under the shared mutex. The first
 * match closes the desk's side, either before its message is sent or after the statement has run.
 * The stopping and refusing flags are polled every 100 ms, so the destructor only has to set
 * stopping and then join every thread.
 */
#include "support/pgproxy.h"

#include <QSet>

#include "support/tempdb.h"

#include <QByteArray>
#include <QSet>
#include <QtGlobal>

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// Relay threads capture this State and the serve thread a raw pointer to it, so the destructor
// joins all of them before the State can go.
struct PgProxy::State {
    int listener = -1;
    quint16 port = 0;
    QByteArray host; // the server's: a socket folder or a host name
    QByteArray serverPort;
    std::atomic<bool> stopping { false };
    std::atomic<bool> refusing { false };
    std::mutex mutex;
    QByteArray trigger; // lower case; empty when nothing is armed
    Cut when = Cut::Before;
    // Set when a trigger fires and reset by cutAt; hasCut reads it.
    bool cut = false;
    std::vector<std::thread> threads;

    int connectServer() const
    {
        // A host starting with '/' is a socket folder, e.g. /var/run/postgresql with port 5432
        // gives /var/run/postgresql/.s.PGSQL.5432.
        if (host.startsWith('/')) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            const QByteArray path = host + "/.s.PGSQL." + serverPort;
            qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        addrinfo hints {};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        // Only the first address found is tried; any failure gives -1, which relay treats as no
        // server.
        if (::getaddrinfo(host.constData(), serverPort.constData(), &hints, &found) != 0)
            return -1;
        int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
        if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
        ::freeaddrinfo(found);
        return fd;
    }

    // Does this message of the desk's cut the connection, and when? A statement prepared by name
    // cuts where it is run (its Bind), so that "after" means after it has run; `prepared` holds
    // the names of this connection's statements that contain the trigger.
    bool cuts(char type, const QByteArray &body, Cut &how, QSet<QByteArray> &prepared)
    {
        std::lock_guard lock(mutex);
        if (trigger.isEmpty())
            return false;
        // A Parse body is the statement name, a NUL, then the query text; Parse itself never
        // fires, it only records the name. An unnamed statement is recorded as the empty name.
        if (type == 'P') {
            const qsizetype end = body.indexOf('\0');
            if (end >= 0 && body.mid(end + 1).toLower().contains(trigger))
                prepared.insert(body.left(end));
            return false;
        }
        bool fires = false;
        if (type == 'Q') {
            fires = body.toLower().contains(trigger);
        } else if (type == 'B') {
            // A Bind body starts with the portal name and the statement name, each NUL-ended. For
            // "\0s1\0..." portalEnd is 0, nameEnd is 3 and the name is "s1"; an unnamed statement
            // gives "\0\0", so nameEnd is 1 and the name is empty.
            const qsizetype portalEnd = body.indexOf('\0');
            const qsizetype nameEnd = portalEnd < 0 ? -1 : body.indexOf('\0', portalEnd + 1);
            fires = nameEnd > portalEnd && prepared.contains(body.mid(portalEnd + 1, nameEnd - portalEnd - 1));
        }
        if (!fires)
            return false;
        // Clearing the trigger makes it fire once. Describe, Execute, Sync and other types never
        // fire.
        trigger.clear();
        cut = true;
        how = when;
        return true;
    }

    static bool sendAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            // Partial sends are retried from where they stopped; MSG_NOSIGNAL turns a closed peer
            // into an error instead of SIGPIPE.
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // Reads and drops the server's answer up to its ReadyForQuery message.
    void awaitReady(int server) const
    {
        QByteArray answer;
        char buffer[4096];
        // Gives up after 300 idle or busy polls of 100 ms, about 30 s, or at EOF. ReadyForQuery is
        // 'Z', a length of 5 and one status byte: six bytes, checked at the end of what has
        // arrived.
        for (int waited = 0; waited < 300 && !stopping; ++waited) {
            pollfd fd { server, POLLIN, 0 };
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            answer.append(buffer, n);
            if (answer.size() >= 6 && answer.at(answer.size() - 6) == 'Z'
                && answer.mid(answer.size() - 5, 4) == QByteArray("\0\0\0\5", 4))
                return;
        }
    }

    // One whole message of the desk's at the front of `pending`, or an empty one.
    static QByteArray takeMessage(QByteArray &pending, bool startup)
    {
        // After startup a message is a type byte, then a big-endian length that counts itself but
        // not the type byte. For "Q" with body "select 1\0", the length is 13 and 14 bytes are
        // taken. An incomplete message leaves pending as it was.
        const int head = startup ? 0 : 1;
        if (pending.size() < head + 4)
            return {};
        quint32 length = 0;
        std::memcpy(&length, pending.constData() + head, 4);
        length = ntohl(length);
        if (pending.size() < qsizetype(head + length))
            return {};
        const QByteArray message = pending.left(head + length);
        pending.remove(0, head + length);
        return message;
    }

    // Passes the desk's messages on up to its next Sync, reading more of them as they come.
    bool forwardToSync(int client, int server, QByteArray &pending) const
    {
        char buffer[4096];
        // Only idle polls count toward the 300, so this gives up after about 30 s of silence from
        // the desk. A false result, on close or timeout, skips the wait for the server's answer.
        for (int waited = 0; waited < 300 && !stopping;) {
            const QByteArray message = takeMessage(pending, false);
            if (message.isEmpty()) {
                pollfd fd { client, POLLIN, 0 };
                if (::poll(&fd, 1, 100) <= 0) {
                    ++waited;
                    continue;
                }
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false;
                pending.append(buffer, n);
                continue;
            }
            if (!sendAll(server, message.constData(), message.size()))
                return false;
            if (message.at(0) == 'S')
                return true;
        }
        return false;
    }

    void relay(int client)
    {
        const int server = connectServer();
        if (server < 0) {
            ::close(client);
            return;
        }
        QByteArray pending; // the desk's bytes not yet a whole message
        QSet<QByteArray> prepared;
        bool startup = true; // the first messages have no type byte
        char buffer[65536];
        bool open = true;
        while (open && !stopping) {
            pollfd fds[2] = { { client, POLLIN, 0 }, { server, POLLIN, 0 } };
            if (::poll(fds, 2, 100) <= 0)
                continue;
            // The server's bytes go to the desk before the desk is read, whatever they contain.
            if (fds[1].revents) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0 || !sendAll(client, buffer, n))
                    break;
            }
            if (!fds[0].revents)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            pending.append(buffer, n);
            for (QByteArray message = takeMessage(pending, startup); open && !message.isEmpty();
                 message = takeMessage(pending, startup)) {
                // Bytes 4 to 8 of a startup message hold its code.
                if (startup) {
                    quint32 code = 0;
                    std::memcpy(&code, message.constData() + 4, 4);
                    // An SSL or GSS request is answered before the startup message comes.
                    startup = ntohl(code) == 80877103 || ntohl(code) == 80877104;
                    open = sendAll(server, message.constData(), message.size());
                    continue;
                }
                Cut how = Cut::Before;
                // The body passed on starts after the type byte and the length. With Cut::Before
                // the message is dropped; the server connection is closed when the loop ends, so
                // it never sees the statement.
                if (cuts(message.at(0), message.mid(5), how, prepared)) {
                    // After: the statement has run on the server when the desk loses its answer,
                    // however slow the server is to get to it. A Bind runs at the Sync that ends it.
                    if (how == Cut::After && sendAll(server, message.constData(), message.size())
                        && (message.at(0) == 'Q' || forwardToSync(client, server, pending)))
                        awaitReady(server);
                    ::close(client);
                    client = -1;
                    open = false;
                    break;
                }
                // A failed send ends the loop and both sockets are closed.
                open = sendAll(server, message.constData(), message.size());
            }
        }
        if (client >= 0)
            ::close(client);
        ::close(server);
    }

    void serve()
    {
        // The 100 ms poll lets the loop see stopping. While refusing, each accepted connection is
        // closed before any server connection is made.
        while (!stopping) {
            pollfd fd { listener, POLLIN, 0 };
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            if (refusing) {
                ::close(client);
                continue;
            }
            // The lock is needed because the destructor swaps this list out while this thread may
            // still append to it.
            std::lock_guard lock(mutex);
            threads.emplace_back([this, client] { relay(client); });
        }
    }
};

PgProxy::PgProxy()
    : state_(std::make_shared<State>())
{
    // Host and port come from the CARWASH_TEST_PG connection string, with the local socket folder
    // and 5432 used when either is absent.
    const QByteArray cluster = qgetenv("CARWASH_TEST_PG");
    if (PQconninfoOption *options = PQconninfoParse(cluster.constData(), nullptr)) {
        for (const PQconninfoOption *o = options; o->keyword; ++o) {
            if (o->val && qstrcmp(o->keyword, "host") == 0)
                state_->host = o->val;
            if (o->val && qstrcmp(o->keyword, "port") == 0)
                state_->serverPort = o->val;
        }
        PQconninfoFree(options);
    }
    if (state_->host.isEmpty())
        state_->host = "/var/run/postgresql";
    if (state_->serverPort.isEmpty())
        state_->serverPort = "5432";
    // The address is zeroed, so its port is 0 and the kernel picks one; getsockname reads that
    // port back.
    state_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(state_->listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(state_->listener, 16) != 0
        || ::getsockname(state_->listener, reinterpret_cast<sockaddr *>(&addr), &size) != 0)
        qFatal("the test proxy cannot listen on 127.0.0.1");
    state_->port = ntohs(addr.sin_port);
    std::lock_guard lock(state_->mutex);
    state_->threads.emplace_back([s = state_.get()] { s->serve(); });
}

PgProxy::~PgProxy()
{
    state_->stopping = true;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(state_->mutex);
        threads.swap(state_->threads);
    }
    for (std::thread &t : threads)
        t.join();
    // Threads started while the first were joined.
    for (std::thread &t : state_->threads)
        t.join();
    ::close(state_->listener);
}

QString PgProxy::conninfo() const
{
    // Turning off SSL and GSS encryption keeps the startup messages and all later traffic readable
    // to relay.
    QString base = testServerConninfo();
    // The cluster's own host and port give way to the proxy's, which come later.
    return base + QStringLiteral(" host=127.0.0.1 port=%1 sslmode=disable gssencmode=disable").arg(state_->port);
}

void PgProxy::cutAt(const QString &statement, Cut when)
{
    // Replaces any trigger still armed and clears the previous cut.
    std::lock_guard lock(state_->mutex);
    state_->trigger = statement.toLower().toUtf8();
    state_->when = when;
    state_->cut = false;
}

bool PgProxy::hasCut() const
{
    std::lock_guard lock(state_->mutex);
    return state_->cut;
}

// Checked only when a connection is accepted; relays already running keep going.
void PgProxy::setRefusing(bool refusing) { state_->refusing = refusing; }
