// vellzip-mapserver run as a whole process on a loopback port: the "listening on" line, the
// TIGER map window's own request answered with a GIF87a map, garbage answered with 400, a clean
// stop on SIGTERM, and the exit codes of the failures a user meets at start.

#include "TestEnv.h"
#include "core/tiger/MapRequest.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

using namespace vz;

namespace {

/// Sends bytes to the server and reads its answer until it closes the connection. With
/// halfClose the client then shuts its sending side, as a peer does that has nothing more to say.
QByteArray exchange(quint16 port, const QByteArray& request, bool halfClose = false)
{
    // Returns an empty answer when connecting or writing takes longer than 10 seconds.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write(request);
    if (!socket.waitForBytesWritten(10000))
        return {};
    if (halfClose)
        ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
    QByteArray answer;
    // Reads until the server closes the connection or 20 seconds pass without data.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(20000))
        answer += socket.readAll();
    // Picks up any bytes that arrived together with the close.
    answer += socket.readAll();
    return answer;
}

} // namespace

class TestMapServerTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesTheMapWindow();
    void commandLine_data();
    void commandLine();

private:
    // Holds the data folder for the whole test case. The folder is deleted when the object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_data;
};

void TestMapServerTool::initTestCase()
{
    m_data = m_dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(m_data));
    // Both databases are built from the same mapserver.sql fixture.
    for (const char* name : {"vellZipMaster.db", "vellZipGeography.db"}) {
        auto db = TestEnv::databaseFromSql(QDir(m_data).filePath(QString::fromLatin1(name)),
                                           TestEnv::fixture(QStringLiteral("mapserver.sql")));
        QVERIFY(db.has_value());
    }
}

void TestMapServerTool::servesTheMapWindow()
{
    QProcess server;
    // With port 0 the server takes a free port and reports the real one in its first output line.
    server.start(QStringLiteral(VELLZIP_MAPSERVER_PATH),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_data});
    QVERIFY(server.waitForStarted(10000));
    QByteArray line;
    // Collects standard output until a full line arrives, or until 30 seconds pass without output.
    while (!line.contains('\n') && server.waitForReadyRead(30000))
        line += server.readAllStandardOutput();
    // The pattern requires the output to be exactly one "listening on" line, with the chosen port
    // captured.
    const auto match = QRegularExpression(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)\\n$"))
                           .match(QString::fromLatin1(line));
    QVERIFY2(match.hasMatch(), line.constData());
    const auto port = static_cast<quint16>(match.captured(1).toUInt());

    tiger::MapView view;
    view.txtLat = QStringLiteral("15");
    view.txtLon = QStringLiteral("-105");
    view.txtWid = QStringLiteral("20");
    view.txtHgt = QStringLiteral("20");
    // GetMap builds the request the TIGER map window sends for this view, here a 20 by 20 area
    // centred at 15, -105.
    const QByteArray answer = exchange(port, tiger::GetMap(tiger::mapUrl(QStringLiteral("127.0.0.1"), port), {}, view, false));
    QVERIFY2(answer.startsWith("HTTP/1.0 200 OK\r\n"), answer.left(200).constData());
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    const QByteArray head = answer.first(headEnd);
    const QByteArray gif = answer.sliced(headEnd + 4);
    QVERIFY(head.contains("\r\nContent-Type: image/gif\r\n"));
    // Content-Length must equal the size of the body that follows the blank line.
    QVERIFY(head.contains("\r\nContent-Length: " + QByteArray::number(gif.size()) + "\r\n"));
    QVERIFY(gif.startsWith("GIF87a"));
    // The decoded map must be 510 by 264 pixels.
    QCOMPARE(QImage::fromData(gif, "GIF").size(), QSize(510, 264));

    // Bytes that do not form an HTTP request get 400.
    QVERIFY(exchange(port, "\x16\x03\x01 not http at all\r\n\r\n").startsWith("HTTP/1.0 400 Bad Request\r\n"));
    // A peer that gives up half-way still gets its answer, and the server goes on serving.
    QVERIFY(exchange(port, "POST /cgi-bin/mapgen HTTP/1.0\r\nContent-Length: 500\r\n\r\nlat=1", true)
                .startsWith("HTTP/1.0 400 Bad Request\r\n"));
    // GET on the map path is answered with status 405.
    QVERIFY(exchange(port, "GET /cgi-bin/mapgen HTTP/1.0\r\n\r\n").startsWith("HTTP/1.0 405 "));

    // The server must treat SIGTERM as a normal stop with exit code 0, and must write nothing
    // after its listening line.
    server.terminate(); // SIGTERM
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    QVERIFY(server.readAllStandardOutput().isEmpty());
    QCOMPARE(server.readAllStandardError(), QByteArray());
}

void TestMapServerTool::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // The pattern is matched against the whole of standard error.
    QTest::addColumn<QString>("stderrPattern"); // the whole of stderr; empty: nothing

    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QString();
    QTest::newRow("no port") << QStringList{} << 2 << QStringLiteral("^vellzip-mapserver: --port is required\\n$");
    QTest::newRow("port not a number") << QStringList{QStringLiteral("--port"), QStringLiteral("http")} << 2
                                       << QStringLiteral("^vellzip-mapserver: --port must be [^\\n]*\\n$");
    QTest::newRow("no data") << QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                            QStringLiteral("/nonexistent/folder")}
                             << 3 << QStringLiteral("^vellzip-mapserver: cannot open the data: [^\\n]*vellZipMaster\\.db[^\\n]*\\n$");
    // A host name under the reserved .invalid domain never resolves, so the server cannot listen.
    QTest::newRow("not an address") << QStringList{QStringLiteral("--bind"), QStringLiteral("localhost.invalid"),
                                                   QStringLiteral("--port"), QStringLiteral("0")}
                                    << 3 << QStringLiteral("^vellzip-mapserver: cannot listen on [^\\n]*\\n$");
    // The port is taken by a listener of this test (placed in the row by commandLine()).
    QTest::newRow("port in use") << QStringList{QStringLiteral("--port"), QStringLiteral("BUSY")} << 3
                                 << QStringLiteral("^vellzip-mapserver: cannot listen on 127\\.0\\.0\\.1:\\d+: [^\\n]*\\n$");
}

void TestMapServerTool::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, stderrPattern);

    // The listener stays open for the whole row, so the port is still taken when the server tries
    // it. It is created for every row but used only where BUSY appears.
    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    args.replaceInStrings(QStringLiteral("BUSY"), QString::number(busy.serverPort()));
    // Rows that give no --data of their own get the fixture data folder, so only the failure under
    // test occurs.
    if (!args.contains(QStringLiteral("--data")))
        args << QStringLiteral("--data") << m_data;

    QProcess p;
    p.start(QStringLiteral(VELLZIP_MAPSERVER_PATH), args);
    // Every row is expected to exit by itself within 30 seconds.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), code);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // An empty pattern means standard error must be empty.
    if (stderrPattern.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(QRegularExpression(stderrPattern).match(err).hasMatch(), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestMapServerTool)
#include "tst_mapserver.moc"
