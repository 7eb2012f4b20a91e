#pragma once

#include "core/tiger/MapAnswer.h"
#include "core/tiger/MapRequest.h"
#include "core/tiger/MapServerLauncher.h"
#include "core/tiger/ProxySettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QTimer;

namespace vz {
class FileWriter;
class MessageSink;
} // namespace vz

namespace vz::app {
class SettingsStore;
}

namespace vz::tiger {



/// Where the map server is: settings "TigerHost" and "TigerPort" of the settings key; the
/// program's own map server on this machine unless set.
struct MapHost
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8047;
};
inline constexpr quint16 kDefaultMapPort = 8047;
MapHost mapHostSettings(app::SettingsStore& store);

/// Whether host names this machine (127.0.0.1, localhost, ::1), where the program may start
/// its own map server.
bool isLocalHost(const QString& host);

/// The last map and the error log, in the application folder.
inline const QString kMapFileName = QStringLiteral("MAP.GIF");
inline const QString kOldBitmapName = QStringLiteral("MAP.BMP");

/// Appends a line to "ERRORLOG.TXT" in appFolder when enabled (the program was started with
/// "/D"); every error ignored.
void LogError(const QString& appFolder, bool enabled, const QString& text);

/// Sends the request on the socket: logs "SendData (100): " and its first 100 characters, and
/// "SendData Error: " with the reason when the socket refuses it. Nothing is shown to the user.
void SocketSend(QTcpSocket& socket, const QByteArray& text, const QString& appFolder, bool errorLog);

/// What one download needs to know. The time-out is a setting so tests can shorten it.
struct DownloadOptions
{
    MapHost mapHost;
    ProxySettings proxy;
    Credentials credentials; ///< of the first request
    MapView view;
    bool legend = false;
    QString appFolder; ///< with trailing "/": "MAP.GIF", "MAP.BMP" and "ERRORLOG.TXT" live here
    bool errorLog = false;
    int timeoutMs = 30000;
    int attempts = 3;
    qsizetype answerLimit = kMaxAnswerBytes;
};

/// One map download over a TCP socket, driven by the socket's signals on the thread that owns
/// it: connect with time-out and retries, send the request, read the answer, ask for a password
/// on a challenge and try again, write the image to "MAP.GIF". Messages go to the sink; the
/// status texts ("Connecting ... ", "Could not connect - retrying ", "Bytes Received: ") come
/// as progress(). Ends exactly once with finished().
class MapDownload : public QObject
{
    Q_OBJECT
public:
    enum Outcome
    {
        Done,        ///< the server closed the connection; "MAP.GIF" holds the newest map
        ServerError, ///< a status of 300 to 400 was shown
        Failed,      ///< no connection, or the answer was too large (shown)
        Cancelled    ///< by cancel(), the slow-response prompt or the password dialog
    };
    Q_ENUM(Outcome)

    /// Asked on a status above 400 with the answer head and the host connected to; answers the
    /// credentials to try next, nullopt when the user cancelled.
    using PasswordPrompt = std::function<std::optional<Credentials>(const QString& head, const QString& remoteHost)>;

    MapDownload(DownloadOptions options, MessageSink& messages, PasswordPrompt askPassword, QObject* parent = nullptr);
    ~MapDownload() override;

    /// Starts the program's own map server when the map host is local and nothing answers there.
    void setLauncher(MapServerLauncher* launcher) { m_launcher = launcher; }

    void start();
    /// Stops at once: the socket is closed and a partly received map is dropped, so "MAP.GIF"
    /// keeps the previous map.
    void cancel();

    bool running() const { return m_state != State::Idle && m_state != State::Ended; }
    /// Bytes received for the current request, head included.
    qsizetype received() const { return m_reader.size(); }
    /// The head of the latest answer (up to its image).
    QString responseHead() const { return m_reader.answer().headText(); }
    /// Credentials of the last request sent.
    Credentials credentials() const { return m_options.credentials; }
    bool imageWritten() const { return m_imageWritten; }

signals:
    void progress(const QString& text);
    void finished(vz::tiger::MapDownload::Outcome outcome);

private:
    enum class State
    {
        Idle,
        Connecting,
        StartingServer,
        Waiting,
        AskingPassword,
        Ended
    };

    void connectToServer();
    void connectAttempt();
    void connectFailed();
    void tickConnecting();
    void connected();
    void socketError();
    void readArrived();
    void serverClosed();
    void slowResponse();
    bool handleStatus();
    void challenge(const MapAnswer& answer);
    void writeImage();
    void finish(Outcome outcome);
    void dropSocket();
    QString targetHost() const;
    quint16 targetPort() const;
    bool mayStartServer() const;

    DownloadOptions m_options;
    MessageSink& m_messages;
    PasswordPrompt m_askPassword;
    QPointer<MapServerLauncher> m_launcher;
    bool m_serverStartTried = false;

    State m_state = State::Idle;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_connectTimer = nullptr; ///< ticks each second while connecting
    QTimer* m_slowTimer = nullptr;    ///< fires after the time-out without a byte
    QElapsedTimer m_connectStart;
    int m_attempt = 1;
    MapAnswerReader m_reader;
    bool m_statusHandled = false;
    std::unique_ptr<FileWriter> m_mapFile;
    qsizetype m_imageWrittenUpTo = 0;
    bool m_imageWritten = false;
};

} // namespace vz::tiger
