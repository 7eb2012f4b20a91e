// The map server's answers to whole requests: the request as the TIGER map window builds it,
// the forms a hand-written client may use, and malformed, truncated, oversized and hostile input,
// each fed through the bounded request reader and the service as the network side does.

#include "TestEnv.h"
#include "core/mapserver/BaseMap.h"
#include "core/mapserver/HttpRequest.h"
#include "core/mapserver/MapService.h"
#include "core/tiger/MapRequest.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vz;
using namespace vz::mapserver;

namespace {

// Builds the smallest HTTP/1.0 POST the service accepts, with a Content-Length that counts exactly
// the body's bytes, so each row made with it differs from a valid request only in the target or
// body it changes.
QByteArray post(const QByteArray& body, const QByteArray& target = "/cgi-bin/mapgen")
{
    return "POST " + target + " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A complete form of 44 bytes, the figure the hand-written heads below restate as "Content-Length:
// 44"; rows that answer 200 with it expect a 120 by 100 GIF, so iwd sets the image width and iht
// its height.
const QByteArray kForm = "lat=15&lon=-105&wid=20&ht=20&iht=100&iwd=120";

/// What the network side sends for these bytes when the peer then stops sending.
QByteArray answerTo(const MapService& service, const QByteArray& bytes)
{
    // A fresh reader for each call, so no bytes or state carry over from one row to the next.
    RequestReader reader;
    auto state = reader.append(bytes);
    // NeedMore after every byte has been given means the peer stopped early; finish() then gives
    // the reader's last word, which is how the "body cut short" and "head never ends" rows come to
    // a 400.
    if (state == RequestReader::State::NeedMore)
        state = reader.finish();
    // The service only ever sees complete requests; any other state becomes a 400 carrying the
    // reader's own error text.
    return state == RequestReader::State::Complete ? service.answer(reader.request())
                                                   : errorAnswer(400, reader.error());
}

} // namespace

class TestMapService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answer_data();
    void answer();
    void readsArrivalsOfAnySize();
    void oversizedHeadFailsBeforeItEnds();

private:
    QTemporaryDir m_dir;
    // Built once in initTestCase and shared by every row, so no answer may depend on an earlier
    // request.
    std::unique_ptr<MapService> m_service;
};

void TestMapService::initTestCase()
{
    // Builds a database file from the SQL fixture inside the temporary folder, which lives as long
    // as the test object.
    auto db = TestEnv::databaseFromSql(m_dir.filePath(QStringLiteral("map.db")), TestEnv::fixture(QStringLiteral("mapserver.sql")));
    // The failure text is built only when there is no value, since error() may be read only then.
    QVERIFY2(db.has_value(), qPrintable(db ? QString() : db.error().description));
    // The one database serves as both arguments of load.
    auto map = BaseMap::load(**db, **db);
    QVERIFY2(map.has_value(), qPrintable(map ? QString() : map.error().description));
    // If either check above fails, QtTest skips the remaining test functions, so m_service is
    // never used unset.
    m_service = std::make_unique<MapService>(*map);
}

void TestMapService::answer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QSize>("imageSize"); // of the GIF in a 200 answer

    // The window's own request: absolute URL, "Content-length: 96" with a blank, CR LF CR LF
    // after the body that the length does not count, the view texts as the window keeps them.
    tiger::MapView view;
    // Built by the window's own request builder; the default view asks for a 510 by 264 image, as
    // the body checked in readsArrivalsOfAnySize shows (iht=264, iwd=510).
    QTest::newRow("client request") << tiger::GetMap(tiger::mapUrl(QStringLiteral("127.0.0.1"), 8123), {}, view, false)
                                    << 200 << QSize(510, 264);
    // The legend flag turns the answer into a 190 by 184 image though the view is unchanged.
    QTest::newRow("client legend") << tiger::GetMap(tiger::mapUrl(QStringLiteral("127.0.0.1"), 8123), {}, view, true)
                                   << 200 << QSize(190, 184);
    // The window keeps this text with a leading blank, which the service has to read as a number.
    view.txtLat = QStringLiteral(" 38.895"); // after a pan north
    // Neither another host in the URL nor credentials change the answer.
    QTest::newRow("client after pan, with credentials")
        << tiger::GetMap(tiger::mapUrl(QStringLiteral("maps.example"), 80), {QStringLiteral("u"), QStringLiteral("p")},
                         view, false)
        << 200 << QSize(510, 264);
    QTest::newRow("plain path") << post(kForm) << 200 << QSize(120, 100);
    // A client may end lines with LF alone, write the header name in lower case with no blank
    // after the colon, add a query string to the path and name HTTP/1.1.
    QTest::newRow("LF line ends, lower-case header, query string")
        << QByteArray("POST /cgi-bin/mapgen?x=1 HTTP/1.1\ncontent-length:" + QByteArray::number(kForm.size()) + "\n\n" +
                      kForm)
        << 200 << QSize(120, 100);
    // "%20" decodes to a blank before 15, read like the window's leading blank; the marker here is
    // given as a ZIP.
    QTest::newRow("percent-encoded, marker by ZIP")
        << post("lat=%2015&lon=-105&wid=20&ht=20&iht=100&iwd=120&mark=99001") << 200 << QSize(120, 100);
    // A marker given as latitude,longitude, with every layer listed here turned off, still gives a
    // map.
    QTest::newRow("marker by position, layers off")
        << post(kForm + "&mark=15,-105&off=grid,counties,zips,cities,states") << 200 << QSize(120, 100);
    // A ZIP the data lacks leaves out the marker rather than failing the request.
    QTest::newRow("unknown ZIP marked: map without marker") << post(kForm + "&mark=00000") << 200 << QSize(120, 100);
    // With legend=on and a 60 by 50 image asked, the GIF is 60 by 50, not the 190 by 184 of the
    // client's legend row.
    QTest::newRow("legend smaller than the map asked") << post("lat=15&lon=-105&wid=20&ht=20&iht=50&iwd=60&legend=on")
                                                       << 200 << QSize(60, 50);

    // Method is judged before path: a GET of the right path is 405.
    QTest::newRow("GET") << QByteArray("GET /cgi-bin/mapgen HTTP/1.0\r\n\r\n") << 405 << QSize();
    QTest::newRow("other path") << post(kForm, "/index.html") << 404 << QSize();
    // An absolute URL is reduced to its path before the path is compared, so a wrong path there,
    // or none at all, is 404 rather than 400.
    QTest::newRow("other path in URL") << post(kForm, "http://host/cgi-bin/other") << 404 << QSize();
    QTest::newRow("URL without path") << post(kForm, "http://host") << 404 << QSize();

    const QSize none;
    QTest::newRow("garbage") << QByteArray("garbage\r\n\r\n") << 400 << none;
    // The length is given because the literal starts with a NUL, which would otherwise end the
    // array at once.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\r\n\r\n", 8) << 400 << none;
    // An HTTP version the reader does not take makes a malformed request, 400.
    QTest::newRow("HTTP/2") << QByteArray("POST /cgi-bin/mapgen HTTP/2.0\r\n\r\n") << 400 << none;
    // A target that neither starts with a slash nor is an absolute URL is malformed (400), unlike
    // the 404 rows above.
    QTest::newRow("relative target") << post(kForm, "cgi-bin/mapgen") << 400 << none;
    // Without Content-Length the reader cannot tell where the body ends, so the form that follows
    // does not save the request.
    QTest::newRow("no Content-Length") << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\n\r\n" + kForm) << 400 << none;
    QTest::newRow("Content-Length not a number")
        << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nContent-Length: -5\r\n\r\n" + kForm) << 400 << none;
    QTest::newRow("conflicting Content-Length")
        << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nContent-Length: 44\r\nContent-Length: 45\r\n\r\n" + kForm)
        << 400 << none;
    // 8193 is past the body length the reader allows.
    QTest::newRow("Content-Length over the limit")
        << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nContent-Length: 8193\r\n\r\n") << 400 << none;
    // Twenty nines exceed the range of a 64-bit integer; the row expects a 400 here too.
    QTest::newRow("Content-Length huge")
        << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nContent-Length: 99999999999999999999\r\n\r\n") << 400 << none;
    QTest::newRow("chunked") << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n") << 400
                             << none;
    // chopped(5) drops the form's last five bytes while the head still claims 44, so the request
    // only ends when the peer stops and finish() runs.
    QTest::newRow("body cut short") << post(kForm).chopped(5) << 400 << none;
    QTest::newRow("head never ends") << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nContent-Length: 3") << 400 << none;
    QTest::newRow("header without colon")
        << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nContent-Length 44\r\n\r\n" + kForm) << 400 << none;
    QTest::newRow("control character in header")
        << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nX: a\x01z\r\nContent-Length: 44\r\n\r\n" + kForm) << 400
        << none;
    // A single 9000-byte header value takes the head past 8 KiB.
    QTest::newRow("head over 8 KiB")
        << QByteArray("POST /cgi-bin/mapgen HTTP/1.0\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n") << 400 << none;

    QTest::newRow("field missing") << post("lon=-105&wid=20&ht=20&iht=100&iwd=120") << 400 << none;
    QTest::newRow("latitude out of range") << post("lat=91&lon=-105&wid=20&ht=20&iht=100&iwd=120") << 400 << none;
    QTest::newRow("longitude not a number") << post("lat=15&lon=abc&wid=20&ht=20&iht=100&iwd=120") << 400 << none;
    // The whole field has to be a number; a number followed by text is not taken.
    QTest::newRow("trailing text") << post("lat=15x&lon=-105&wid=20&ht=20&iht=100&iwd=120") << 400 << none;
    QTest::newRow("not finite") << post("lat=15&lon=-105&wid=inf&ht=nan&iht=100&iwd=120") << 400 << none;
    QTest::newRow("zero width") << post("lat=15&lon=-105&wid=0&ht=20&iht=100&iwd=120") << 400 << none;
    QTest::newRow("empty height") << post("lat=15&lon=-105&wid=20&ht=&iht=100&iwd=120") << 400 << none;
    QTest::newRow("image of 0 pixels") << post("lat=15&lon=-105&wid=20&ht=20&iht=0&iwd=120") << 400 << none;
    QTest::newRow("image too wide") << post("lat=15&lon=-105&wid=20&ht=20&iht=100&iwd=4097") << 400 << none;
    QTest::newRow("image size not whole") << post("lat=15&lon=-105&wid=20&ht=20&iht=100.5&iwd=120") << 400 << none;
    // A marker that is neither a ZIP nor a latitude,longitude pair.
    QTest::newRow("bad marker") << post(kForm + "&mark=north") << 400 << none;
}

void TestMapService::answer()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QSize, imageSize);

    const QByteArray bytes = answerTo(*m_service, request);
    // The head ends at the first blank line; headEnd > 0 also rules out an empty head.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    const QByteArray head = bytes.first(headEnd);
    const QByteArray body = bytes.sliced(headEnd + 4);
    // The status line is HTTP/1.0 in every row, whatever version the request named.
    QVERIFY2(head.startsWith("HTTP/1.0 " + QByteArray::number(status) + ' '), head.constData());
    // Content-Length must match the bytes actually sent after the blank line.
    QVERIFY(head.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
    if (status != 200) {
        QVERIFY(head.contains("\r\nContent-Type: text/plain"));
        // The client takes the first "GIF87a" anywhere in an answer for a map.
        QVERIFY(!bytes.contains("GIF87a"));
        // An error body is a single line of text ending in CR LF.
        QVERIFY(body.endsWith("\r\n") && body.count('\n') == 1);
        return;
    }
    QVERIFY(head.contains("\r\nContent-Type: image/gif\r\n"));
    QVERIFY(body.startsWith("GIF87a"));
    const QImage image = QImage::fromData(body, "GIF");
    QCOMPARE(image.size(), imageSize);
}

void TestMapService::readsArrivalsOfAnySize()
{
    // A default view, so the body is the one compared at the end.
    const QByteArray request = tiger::GetMap(tiger::mapUrl(QStringLiteral("127.0.0.1"), 8123), {}, {}, false);
    // Content-Length stops at the body, before the four bytes the window adds after it.
    const qsizetype end = request.size() - 4; // the trailing CR LF CR LF is not part of it
    RequestReader reader;
    // Feeding one byte at a time tries every place where an arrival can split the request.
    for (qsizetype i = 0; i < request.size(); ++i) {
        const auto state = reader.append(request.sliced(i, 1));
        // Complete has to come exactly with the last body byte, index end - 1, and stay Complete
        // while the four extra bytes arrive; every earlier byte gives NeedMore.
        QCOMPARE(state, i + 1 < end ? RequestReader::State::NeedMore : RequestReader::State::Complete);
    }
    QCOMPARE(reader.request().method, QByteArray("POST"));
    QCOMPARE(reader.request().path, QByteArray("/cgi-bin/mapgen"));
    QCOMPARE(reader.request().body,
             QByteArray("lat=38.89&lon=-77.028&wid=0.06&ht=0.01&iht=264&iwd=510&mark=&on=GRID,CITIES,majroads,states&off="));
}

void TestMapService::oversizedHeadFailsBeforeItEnds()
{
    // A peer that streams header bytes without end is stopped at the limit, not read on.
    RequestReader reader;
    // The request line alone is 31 bytes and needs more.
    QCOMPARE(reader.append("POST /cgi-bin/mapgen HTTP/1.0\r\n"), RequestReader::State::NeedMore);
    RequestReader::State state = RequestReader::State::NeedMore;
    int chunks = 0;
    // The cap of 100 chunks keeps a reader that never fails from looping forever.
    while (state == RequestReader::State::NeedMore && chunks < 100) {
        state = reader.append(QByteArray(1000, 'x'));
        ++chunks;
    }
    QCOMPARE(state, RequestReader::State::Malformed);
    // After eight chunks the head holds 8031 bytes, under 8 KiB; the ninth takes it to 9031, so
    // the reader has to fail by then rather than wait for a blank line that never comes.
    QVERIFY(chunks <= 9);
}

QTEST_MAIN(TestMapService)
#include "tst_mapservice.moc"
