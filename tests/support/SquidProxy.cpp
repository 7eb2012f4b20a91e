/*
 * Runs squid as a local proxy that wants Basic authentication. start finds squid and htpasswd,
 * writes a password file and a configuration into the temporary folder, launches squid in the
 * foreground and waits until its port accepts connections. Each failure sets m_error and returns
 * false. The destructor stops a process still running.
 */
#include "SquidProxy.h"

#include "ScriptedMapServer.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

namespace {

// PATH first, then /usr/sbin and /sbin; empty when neither has it.
QString findTool(const QString& name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

} // namespace

SquidProxy::~SquidProxy()
{
    // terminate, up to 10 s to exit, then kill and up to 2 s more.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString SquidProxy::program()
{
    return findTool(QStringLiteral("squid"));
}

bool SquidProxy::start(const QString& user, const QString& password, const QString& realm)
{
    const QString squid = program();
    const QString htpasswd = findTool(QStringLiteral("htpasswd"));
    // m_dir is invalid when the temporary folder could not be made.
    if (squid.isEmpty() || htpasswd.isEmpty() || !m_dir.isValid()) {
        m_error = QStringLiteral("squid and htpasswd (apache2-utils) are needed");
        return false;
    }
    const QString dir = m_dir.path();
    // squid started by root drops to its own user, which must reach these files.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                   QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString passwd = dir + QStringLiteral("/passwd");
    // -c writes a new file and -b takes the password from the arguments; a nonzero exit is
    // failure.
    if (QProcess::execute(htpasswd, {QStringLiteral("-b"), QStringLiteral("-c"), passwd, user, password}) != 0) {
        m_error = QStringLiteral("htpasswd failed");
        return false;
    }
    // Readable by everyone so the authentication helper can read it after squid drops its user.
    QFile::setPermissions(passwd, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    // A port free when probed, which squid is told to bind.
    m_port = closedLoopbackPort();
    QFile conf(dir + QStringLiteral("/squid.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        m_error = conf.errorString();
        return false;
    }
    // Only authenticated requests pass, nothing is cached, and a zero shutdown_lifetime lets
    // terminate end squid at once.
    conf.write(QStringLiteral("http_port 127.0.0.1:%1\n"
                              "pid_filename %2/squid.pid\n"
                              "access_log none\n"
                              "cache_log %2/cache.log\n"
                              "cache_store_log none\n"
                              "cache deny all\n"
                              "coredump_dir %2\n"
                              "visible_hostname localhost\n"
                              "auth_param basic program /usr/lib/squid/basic_ncsa_auth %2/passwd\n"
                              "auth_param basic realm %3\n"
                              "acl authed proxy_auth REQUIRED\n"
                              "http_access allow authed\n"
                              "http_access deny all\n"
                              "shutdown_lifetime 0 seconds\n")
                   .arg(m_port)
                   .arg(dir, realm)
                   .toUtf8());
    conf.close();
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // -N keeps squid in the foreground, so this QProcess is the proxy itself.
    m_process.start(squid, {QStringLiteral("-N"), QStringLiteral("-f"), conf.fileName()});
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return false;
    }
    // Ready once it accepts connections.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(100))
            return true;
        // Squid exited, for example on a bad configuration, so waiting longer is pointless.
        if (m_process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("squid did not start listening");
    return false;
}
