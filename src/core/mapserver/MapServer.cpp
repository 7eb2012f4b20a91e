#include "core/mapserver/MapServer.h"

#include "core/mapserver/HttpRequest.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace vz::mapserver {

namespace {

/// The status code of an answer's status line.
int statusOf(const QByteArray& answer)
{
    return answer.mid(9, 3).toInt();
}

/// One connection from the first byte to the close.
class Connection : public QObject
{
public:
    Connection(QTcpSocket* socket, const MapService& service, MapServer& server, int idleMs)
        : QObject(&server), m_socket(socket), m_service(service), m_server(server)
    {
        socket->setParent(this);
        m_timer.setSingleShot(true);
        m_timer.setInterval(idleMs);
        connect(&m_timer, &QTimer::timeout, this, &Connection::timedOut);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::readChannelFinished, this, &Connection::peerFinished);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::written);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::end);
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                end();
        });
        m_timer.start();
        read();
    }

private:
    void read()
    {
        const QByteArray bytes = m_socket->readAll();
        if (m_answered || m_ended)
            return; // the request is answered: what follows is dropped
        if (bytes.isEmpty())
            return;
        m_timer.start();
        const auto state = m_reader.append(bytes);
        if (state == RequestReader::State::Complete)
            send(m_service.answer(m_reader.request()));
        else if (state == RequestReader::State::Malformed)
            send(errorAnswer(400, m_reader.error()));
    }

    void peerFinished()
    {
        if (m_answered)
            return end();
        // The peer has sent all it will: answer what came, if it can still be read.
        if (m_reader.finish() == RequestReader::State::Complete)
            send(m_service.answer(m_reader.request()));
        else
            send(errorAnswer(400, m_reader.error()));
    }

    void timedOut()
    {
        if (!m_answered)
            return send(errorAnswer(400, "The request did not arrive in time."));
        end(); // the client did not close after its answer
    }

    void send(const QByteArray& answer)
    {
        m_answered = true;
        emit m_server.answered(statusOf(answer));
        m_socket->write(answer);
        m_socket->flush();
        m_timer.start();
        written();
    }

    void written()
    {
        if (!m_answered || m_halfClosed || m_socket->bytesToWrite() > 0)
            return;
        m_halfClosed = true;
        // FIN after the answer; the read side stays open so late request bytes cause no reset.
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
        else
            end();
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_timer.stop();
        m_socket->abort();
        deleteLater();
    }

    QTcpSocket* m_socket;
    const MapService& m_service;
    MapServer& m_server;
    RequestReader m_reader;
    QTimer m_timer;
    bool m_answered = false;
    bool m_halfClosed = false;
    bool m_ended = false;
};

} // namespace

MapServer::MapServer(std::shared_ptr<const BaseMap> map, QObject* parent)
    : QObject(parent), m_service(std::move(map))
{
    connect(&m_server, &QTcpServer::newConnection, this, &MapServer::accept);
}

bool MapServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void MapServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_open >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        auto* connection = new Connection(socket, m_service, *this, m_idleMs);
        connect(connection, &QObject::destroyed, this, [this] { --m_open; });
    }
}

} // namespace vz::mapserver
