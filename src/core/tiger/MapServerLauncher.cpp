/*
 * Runs the program's own map server as a child process and reports when it can be used. start
 * spawns it with a bind address, a port and an optional data folder. Its standard output is
 * collected until "listening on" appears, which emits ready(). If the process fails to start or
 * exits before that, ended emits failed() with the reason. stop, also called by the destructor,
 * ends a running server synchronously.
 */
#include "core/tiger/MapServerLauncher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcessEnvironment>

namespace vz::tiger {

MapServerLauncher::MapServerLauncher(QObject* parent) : QObject(parent) {}

MapServerLauncher::~MapServerLauncher()
{
    stop();
}

MapServerLauncher* MapServerLauncher::instance()
{
    // The QPointer becomes null if the launcher is deleted, so a later call makes a new one while
    // an application object exists. Without an application object the call returns null.
    static QPointer<MapServerLauncher> launcher;
    if (!launcher && QCoreApplication::instance())
        launcher = new MapServerLauncher(QCoreApplication::instance());
    return launcher;
}

QString MapServerLauncher::program()
{
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VELLZIP_MAPSERVER"));
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vellzip-mapserver");
}

void MapServerLauncher::start(const QString& host, quint16 port)
{
    // Only one process runs at a time: while one is starting or running, a further call is
    // ignored, along with its host and port.
    if (m_process)
        return;
    m_ready = false;
    m_output.clear();
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &MapServerLauncher::readOutput);
    connect(m_process, &QProcess::finished, this, &MapServerLauncher::ended);
    // A failure to start emits no finished signal, so this lambda routes it to ended. Other errors
    // are left to finished.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    // "localhost" may resolve to either family; the server binds the address it is given.
    const QString bind = host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("127.0.0.1")
                             : host;
    QStringList arguments{QStringLiteral("--bind"), bind, QStringLiteral("--port"), QString::number(port)};
    if (!m_dataFolder.isEmpty())
        arguments << QStringLiteral("--data") << m_dataFolder;
    m_process->start(program(), arguments);
}

void MapServerLauncher::readOutput()
{
    if (!m_process)
        return;
    // Output is accumulated because the phrase may arrive split over several reads. m_ready makes
    // ready() fire at most once per process.
    m_output += m_process->readAllStandardOutput();
    if (!m_ready && m_output.contains("listening on")) {
        m_ready = true;
        emit ready();
    }
}

void MapServerLauncher::ended()
{
    if (!m_process)
        return;
    const QString reason = m_process->error() == QProcess::FailedToStart
                               ? m_process->errorString()
                               : QStringLiteral("The map server ended (exit code %1).").arg(m_process->exitCode());
    QProcess* process = m_process;
    // m_process is cleared and the signals are disconnected before deleteLater. This way a late
    // finished or errorOccurred from the same process cannot reach ended again and emit failed
    // twice.
    m_process = nullptr;
    const bool wasReady = m_ready;
    m_ready = false;
    process->disconnect(this);
    process->deleteLater();
    // An exit after ready() is silent: no signal reports it.
    if (!wasReady)
        emit failed(reason);
}

void MapServerLauncher::stop()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    m_ready = false;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        // This blocks the calling thread for up to 3 s, then up to 1 s more after kill. Since no
        // handlers remain connected, the process object is deleted at once.
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    delete process;
}

} // namespace vz::tiger
