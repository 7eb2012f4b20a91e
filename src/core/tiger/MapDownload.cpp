/*
 * Downloads one map image over a TCP socket, either directly or through a proxy, and writes it to
 * the map file. A MapDownload moves through the states Idle, Connecting, Waiting, AskingPassword,
 * StartingServer and Ended. start() connects, connected() sends the request, and readArrived()
 * feeds bytes to the MapAnswerReader. handleStatus() acts on the status once the head is complete,
 * and writeImage() streams image bytes into a FileWriter that serverClosed() commits. Every ending
 * goes through finish(), which stops both timers, drops the socket, cancels an uncommitted file
 * and emits finished once.
 */
#include "core/tiger/MapDownload.h"

#include "core/app/ErrorLog.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Cp1252.h"
#include "core/common/FileWriter.h"
#include "core/common/Formats.h"
#include "core/common/MessageSink.h"
#include "core/tiger/MapServerLauncher.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace vz::tiger {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// A blank host or a port that is not a number in 1 to 65535 keeps the MapHost default, so "70000"
// leaves the default port.
MapHost mapHostSettings(app::SettingsStore& store)
{
    app::vellRegMgr reg(store);
    MapHost where;
    const QString host = fmt::trimBlanks(reg.GetText(QStringLiteral("TigerHost")));
    if (!host.isEmpty())
        where.host = host;
    const auto port = fmt::roundToInt32(fmt::numericValue(reg.GetText(QStringLiteral("TigerPort"))));
    if (port && *port > 0 && *port < 65536)
        where.port = static_cast<quint16>(*port);
    return where;
}

bool isLocalHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void LogError(const QString& appFolder, bool enabled, const QString& text)
{
    if (!enabled)
        return;
    // The log is a debugging aid: a log that cannot be written must not stop the download.
    (void)app::appendErrorLog(appFolder, text);
}

// Only the first 100 bytes are logged. A failed write is only logged, and the slow-response timer
// then governs the wait.
void SocketSend(QTcpSocket& socket, const QByteArray& text, const QString& appFolder, bool errorLog)
{
    LogError(appFolder, errorLog, QStringLiteral("SendData (100): ") + cp1252::decode(text.left(100)));
    if (socket.write(text) < 0)
        LogError(appFolder, errorLog, QStringLiteral("SendData Error: ") + socket.errorString());
}

MapDownload::MapDownload(DownloadOptions options, MessageSink& messages, PasswordPrompt askPassword, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_messages(messages), m_askPassword(std::move(askPassword)),
      m_reader(m_options.answerLimit)
{
    // Both timers are children of this object and are deleted with it.
    m_connectTimer = new QTimer(this);
    // The connection tick is a tenth of the time-out, held between 1 ms and 1 s: 30000 gives 1000,
    // 5000 gives 500 and 0 gives 1.
    m_connectTimer->setInterval(std::min(1000, std::max(1, m_options.timeoutMs / 10)));
    connect(m_connectTimer, &QTimer::timeout, this, &MapDownload::tickConnecting);
    m_slowTimer = new QTimer(this);
    m_slowTimer->setSingleShot(true);
    connect(m_slowTimer, &QTimer::timeout, this, &MapDownload::slowResponse);
}

MapDownload::~MapDownload()
{
    // Cutting the socket's signals first keeps them from reaching an object being destroyed; the
    // unfinished file is cancelled rather than committed.
    if (m_socket)
        m_socket->disconnect(this);
    if (m_mapFile)
        m_mapFile->cancel();
}

QString MapDownload::targetHost() const
{
    // Only the connection target changes with a proxy; the request URL built in connected() still
    // names the map host.
    return m_options.proxy.inUse() ? m_options.proxy.host : m_options.mapHost.host;
}

quint16 MapDownload::targetPort() const
{
    return m_options.proxy.inUse() ? static_cast<quint16>(m_options.proxy.port) : m_options.mapHost.port;
}

bool MapDownload::mayStartServer() const
{
    // The server may be started at most once per download, and only when a launcher is set, no
    // proxy is used and the map host is local.
    return m_launcher && !m_serverStartTried && !m_options.proxy.inUse() && isLocalHost(m_options.mapHost.host);
}

void MapDownload::start()
{
    // A second start() after the first is ignored.
    if (m_state != State::Idle)
        return;
    connectToServer();
}

// A fresh socket for each connection, so nothing of an earlier answer can arrive late.
void MapDownload::connectToServer()
{
    dropSocket();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &MapDownload::connected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &MapDownload::socketError);
    connect(m_socket, &QTcpSocket::readyRead, this, &MapDownload::readArrived);
    connect(m_socket, &QTcpSocket::disconnected, this, &MapDownload::serverClosed);
    // The attempt count and the elapsed clock restart with every new connection, including after a
    // password prompt or a server start.
    m_state = State::Connecting;
    m_attempt = 1;
    m_connectStart.start();
    emit progress(QStringLiteral("Connecting ... 0"));
    m_connectTimer->start();
    connectAttempt();
}

void MapDownload::connectAttempt()
{
    // abort() clears a failed attempt so the same socket can connect again.
    m_socket->abort();
    m_socket->connectToHost(targetHost(), targetPort());
}

void MapDownload::tickConnecting()
{
    if (m_state != State::Connecting)
        return;
    const qint64 elapsed = m_connectStart.elapsed();
    // While within the time-out, each tick reports whole seconds; 12345 ms shows "Connecting ...
    // 12".
    if (elapsed <= m_options.timeoutMs) {
        emit progress(QStringLiteral("Connecting ... ") + QString::number(elapsed / 1000));
        return;
    }
    // The time-out covers all attempts: the ones left each fail at once.
    while (m_attempt <= m_options.attempts) {
        ++m_attempt;
        emit progress(QStringLiteral("Could not connect - retrying ") + QString::number(m_attempt));
    }
    connectFailed();
}

void MapDownload::socketError()
{
    if (!m_socket)
        return;
    if (m_state == State::Connecting) {
        // A refused connection is tried again at once, up to the attempts allowed.
        ++m_attempt;
        emit progress(QStringLiteral("Could not connect - retrying ") + QString::number(m_attempt));
        if (m_attempt > m_options.attempts) {
            connectFailed();
            return;
        }
        // Not from within the socket's own error signal.
        QTimer::singleShot(0, this, [this, socket = QPointer<QTcpSocket>(m_socket)] {
            if (m_state == State::Connecting && socket == m_socket)
                connectAttempt();
        });
        return;
    }
    // While waiting, any other error on a socket that is no longer connected ends the answer as a
    // close.
    if (m_state == State::Waiting && m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return; // disconnected() follows
    if (m_state == State::Waiting && m_socket->state() != QAbstractSocket::ConnectedState)
        serverClosed();
}

void MapDownload::connectFailed()
{
    m_connectTimer->stop();
    dropSocket();
    if (mayStartServer()) {
        m_serverStartTried = true;
        m_state = State::StartingServer;
        auto* launcher = m_launcher.data();
        // The connections are shared so that the copies of done held by both lambdas can
        // disconnect both, whichever signal fires first.
        auto onReady = std::make_shared<QMetaObject::Connection>();
        auto onFailed = std::make_shared<QMetaObject::Connection>();
        auto done = [this, onReady, onFailed](bool started) {
            QObject::disconnect(*onReady);
            QObject::disconnect(*onFailed);
            // A cancel during the server start has already ended the download, so a late signal
            // does nothing.
            if (m_state != State::StartingServer)
                return;
            if (started)
                connectToServer();
            else
                connectFailed();
        };
        *onReady = connect(launcher, &MapServerLauncher::ready, this, [done] { done(true); });
        *onFailed = connect(launcher, &MapServerLauncher::failed, this, [done] { done(false); });
        if (launcher->running())
            done(true);
        else
            launcher->start(m_options.mapHost.host, m_options.mapHost.port);
        return;
    }
    if (m_options.proxy.inUse())
        m_messages.showMessage(QStringLiteral("Could not connect to the Proxy Server ") + m_options.proxy.host +
                                   QStringLiteral(" on port ") + QString::number(m_options.proxy.port) +
                                   QStringLiteral(".") + kCrLf +
                                   QStringLiteral("Please check your proxy settings or try again later."),
                               1);
    else
        m_messages.showMessage(QStringLiteral("Could not connect to the Tiger Mapping Service.") + kCrLf +
                                   QStringLiteral("Please try again later."),
                               1);
    finish(Failed);
}

void MapDownload::connected()
{
    if (m_state != State::Connecting)
        return;
    m_connectTimer->stop();
    m_state = State::Waiting;
    // The reader and the status flag are reset so each connection's answer is read from scratch.
    m_reader.clear();
    m_statusHandled = false;
    const QByteArray request =
        GetMap(mapUrl(m_options.mapHost.host, m_options.mapHost.port), m_options.credentials, m_options.view,
               m_options.legend);
    SocketSend(*m_socket, request, m_options.appFolder, m_options.errorLog);
    emit progress(QStringLiteral("Bytes Received: 0"));
    // The slow-response timer runs from the moment the request is sent.
    m_slowTimer->start(m_options.timeoutMs);
}

void MapDownload::readArrived()
{
    if (m_state != State::Waiting || !m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    // Every byte restarts the time-out.
    m_slowTimer->start(m_options.timeoutMs);
    if (!m_reader.append(bytes)) {
        m_messages.showMessage(kAnswerTooLargeText, 1);
        finish(Failed);
        return;
    }
    emit progress(QStringLiteral("Bytes Received: ") + QString::number(m_reader.size()));
    // False means the download has ended or is reconnecting, so no image bytes are written.
    if (!handleStatus())
        return;
    writeImage();
}

// Acts on the status once the head is complete; false when the download took another turn.
bool MapDownload::handleStatus()
{
    if (m_statusHandled)
        return true;
    const MapAnswer answer = m_reader.answer();
    if (!answer.headComplete)
        return true;
    // Set before acting, so each connection's status is acted on only once.
    m_statusHandled = true;
    switch (answerAction(answer.statusCode)) {
    case AnswerAction::AskPassword:
        challenge(answer);
        return false;
    case AnswerAction::ShowError:
        m_messages.showMessage(serverErrorText(answer.statusLine), 1);
        finish(ServerError);
        return false;
    case AnswerAction::Wait:
        break;
    }
    return true;
}

void MapDownload::challenge(const MapAnswer& answer)
{
    const QString remoteHost = targetHost();
    // The connection is closed while the user types: a proxy would not wait for the answer.
    m_slowTimer->stop();
    // The socket and any partial map file are discarded; the next connection starts the answer
    // over.
    dropSocket();
    if (m_mapFile) {
        m_mapFile->cancel();
        m_mapFile.reset();
    }
    m_state = State::AskingPassword;
    const std::optional<Credentials> next = m_askPassword ? m_askPassword(answer.headText(), remoteHost) : std::nullopt;
    // If finish() ran while the prompt was open, nothing more happens.
    if (m_state == State::Ended)
        return;
    if (!next) {
        m_messages.showMessage(QStringLiteral("Map download cancelled."), 1);
        finish(Cancelled);
        return;
    }
    m_options.credentials = *next;
    // The server answered, so a later connection failure shows the message instead of starting it.
    m_serverStartTried = true; // it answered just now
    connectToServer();
}

void MapDownload::writeImage()
{
    const QByteArrayView image = m_reader.image();
    if (image.isEmpty())
        return;
    if (!m_mapFile) {
        // Written under a temporary name and put in place when the answer is complete, so a
        // cancelled or broken download leaves the previous map whole.
        m_mapFile = std::make_unique<FileWriter>(m_options.appFolder + kMapFileName);
        if (auto ok = m_mapFile->open(); !ok) {
            m_mapFile.reset();
            m_messages.showMessage(ok.error().description, 2);
            finish(Failed);
            return;
        }
        m_imageWrittenUpTo = 0;
    }
    // The reader's image always runs from the signature, so only the part past m_imageWrittenUpTo
    // is new: with 4000 image bytes and 1500 written, 2500 are written.
    if (image.size() > m_imageWrittenUpTo) {
        if (auto ok = m_mapFile->write(image.sliced(m_imageWrittenUpTo).toByteArray()); !ok) {
            m_mapFile->cancel();
            m_mapFile.reset();
            m_messages.showMessage(ok.error().description, 2);
            finish(Failed);
            return;
        }
        m_imageWrittenUpTo = image.size();
    }
}

void MapDownload::serverClosed()
{
    if (m_state != State::Waiting || !m_socket)
        return;
    // What is still buffered belongs to the answer.
    if (m_socket->bytesAvailable() > 0) {
        readArrived();
        if (m_state != State::Waiting)
            return;
    }
    // A head without its blank line is read as it stands when the server ends the answer.
    if (!m_statusHandled && m_reader.size() > 0) {
        const MapAnswer answer = m_reader.answer();
        m_statusHandled = true;
        const AnswerAction action = answerAction(statusCodeOf(statusLineOf(answer.headText())));
        if (action == AnswerAction::AskPassword) {
            challenge(answer);
            return;
        }
        if (action == AnswerAction::ShowError) {
            m_messages.showMessage(serverErrorText(statusLineOf(answer.headText())), 1);
            finish(ServerError);
            return;
        }
    }
    // The old bitmap is removed only after the new map file has been committed.
    if (m_mapFile) {
        const Status committed = m_mapFile->commit();
        m_mapFile.reset();
        if (!committed) {
            m_messages.showMessage(committed.error().description, 2);
            finish(Failed);
            return;
        }
        m_imageWritten = true;
        QFile::remove(m_options.appFolder + kOldBitmapName);
    }
    // Done is reported even when no image arrived and no file was written.
    finish(Done);
}

void MapDownload::slowResponse()
{
    if (m_state != State::Waiting)
        return;
    // The message box waits for an answer while events go on, so the download may end before it
    // returns.
    const int answer = m_messages.messageBox(QStringLiteral("Slow response from Tiger Mapping Service.") + kCrLf +
                                                 QStringLiteral("Press OK to keep waiting."),
                                             kProductTitle, msgstyle::OkCancel);
    // The answer may have ended while the box was up.
    if (m_state != State::Waiting)
        return;
    if (answer == msganswer::Cancel) {
        cancel();
        return;
    }
    m_slowTimer->start(m_options.timeoutMs);
}

void MapDownload::cancel()
{
    // Cancelling before start() or after the end does nothing.
    if (m_state == State::Idle || m_state == State::Ended)
        return;
    finish(Cancelled);
}

void MapDownload::dropSocket()
{
    if (!m_socket)
        return;
    // The member is cleared and the signals are cut before abort(), so no handler sees a socket
    // that is going away. deleteLater() allows this call from within the socket's own signal.
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void MapDownload::finish(Outcome outcome)
{
    // Only the first call acts, so finished is emitted exactly once whatever ends the download.
    if (m_state == State::Ended)
        return;
    m_state = State::Ended;
    m_connectTimer->stop();
    m_slowTimer->stop();
    dropSocket();
    if (m_mapFile) {
        m_mapFile->cancel();
        m_mapFile.reset();
    }
    emit finished(outcome);
}

} // namespace vz::tiger
