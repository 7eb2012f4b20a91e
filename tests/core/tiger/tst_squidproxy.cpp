#include "core/common/MessageSink.h"
#include "core/tiger/MapDownload.h"

#include "ScriptedMapServer.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace vz;
using namespace vz::tiger;

namespace {

class RecordingSink : public MessageSink
{
public:
    QStringList texts;
    int messageBox(const QString& text, const QString&, int) override
    {
        texts << text;
        return msganswer::Ok;
    }
};

QString findTool(const QString& name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin")});
}

} // namespace

/// A real proxy with Basic authentication in front of the map server: squid, started privately
/// on a free loopback port with its own configuration and password file.
class tst_SquidProxy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_squid;
    quint16 m_port = 0;

private slots:
    void initTestCase()
    {
        const QString squid = findTool(QStringLiteral("squid"));
        if (squid.isEmpty())
            QSKIP("squid is not installed");
        const QString htpasswd = findTool(QStringLiteral("htpasswd"));
        QVERIFY2(!htpasswd.isEmpty(), "htpasswd (apache2-utils) is needed with squid");
        QVERIFY(m_dir.isValid());
        // squid started by root drops to its own user, which must reach these files.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        const QString dir = m_dir.path();
        QCOMPARE(QProcess::execute(htpasswd, {QStringLiteral("-b"), QStringLiteral("-c"), dir + "/passwd",
                                              QStringLiteral("mapuser"), QStringLiteral("s3cret")}),
                 0);
        QFile::setPermissions(dir + "/passwd", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
        m_port = closedLoopbackPort();
        QFile conf(dir + "/squid.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("http_port 127.0.0.1:%1\n"
                                  "pid_filename %2/squid.pid\n"
                                  "access_log none\n"
                                  "cache_log %2/cache.log\n"
                                  "cache_store_log none\n"
                                  "cache deny all\n"
                                  "coredump_dir %2\n"
                                  "visible_hostname localhost\n"
                                  "auth_param basic program /usr/lib/squid/basic_ncsa_auth %2/passwd\n"
                                  "auth_param basic realm vellZip test proxy\n"
                                  "acl authed proxy_auth REQUIRED\n"
                                  "http_access allow authed\n"
                                  "http_access deny all\n"
                                  "shutdown_lifetime 0 seconds\n")
                       .arg(m_port)
                       .arg(dir)
                       .toUtf8());
        conf.close();
        m_squid.setProcessChannelMode(QProcess::ForwardedChannels);
        m_squid.start(squid, {QStringLiteral("-N"), QStringLiteral("-f"), conf.fileName()});
        QVERIFY(m_squid.waitForStarted());
        // Ready once it accepts connections.
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            up = probe.waitForConnected(100);
            if (!up)
                QTest::qWait(100);
        }
        QVERIFY2(up, "squid did not start listening");
    }

    void cleanupTestCase()
    {
        if (m_squid.state() != QProcess::NotRunning) {
            m_squid.terminate();
            if (!m_squid.waitForFinished(10000))
                m_squid.kill();
            m_squid.waitForFinished(2000);
        }
    }

    // 407 from the proxy, the password asked once, then the map through the proxy.
    void passwordAskedOnceThenMap()
    {
        const QByteArray gif = ScriptedMapServer::gif87a(40, 30);
        ScriptedMapServer server([&](int, const QByteArray&) {
            return ScriptedMapServer::Reply{{ScriptedMapServer::okHead(), gif}};
        });
        DownloadOptions o;
        o.mapHost.host = QStringLiteral("127.0.0.1");
        o.mapHost.port = server.port();
        o.proxy = ProxySettings{QStringLiteral("127.0.0.1"), m_port};
        o.appFolder = m_dir.path() + QLatin1Char('/');
        o.timeoutMs = 10000;
        RecordingSink sink;
        QStringList heads;
        MapDownload download(o, sink, [&heads](const QString& head, const QString& host) {
            heads << head;
            [&] { QCOMPARE(host, QStringLiteral("127.0.0.1")); }();
            return std::optional<Credentials>(Credentials{QStringLiteral("mapuser"), QStringLiteral("s3cret")});
        });
        QSignalSpy finished(&download, &MapDownload::finished);
        download.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<MapDownload::Outcome>(), MapDownload::Done);
        QCOMPARE(heads.size(), 1);
        QVERIFY(heads.first().contains(QStringLiteral(" 407 ")));
        QVERIFY(heads.first().contains(QStringLiteral("\r\nProxy-Authenticate: Basic realm=\"vellZip test proxy\"")));
        QVERIFY(sink.texts.isEmpty());
        QFile map(o.appFolder + kMapFileName);
        QVERIFY(map.open(QIODevice::ReadOnly));
        QCOMPARE(map.readAll(), gif);
        // The map server saw one request, the authorised one, with its body whole.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().first().contains("&on=GRID,CITIES,majroads,states&off="));
    }

    void wrongPasswordAskedAgain()
    {
        ScriptedMapServer server([](int, const QByteArray&) {
            return ScriptedMapServer::Reply{{ScriptedMapServer::okHead() + ScriptedMapServer::gif87a()}};
        });
        DownloadOptions o;
        o.mapHost.port = server.port();
        o.proxy = ProxySettings{QStringLiteral("127.0.0.1"), m_port};
        o.credentials = Credentials{QStringLiteral("mapuser"), QStringLiteral("wrong")};
        o.appFolder = m_dir.path() + QLatin1Char('/');
        o.timeoutMs = 10000;
        RecordingSink sink;
        int asked = 0;
        MapDownload download(o, sink, [&asked](const QString&, const QString&) -> std::optional<Credentials> {
            if (++asked == 1)
                return Credentials{QStringLiteral("mapuser"), QStringLiteral("still wrong")};
            return std::nullopt;
        });
        QSignalSpy finished(&download, &MapDownload::finished);
        download.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<MapDownload::Outcome>(), MapDownload::Cancelled);
        QCOMPARE(asked, 2);
        QCOMPARE(sink.texts, QStringList{QStringLiteral("Map download cancelled.")});
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SquidProxy)
#include "tst_squidproxy.moc"
