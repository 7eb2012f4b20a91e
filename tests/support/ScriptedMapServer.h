#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <functional>

/// A map server on 127.0.0.1 that answers each request with a script: chunks written one by
/// one with a pause between them (so they arrive separately), then the connection closed. It
/// keeps every request it received.
class ScriptedMapServer : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        QList<QByteArray> chunks;
        bool close = true; ///< false: the connection stays open, silent
    };
    /// Answers the n-th request (0-based) of this server.
    using Script = std::function<Reply(int n, const QByteArray& request)>;

    explicit ScriptedMapServer(Script script, QObject* parent = nullptr);
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    const QList<QByteArray>& requests() const { return m_requests; }

    /// "HTTP/1.0 200 OK" with an image content type and the blank line.
    static QByteArray okHead();
    /// A small GIF87a image (w x h, all of one colour 0xRRGGBB): real enough for an image reader.
    static QByteArray gif87a(int width = 8, int height = 6, quint32 colour = 0x2040c0);

private:
    void accept();

    QTcpServer m_server;
    Script m_script;
    QList<QByteArray> m_requests;
};

/// A port on 127.0.0.1 where nothing listens (bound once, then freed).
quint16 closedLoopbackPort();
