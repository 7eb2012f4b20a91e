#pragma once

#include "core/mapserver/MapService.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>

namespace vz::mapserver {

class BaseMap;

/// The map server's network side: accepts TCP connections, reads one bounded request from
/// each, answers it through MapService and closes, as HTTP/1.0 does. A peer that sends nothing
/// for the idle time gets a 400 and is closed, so no client can hold the server. After the
/// answer the sending side is shut first and what the client still sends is read and dropped
/// until it closes, so that the answer is never cut off by a reset.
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
    void accept();

    QTcpServer m_server;
    MapService m_service;
    int m_idleMs = kDefaultIdleMs;
    int m_open = 0;
};

} // namespace vz::mapserver
