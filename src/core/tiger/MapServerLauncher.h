#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace vz::tiger {

/// The program's own map server, started when the map host is this machine and nothing answers
/// there. One per application: it belongs to the application object and is stopped when the
/// program ends.
class MapServerLauncher : public QObject
{
    Q_OBJECT
public:
    explicit MapServerLauncher(QObject* parent = nullptr);
    ~MapServerLauncher() override;

    /// The application's launcher, made on first use as a child of the application object.
    static MapServerLauncher* instance();

    /// The executable: $VELLZIP_MAPSERVER, else "vellzip-mapserver" beside the program.
    static QString program();

    /// The folder of the databases the server draws from (passed as --data when not empty).
    void setDataFolder(const QString& folder) { m_dataFolder = folder; }

    /// Starts the server listening on host and port; ready() once it says "listening on",
    /// failed() with the reason when it cannot start or ends first. Does nothing while a server
    /// it started is running or starting.
    void start(const QString& host, quint16 port);
    bool starting() const { return m_process && !m_ready; }
    bool running() const { return m_process && m_ready; }
    /// Ends the server (SIGTERM, then kill when it does not end within 3 s).
    void stop();

signals:
    void ready();
    void failed(const QString& reason);

private:
    void readOutput();
    void ended();

    QProcess* m_process = nullptr;
    QString m_dataFolder;
    QByteArray m_output;
    bool m_ready = false;
};

} // namespace vz::tiger
