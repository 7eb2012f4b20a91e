/*
 * Runs MapDownload through a real authenticating proxy, started once in initTestCase, with a
 * ScriptedMapServer behind it serving a small GIF. Each test points DownloadOptions at the shared
 * proxy port and supplies a credentials callback that records or counts each refusal it is shown.
 * It then waits on the finished signal for the outcome. RecordingSink collects any message boxes,
 * so the tests can check what, if anything, the user was told.
 */
#include "core/common/MessageSink.h"
#include "core/tiger/MapDownload.h"

#include "ScriptedMapServer.h"
#include "SquidProxy.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vz;
using namespace vz::tiger;

namespace {

// Keeps every message text it is given and answers Ok, so a download never waits on a real dialog.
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

} // namespace

/// A real proxy with Basic authentication in front of the map server: squid, started privately
/// on a free loopback port with its own configuration and password file.
class tst_SquidProxy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SquidProxy m_squid;
    quint16 m_port = 0;

private slots:
    // The whole class is skipped when no proxy program is found; otherwise a failed start stops
    // the run and prints the proxy's own error text.
    void initTestCase()
    {
        if (SquidProxy::program().isEmpty())
            QSKIP("squid is not installed");
        QVERIFY2(m_squid.start(QStringLiteral("mapuser"), QStringLiteral("s3cret"), QStringLiteral("vellZip test proxy")),
                 qPrintable(m_squid.error()));
        m_port = m_squid.port();
    }

    // 407 from the proxy, the password asked once, then the map through the proxy.
    void passwordAskedOnceThenMap()
    {
        const QByteArray gif = ScriptedMapServer::gif87a(40, 30);
        // Every request, whatever its number or body, gets a success head followed by the 40 by 30
        // GIF.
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
        // Called once per proxy refusal with the raw response head and the proxy host; returning
        // the right pair lets the retried request through.
        MapDownload download(o, sink, [&heads](const QString& head, const QString& host) {
            heads << head;
            // QCOMPARE returns from the function it sits in, so it is wrapped in a void lambda
            // rather than placed in the callback, which must return an optional.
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
        // A successful run shows no message at all.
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
        // The first ask answers another wrong password; the second gives up with nullopt, which
        // ends the download as Cancelled with one message.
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
        // The proxy refused every attempt, so no request reached the map server.
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SquidProxy)
#include "tst_squidproxy.moc"
