#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vz::app {

/// One running program per application folder: a lock file in the folder, and a local socket
/// through which a second start hands its command line to the running one. A lock left by a
/// program that no longer runs is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        First,      ///< this program holds the folder and listens for later starts
        HandedOver, ///< another program holds it and has the command line; this one should end
        Failed,     ///< another program holds it but does not answer; errorText() says so
    };

    explicit SingleInstance(const QString& appFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the folder or hands arguments to the program that has it, trying for up to
    /// timeoutMs to reach it. A hand-over counts once that program has answered, which it
    /// does from its event loop, after its own start-up has cleaned up.
    Claim claim(const QStringList& arguments, int timeoutMs = 10000);
    QString errorText() const { return m_error; }

    /// The lock file of a folder (with trailing "/").
    static QString lockFilePath(const QString& appFolder);
    /// The local socket's name for a folder: one per folder, and short enough for any system.
    static QString serverName(const QString& appFolder);

signals:
    /// A later start's command line (its arguments after the program name).
    void commandLineReceived(const QStringList& arguments);

private:
    bool listen();
    bool handOver(const QStringList& arguments, int timeoutMs);

    QString m_appFolder;
    QLockFile m_lock;
    QLocalServer m_server;
    QString m_error;
};

} // namespace vz::app
