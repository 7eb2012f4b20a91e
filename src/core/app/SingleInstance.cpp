#include "core/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace vz::app {

SingleInstance::SingleInstance(const QString& appFolder, QObject* parent)
    : QObject(parent), m_appFolder(appFolder), m_lock(lockFilePath(appFolder))
{
    // A running program keeps its lock however long it runs; only a dead one's lock is stale.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QDataStream in(socket);
                in.startTransaction();
                QStringList arguments;
                in >> arguments;
                if (!in.commitTransaction())
                    return;
                // The answer tells the later start that this program is up and has its line.
                socket->write("1");
                socket->flush();
                emit commandLineReceived(arguments);
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::lockFilePath(const QString& appFolder)
{
    return appFolder + QStringLiteral("vellzip.lock");
}

QString SingleInstance::serverName(const QString& appFolder)
{
    const QString canonical = QFileInfo(appFolder).absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("vellzip-") + QString::fromLatin1(hash);
}

bool SingleInstance::listen()
{
    // A socket file left by a program that ended without closing it would refuse the name.
    QLocalServer::removeServer(serverName(m_appFolder));
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(serverName(m_appFolder))) {
        m_error = m_server.errorString();
        return false;
    }
    return true;
}

bool SingleInstance::handOver(const QStringList& arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_appFolder));
    if (socket.waitForConnected(timeoutMs)) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << arguments;
        socket.write(bytes);
        // Only a program whose start-up is done reads the line and answers.
        if (socket.waitForBytesWritten(timeoutMs) && socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1") {
            socket.disconnectFromServer();
            return true;
        }
    }
    m_error = socket.errorString();
    return false;
}

SingleInstance::Claim SingleInstance::claim(const QStringList& arguments, int timeoutMs)
{
    QDir().mkpath(m_appFolder);
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (m_lock.tryLock(0)) {
            listen(); // without the socket the folder is still held; a later start cannot hand over
            return Claim::First;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("The lock file %1 cannot be made.").arg(lockFilePath(m_appFolder));
            return Claim::Failed;
        }
        if (handOver(arguments, 500))
            return Claim::HandedOver;
        // The holder may still be starting and not listen yet, or may have ended meanwhile:
        // then its lock is stale and taken over above.
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("vellZip Manager is already running for the application folder %1, but does not "
                             "answer: %2")
                  .arg(QDir::toNativeSeparators(m_appFolder), m_error);
    return Claim::Failed;
}

} // namespace vz::app
