/*
 * Drives MapDownload end to end against a ScriptedMapServer on the loopback address, checking the
 * outcome, the map file, the message boxes and the progress text for each kind of answer. Before
 * every test, init resets the recorded state and writes kPrevious into the map file in a temporary
 * folder, so a test can tell whether a download replaced it. The run helper builds the download
 * with the RecordingSink and a credential callback that counts its calls, starts it and waits for
 * finished, whose first argument is the outcome. Server scripts receive the request index and the
 * raw request, and answer with chunks that arrive separately.
 */
#include "core/common/MessageSink.h"
#include "core/tiger/MapDownload.h"
#include "core/tiger/MapServerLauncher.h"

#include "ScriptedMapServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vz;
using namespace vz::tiger;

namespace {

// Stands in for message boxes: records every text shown and answers from the queued answers in
// order, falling back to Ok once the queue is empty, so a test that queues nothing accepts every
// prompt.
class RecordingSink : public MessageSink
{
public:
    QStringList texts;
    QList<int> answers;
    int messageBox(const QString& text, const QString&, int) override
    {
        texts << text;
        return answers.isEmpty() ? msganswer::Ok : answers.takeFirst();
    }
};

// Written into the map file before each test; finding it there afterwards proves the download left
// the earlier map untouched.
const QByteArray kPrevious = "previous map";

// A missing or unopenable file yields an empty array, which never equals kPrevious or an image, so
// a deleted map still fails the comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_MapDownload : public QObject
{
    Q_OBJECT

private:
    // Serves as the application folder for every download, so the map file and the error log land
    // here.
    QTemporaryDir m_dir;
    RecordingSink m_sink;
    QStringList m_progress;
    // Counts calls to the credential callback; tests that expect no challenge require it to stay
    // zero.
    int m_prompts = 0;
    // The head text each credential prompt received, in call order.
    QStringList m_promptHeads;

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // Points the download at the loopback host on the given port with a 300 ms timeout, short
    // enough that the slow-response and retry paths come up within a test run.
    DownloadOptions options(quint16 port)
    {
        DownloadOptions o;
        o.mapHost.host = QStringLiteral("127.0.0.1");
        o.mapHost.port = port;
        o.appFolder = folder();
        o.timeoutMs = 300;
        return o;
    }

    // Runs one download to its end and returns the outcome; answer is what the credential callback
    // returns on every call, and nullopt is the refusal that challengeCancelled relies on. A
    // download that does not finish within 10 seconds is reported as Failed.
    MapDownload::Outcome run(const DownloadOptions& o, std::optional<Credentials> answer = std::nullopt,
                             MapServerLauncher* launcher = nullptr)
    {
        MapDownload download(
            o, m_sink,
            [this, answer](const QString& head, const QString&) {
                ++m_prompts;
                m_promptHeads << head;
                return answer;
            });
        download.setLauncher(launcher);
        connect(&download, &MapDownload::progress, this, [this](const QString& t) { m_progress << t; });
        QSignalSpy finished(&download, &MapDownload::finished);
        download.start();
        // finished may already have been emitted inside start(); waiting then would block for a
        // signal that has already come, so the spy is checked first.
        if (finished.isEmpty() && !finished.wait(10000))
            return MapDownload::Failed;
        return finished.first().first().value<MapDownload::Outcome>();
    }

private slots:
    // Qt Test calls this before each test function. Truncate ensures an image written by an
    // earlier test cannot survive, so each test starts from exactly kPrevious.
    void init()
    {
        m_sink.texts.clear();
        m_sink.answers.clear();
        m_progress.clear();
        m_prompts = 0;
        m_promptHeads.clear();
        QFile f(folder() + kMapFileName);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kPrevious);
    }

    // The answer as it arrives, and what "MAP.GIF" and the user see afterwards.
    void answers_data()
    {
        // Each element is sent as a separate arrival, so a row can split the head and image at any
        // byte; an empty list closes the connection without sending anything.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("mapFile");
        QTest::addColumn<QStringList>("messages");
        const QByteArray gif = ScriptedMapServer::gif87a();
        const QByteArray head = ScriptedMapServer::okHead();
        QTest::newRow("head and image in one arrival")
            << QList<QByteArray>{head + gif} << int(MapDownload::Done) << gif << QStringList{};
        // The image is cut after its tenth byte, so the download must join pieces from three
        // arrivals before checking and writing it.
        QTest::newRow("head and image apart, image in two")
            << QList<QByteArray>{head, gif.left(10), gif.mid(10)} << int(MapDownload::Done) << gif << QStringList{};
        // A redirect is not followed: it ends as ServerError with one box naming the code and
        // quoting the status line.
        QTest::newRow("302") << QList<QByteArray>{"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n"}
                             << int(MapDownload::ServerError) << kPrevious
                             << QStringList{"Error 302 returned from server.\r\nHTTP/1.0 302 Found"};
        QTest::newRow("400 is an error, not a challenge")
            << QList<QByteArray>{"HTTP/1.0 400 Bad Request\r\n\r\n"} << int(MapDownload::ServerError) << kPrevious
            << QStringList{"Error 400 returned from server.\r\nHTTP/1.0 400 Bad Request"};
        // Only the GIF87a signature is accepted; the outcome is still Done, but the file keeps
        // kPrevious and no box appears.
        QTest::newRow("GIF89a is never written")
            << QList<QByteArray>{head + "GIF89a" + gif.mid(6)} << int(MapDownload::Done) << kPrevious << QStringList{};
        QTest::newRow("closed without an answer keeps the last map")
            << QList<QByteArray>{} << int(MapDownload::Done) << kPrevious << QStringList{};
    }
    void answers()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, outcome);
        QFETCH(QByteArray, mapFile);
        QFETCH(QStringList, messages);
        // Every request gets the same row's chunks, whatever its index or content.
        ScriptedMapServer server([&](int, const QByteArray&) { return ScriptedMapServer::Reply{chunks}; });
        QVERIFY(server.listening());
        QCOMPARE(int(run(options(server.port()))), outcome);
        QCOMPARE(readFile(folder() + kMapFileName), mapFile);
        QCOMPARE(m_sink.texts, messages);
        QCOMPARE(m_prompts, 0);
        // One request only: none of these answers, 400 included, leads to a retry or a credential
        // prompt.
        QCOMPARE(server.requests().size(), 1);
        // The request line carries the absolute URL with host and port, the form HTTP uses toward
        // a proxy, even on this direct connection.
        QVERIFY(server.requests().first().startsWith("POST http://127.0.0.1:" + QByteArray::number(server.port()) +
                                                     "/cgi-bin/mapgen HTTP/1.0\r\n"));
        // The last progress line reports head and image bytes together; with head+gif in one
        // arrival it reads head.size() + gif.size(). The check is skipped for the empty answer.
        qsizetype total = 0;
        for (const QByteArray& c : chunks)
            total += c.size();
        if (total > 0)
            QCOMPARE(m_progress.last(), QStringLiteral("Bytes Received: %1").arg(total));
    }

    // 401 (and 407 from a proxy) ask for a password; the next request carries it.
    void challengeAnswered_data()
    {
        QTest::addColumn<QByteArray>("challenge");
        QTest::newRow("401") << QByteArray("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"maps\"\r\n\r\n");
        QTest::newRow("407") << QByteArray(
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n\r\n");
    }
    void challengeAnswered()
    {
        QFETCH(QByteArray, challenge);
        const QByteArray gif = ScriptedMapServer::gif87a();
        // The first request, and any later one lacking the exact expected Proxy-Authorization
        // value, gets the challenge; success therefore proves the prompt's answer went into that
        // header, even for a 401 from the site.
        ScriptedMapServer server([&](int n, const QByteArray& request) {
            if (n == 0 || !request.contains("\r\nProxy-Authorization: Basic dXNlcjpwdw==\r\n"))
                return ScriptedMapServer::Reply{{challenge}};
            return ScriptedMapServer::Reply{{ScriptedMapServer::okHead() + gif}};
        });
        QCOMPARE(run(options(server.port()), Credentials{QStringLiteral("user"), QStringLiteral("pw")}),
                 MapDownload::Done);
        QCOMPARE(m_prompts, 1);
        // The callback gets the whole head of the challenging answer, byte for byte.
        QCOMPARE(m_promptHeads.first().toLatin1(), challenge);
        QCOMPARE(server.requests().size(), 2);
        // Matching the bare word also catches Proxy-Authorization, so the first request carries no
        // credentials of either kind.
        QVERIFY(!server.requests().at(0).contains("Authorization"));
        QCOMPARE(readFile(folder() + kMapFileName), gif);
        QVERIFY(m_sink.texts.isEmpty());
    }

    // A 404 without any challenge header still raises the credential prompt; the callback here
    // returns nullopt, which ends the download as Cancelled with one box, and the map stays
    // unchanged.
    void challengeCancelled()
    {
        ScriptedMapServer server([](int, const QByteArray&) {
            return ScriptedMapServer::Reply{{"HTTP/1.0 404 Not Found\r\n\r\n"}};
        });
        QCOMPARE(run(options(server.port())), MapDownload::Cancelled);
        QCOMPARE(m_prompts, 1);
        QCOMPARE(m_sink.texts, QStringList{QStringLiteral("Map download cancelled.")});
        QCOMPARE(readFile(folder() + kMapFileName), kPrevious);
    }

    // Silence after the request: the prompt; OK waits again, Cancel stops and keeps the last map.
    void slowResponse()
    {
        // The head and part of an image arrive and the reply's second field is false; the test
        // then expects the slow-response box, not completion.
        ScriptedMapServer server([](int, const QByteArray&) {
            return ScriptedMapServer::Reply{{ScriptedMapServer::okHead() + "GIF87a partial"}, false};
        });
        // The first box answered Ok keeps waiting and brings the same box again after another
        // timeout; the second, Cancel, stops the download.
        m_sink.answers = {msganswer::Ok, msganswer::Cancel};
        QCOMPARE(run(options(server.port())), MapDownload::Cancelled);
        const QString prompt = QStringLiteral("Slow response from Tiger Mapping Service.\r\nPress OK to keep waiting.");
        QCOMPARE(m_sink.texts, (QStringList{prompt, prompt}));
        QCOMPARE(readFile(folder() + kMapFileName), kPrevious);
    }

    void unreachable_data()
    {
        QTest::addColumn<bool>("viaProxy");
        QTest::addColumn<QString>("message");
        QTest::newRow("direct") << false
                                << "Could not connect to the Tiger Mapping Service.\r\nPlease try again later.";
        QTest::newRow("proxy") << true
                               << "Could not connect to the Proxy Server 127.0.0.1 on port %1.\r\n"
                                  "Please check your proxy settings or try again later.";
    }
    void unreachable()
    {
        QFETCH(bool, viaProxy);
        QFETCH(QString, message);
        const quint16 port = closedLoopbackPort();
        DownloadOptions o = options(port);
        // Through a proxy, the map host sits under the reserved .invalid domain, which never
        // resolves, so only the proxy address is dialled and the message names it, with the port
        // filled in by arg.
        if (viaProxy) {
            o.mapHost.host = QStringLiteral("maps.invalid");
            o.proxy = ProxySettings{QStringLiteral("127.0.0.1"), port};
        }
        QCOMPARE(run(o), MapDownload::Failed);
        QCOMPARE(m_sink.texts, QStringList{message.arg(port)});
        // Progress starts at attempt 0 and ends with retry lines numbered 2 to 4; only the first
        // line and the last three are checked, so lines in between may vary.
        QCOMPARE(m_progress.first(), QStringLiteral("Connecting ... 0"));
        QCOMPARE(m_progress.mid(m_progress.size() - 3),
                 (QStringList{"Could not connect - retrying 2", "Could not connect - retrying 3",
                              "Could not connect - retrying 4"}));
    }

    // A local map host that does not answer gets the program's own server started; one that
    // cannot start ends as any unreachable host does.
    void serverThatCannotStart()
    {
        // The variable names the map server program; pointing it at a file that does not exist in
        // the temporary folder makes the launch fail.
        qputenv("VELLZIP_MAPSERVER", QFile::encodeName(folder() + QStringLiteral("no-such-server")));
        MapServerLauncher launcher;
        QSignalSpy failed(&launcher, &MapServerLauncher::failed);
        // With a launcher set and the local map host silent, the download tries to start the
        // server; the launcher's failure ends in Failed.
        QCOMPARE(run(options(closedLoopbackPort()), std::nullopt, &launcher), MapDownload::Failed);
        // Cleared before the remaining checks, so their failure cannot leave it set for later
        // tests.
        qunsetenv("VELLZIP_MAPSERVER");
        QCOMPARE(failed.size(), 1);
        // Exactly one box: the start failure adds nothing beyond the usual could-not-connect text.
        QCOMPARE(m_sink.texts.size(), 1);
        QVERIFY(m_sink.texts.first().startsWith(QStringLiteral("Could not connect to the Tiger Mapping Service.")));
    }

    void answerTooLarge()
    {
        ScriptedMapServer server([](int, const QByteArray&) {
            return ScriptedMapServer::Reply{{ScriptedMapServer::okHead() + ScriptedMapServer::gif87a(64, 64)}};
        });
        DownloadOptions o = options(server.port());
        // A 100-byte limit on the whole answer; the head plus a 64 by 64 image exceeds it, so the
        // download fails with the size message and writes nothing.
        o.answerLimit = 100;
        QCOMPARE(run(o), MapDownload::Failed);
        QCOMPARE(m_sink.texts, QStringList{kAnswerTooLargeText});
        QCOMPARE(readFile(folder() + kMapFileName), kPrevious);
    }

    // The send is logged only when the program was started with /D.
    void errorLog_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("/D") << true;
        QTest::newRow("without /D") << false;
    }
    void errorLog()
    {
        QFETCH(bool, enabled);
        // Removed first so that its existence afterwards reflects this run alone.
        QFile::remove(folder() + QStringLiteral("ERRORLOG.TXT"));
        ScriptedMapServer server([](int, const QByteArray&) {
            return ScriptedMapServer::Reply{{ScriptedMapServer::okHead() + ScriptedMapServer::gif87a()}};
        });
        DownloadOptions o = options(server.port());
        o.errorLog = enabled;
        QCOMPARE(run(o), MapDownload::Done);
        const QByteArray log = readFile(folder() + QStringLiteral("ERRORLOG.TXT"));
        // The log is created only when errorLog is set; without it no file appears at all.
        QCOMPARE(QFile::exists(folder() + QStringLiteral("ERRORLOG.TXT")), enabled);
        if (enabled) {
            QVERIFY(log.contains("\tSendData (100): POST http://127.0.0.1:"));
            QVERIFY(log.endsWith("\r\n"));
            // 100 characters of the request and no more.
            const qsizetype start = log.indexOf("SendData (100): ") + 16;
            // start points just past the 16-character marker, and the 2 subtracted are the closing
            // CRLF, so this reads the send entry as the log's last line.
            QCOMPARE(log.size() - start - 2, 100);
        }
    }

    // Cancel drops what has arrived; the previous map stays whole.
    void cancelKeepsPreviousMap()
    {
        ScriptedMapServer server([](int, const QByteArray&) {
            return ScriptedMapServer::Reply{{ScriptedMapServer::okHead() + "GIF87a first part"}, false};
        });
        // No credential callback is given; none is needed because the server never challenges.
        MapDownload download(options(server.port()), m_sink, {});
        QSignalSpy finished(&download, &MapDownload::finished);
        // Cancels from inside the progress handler at the first non-zero byte count, so data has
        // arrived but the image is incomplete; the download itself is the connection's context
        // object.
        connect(&download, &MapDownload::progress, &download, [&download](const QString& t) {
            if (t.startsWith(QStringLiteral("Bytes Received: ")) && t != QStringLiteral("Bytes Received: 0"))
                download.cancel();
        });
        download.start();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().value<MapDownload::Outcome>(), MapDownload::Cancelled);
        QCOMPARE(readFile(folder() + kMapFileName), kPrevious);
        // A cancel made by the caller shows no box, unlike the prompt refusal in
        // challengeCancelled.
        QVERIFY(m_sink.texts.isEmpty());
    }
};

// Runs the tests under a QCoreApplication without a GUI, whose event loop QSignalSpy::wait spins.
QTEST_GUILESS_MAIN(tst_MapDownload)
#include "tst_mapdownload.moc"
