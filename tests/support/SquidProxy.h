#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

/// A private squid on a free 127.0.0.1 port that asks for Basic authentication (one user) and
/// keeps no cache; its configuration, password file, pid and log live in a temporary folder.
/// Stopped when the object goes.
class SquidProxy
{
public:
    SquidProxy() = default;
    ~SquidProxy();
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    /// The squid executable, empty when it is not installed.
    static QString program();

    /// Starts it for user and password with the realm given; false with error() when it did not
    /// come up.
    bool start(const QString& user, const QString& password, const QString& realm);
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
