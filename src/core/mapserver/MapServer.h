#pragma once

#include "core/mapserver/MapService.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

namespace vz::mapserver {

class BaseMap;

/// A TCP listener that hands each accepted connection over as its bare descriptor.
class Listener : public QTcpServer
{
public:
    std::function<void(qintptr)> accepted;

protected:
    void incomingConnection(qintptr descriptor) override { accepted(descriptor); }
};

/// The map server's network side: accepts TCP connections, reads one bounded request from
/// each, answers it through MapService and closes, as HTTP/1.0 does. A peer that sends nothing
/// for the idle time gets a 400 and is closed, so no client can hold the server. After the
/// answer the sending side is shut first and what the client still sends is read and dropped
/// until it closes, so that the answer is never cut off by a reset. Connections are driven on
/// their bare descriptors (non-blocking, with socket notifiers) because a peer that shuts its
/// own sending side after the request must still get the answer, which QTcpSocket, closing on
/// the first end of input, would not send.
class MapServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIdleMs = 15000;
    static constexpr int kMaxConnections = 32;

    explicit MapServer(std::shared_ptr<const BaseMap> map, QObject* parent = nullptr);

    /// Listens on address and port (0: any free port); false with errorString() when it cannot.
    bool listen(const QHostAddress& address, quint16 port);
    QString errorString() const { return m_server.errorString(); }
    QHostAddress serverAddress() const { return m_server.serverAddress(); }
    quint16 serverPort() const { return m_server.serverPort(); }
    void close() { m_server.close(); }

    void setIdleTimeout(int milliseconds) { m_idleMs = milliseconds; }
    int openConnections() const { return m_open; }

signals:
    /// One request answered, with the status sent (for logs and tests).
    void answered(int status);

private:
    void accept(qintptr descriptor);

    Listener m_server;
    MapService m_service;
    int m_idleMs = kDefaultIdleMs;
    int m_open = 0;
};

} // namespace vz::mapserver
