#include "ScriptedMapServer.h"

#include <QBuffer>
#include <QImage>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

ScriptedMapServer::ScriptedMapServer(Script script, QObject* parent) : QObject(parent), m_script(std::move(script))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedMapServer::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray ScriptedMapServer::okHead()
{
    return "HTTP/1.0 200 OK\r\nContent-type: image/gif\r\n\r\n";
}

QByteArray ScriptedMapServer::gif87a(int width, int height, quint32 colour)
{
    // GIF87a by hand: header, logical screen with a 2-colour table, one image, LZW data of
    // minimum code size 2 that clears and then repeats colour 0, trailer.
    QByteArray gif("GIF87a");
    auto le16 = [&gif](int v) {
        gif.append(static_cast<char>(v & 0xff));
        gif.append(static_cast<char>((v >> 8) & 0xff));
    };
    le16(width);
    le16(height);
    gif.append(static_cast<char>(0x80)); // global colour table, 2 entries
    gif.append('\0');
    gif.append('\0');
    gif.append(static_cast<char>((colour >> 16) & 0xff));
    gif.append(static_cast<char>((colour >> 8) & 0xff));
    gif.append(static_cast<char>(colour & 0xff));
    gif.append("\xff\xff\xff", 3);
    gif.append(',');
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    gif.append('\0');
    // LZW of minimum code size 2: 3-bit codes throughout, as a clear code (4) after every two
    // pixels keeps the code table from growing.
    QByteArray data;
    quint32 bitBuffer = 0;
    int bits = 0;
    auto put = [&](int code) {
        bitBuffer |= static_cast<quint32>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(static_cast<char>(bitBuffer & 0xff));
            bitBuffer >>= 8;
            bits -= 8;
        }
    };
    const int pixels = width * height;
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(4);
        put(0);
    }
    put(5);
    if (bits > 0)
        data.append(static_cast<char>(bitBuffer & 0xff));
    gif.append('\x02');
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(static_cast<char>(block.size()));
        gif.append(block);
    }
    gif.append('\0');
    gif.append(';');
    return gif;
}

void ScriptedMapServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            // Complete once the body its Content-length announces is in (a proxy passes on no
            // more than that).
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray& line : received->left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (received->size() < headEnd + 4 + length)
                return;
            const QByteArray request = *received;
            *received = QByteArray();
            m_requests.append(request);
            Reply reply = m_script(static_cast<int>(m_requests.size() - 1), request);
            // A timer of the socket writes one chunk per tick, so the chunks arrive apart.
            auto* timer = new QTimer(socket);
            timer->setInterval(40);
            connect(timer, &QTimer::timeout, socket, [socket, timer, reply = std::move(reply)]() mutable {
                if (reply.chunks.isEmpty()) {
                    timer->stop();
                    if (reply.close)
                        socket->disconnectFromHost();
                    return;
                }
                socket->write(reply.chunks.takeFirst());
                socket->flush();
            });
            timer->start();
        });
    }
}

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
