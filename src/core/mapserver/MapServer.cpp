/*
 * Accepts connections from the listener, makes each descriptor non-blocking and hands it to a
 * Connection that is parented to the server. A Connection feeds received bytes to a RequestReader
 * until the request is complete or malformed, answers through MapService, writes what the socket
 * takes, shuts its sending side and then closes. One single-shot timer, restarted on each received
 * chunk and on send, limits both how long a request may take and how long an answered peer may
 * linger. end closes the descriptor and schedules deletion, and the destroyed signal lowers the
 * server's count of open connections.
 */
#include "core/mapserver/MapServer.h"

#include "core/mapserver/HttpRequest.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vz::mapserver {

namespace {

/// The status code of an answer's status line.
int statusOf(const QByteArray& answer)
{
    // The status line starts with "HTTP/1.0 " (9 bytes), so bytes 9 to 11 hold the three digits:
    // "HTTP/1.0 404 Not Found" gives 404.
    return answer.mid(9, 3).toInt();
}

/// One connection from the first byte to the close, on its own descriptor.
class Connection : public QObject
{
public:
    Connection(int fd, const MapService& service, MapServer& server, int idleMs)
        : QObject(&server), m_fd(fd), m_service(service), m_server(server), m_readable(fd, QSocketNotifier::Read),
          m_writable(fd, QSocketNotifier::Write)
    {
        // The write notifier is armed only when a send would block; left on, a writable socket
        // would make it fire continually.
        m_writable.setEnabled(false);
        connect(&m_readable, &QSocketNotifier::activated, this, &Connection::read);
        connect(&m_writable, &QSocketNotifier::activated, this, &Connection::flush);
        m_timer.setSingleShot(true);
        m_timer.setInterval(idleMs);
        connect(&m_timer, &QTimer::timeout, this, &Connection::timedOut);
        // The timer starts at once, so a peer that connects and sends nothing still gets its 400
        // after idleMs.
        m_timer.start();
    }
    ~Connection() override { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    void read()
    {
        char buffer[4096];
        // The socket is drained until recv would block. The loop also stops when end has run
        // inside it and set m_fd to -1.
        while (m_fd >= 0) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                if (m_answered)
                    continue; // the request is answered: what follows is dropped
                // Each chunk restarts the timer, so the limit is on silence rather than on the
                // whole request.
                m_timer.start();
                const auto state = m_reader.append(QByteArrayView(buffer, n));
                if (state == RequestReader::State::Complete)
                    send(m_service.answer(m_reader.request()));
                else if (state == RequestReader::State::Malformed)
                    send(errorAnswer(400, m_reader.error()));
                continue;
            }
            if (n == 0) {
                // The peer has sent all it will: it may still be waiting for the answer.
                m_readable.setEnabled(false);
                m_peerDone = true;
                // If the peer stops before a request is complete, finish decides whether what
                // arrived is enough to answer.
                if (!m_answered)
                    send(m_reader.finish() == RequestReader::State::Complete ? m_service.answer(m_reader.request())
                                                                             : errorAnswer(400, m_reader.error()));
                else if (m_halfClosed)
                    end();
                return;
            }
            if (errno == EINTR)
                continue;
            // Any error other than would-block means the connection has failed.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                end(); // reset by the peer
            return;
        }
    }

    void timedOut()
    {
        // Before an answer, a timeout produces a 400, and send restarts the timer so the client
        // gets another idleMs to read it.
        if (!m_answered)
            return send(errorAnswer(400, "The request did not arrive in time."));
        end(); // the client neither read its answer nor closed
    }

    void send(const QByteArray& answer)
    {
        m_answered = true;
        m_out = answer;
        m_timer.start();
        // The signal is emitted before any byte is written, so the status is reported even when
        // the peer has already gone.
        emit m_server.answered(statusOf(answer));
        flush();
    }

    void flush()
    {
        while (m_fd >= 0 && m_sent < m_out.size()) {
            const ssize_t n = ::send(m_fd, m_out.constData() + m_sent, static_cast<size_t>(m_out.size() - m_sent),
                                     MSG_NOSIGNAL);
            if (n > 0) {
                m_sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                m_writable.setEnabled(true);
                return;
            }
            // Reached on a zero-byte send or on any error other than EINTR or would-block.
            return end(); // the peer is gone
        }
        // Reached only once the whole answer is out. m_halfClosed stops the shutdown from
        // repeating on later writable events.
        if (m_fd < 0 || m_halfClosed)
            return;
        m_writable.setEnabled(false);
        m_halfClosed = true;
        // FIN after the answer; reading goes on, so late request bytes cause no reset.
        ::shutdown(m_fd, SHUT_WR);
        // If the peer has already closed, nothing is left to read, so the connection ends now;
        // otherwise read's end-of-input branch ends it.
        if (m_peerDone)
            end();
    }

    void close()
    {
        // close runs from both end and the destructor, and this guard makes the second call do
        // nothing.
        if (m_fd < 0)
            return;
        m_readable.setEnabled(false);
        m_writable.setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
    }

    void end()
    {
        if (m_fd < 0)
            return;
        m_timer.stop();
        close();
        // deleteLater is used because end is called from within this object's own slots.
        deleteLater();
    }

    int m_fd;
    const MapService& m_service;
    MapServer& m_server;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    QTimer m_timer;
    RequestReader m_reader;
    QByteArray m_out;
    qsizetype m_sent = 0;
    bool m_answered = false;
    bool m_halfClosed = false;
    bool m_peerDone = false;
};

} // namespace

MapServer::MapServer(std::shared_ptr<const BaseMap> map, QObject* parent)
    : QObject(parent), m_service(std::move(map))
{
    m_server.accepted = [this](qintptr descriptor) { accept(descriptor); };
}

bool MapServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void MapServer::accept(qintptr descriptor)
{
    const int fd = static_cast<int>(descriptor);
    // Past kMaxConnections, or when the descriptor cannot be made non-blocking, it is closed at
    // once with no answer.
    if (m_open >= kMaxConnections || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    ++m_open;
    auto* connection = new Connection(fd, m_service, *this, m_idleMs);
    // The count drops whenever the Connection is destroyed, whether through deleteLater or
    // together with its parent server.
    connect(connection, &QObject::destroyed, this, [this] { --m_open; });
}

} // namespace vz::mapserver
