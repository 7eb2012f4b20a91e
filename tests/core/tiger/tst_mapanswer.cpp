/*
 * Tests the reader that gathers a map server's raw HTTP answer from network chunks, splits it into
 * head and GIF image, and bounds its size. MapAnswerReader takes bytes through append, which
 * returns false once the limit would be passed. answer() and image() give the reading so far, and
 * clear() empties the reader. readMapAnswer reads a whole answer at once and must agree with
 * chunked reading. Tests also cover the helpers that choose an action from a status code and take
 * the status line and code from head text.
 */
#include "core/tiger/MapAnswer.h"

#include <QTest>

using namespace vz;
using namespace vz::tiger;

namespace {

// A head closed by a blank line, so the image follows it at once.
const QByteArray kHead = "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\n";
// A GIF87a header and a few bytes that hold a CR LF CR LF and a second signature: image bytes
// are never read as head.
const QByteArray kImage = QByteArray("GIF87a\x02\x00\x01\x00\x80\x00\x00\r\n\r\nGIF87a\x00\x3b", 25);

} // namespace

class TestMapAnswer : public QObject
{
    Q_OBJECT

private slots:
    void arrivals_data();
    void arrivals();
    void statusLineWaitsForItsEnd();
    void sizeBound();
    void answerAction_data();
    void answerAction();
    void statusTexts();
};

void TestMapAnswer::arrivals_data()
{
    // Each row gives the chunks as they arrive, the expected head, the expected image bytes (empty
    // means none) and the status code.
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("statusCode");

    QTest::newRow("one arrival") << QByteArrayList{kHead + kImage} << kHead << kImage << 200;
    QTest::newRow("head, then image") << QByteArrayList{kHead, kImage} << kHead << kImage << 200;
    // The signature split over two chunks must still be found.
    QTest::newRow("signature split") << QByteArrayList{kHead + "GIF8", kImage.mid(4)} << kHead << kImage << 200;
    // Bytes between the head and the signature are skipped, and the image starts at the signature.
    QTest::newRow("bytes before the image") << QByteArrayList{kHead + "\x01junk", kImage} << kHead << kImage << 200;
    const QByteArray statusOnly = "HTTP/1.0 200 OK\r\n";
    // With no blank line, the head ends with the status line and the image begins at the
    // signature.
    QTest::newRow("no blank line") << QByteArrayList{statusOnly + kImage} << statusOnly << kImage << 200;
    const QByteArray gif89 = "GIF89a\x02\x00\x01\x00";
    // Only the GIF87a signature starts an image. A GIF89a answer still has its head read.
    QTest::newRow("GIF89a gives no image") << QByteArrayList{kHead + gif89} << kHead << QByteArray() << 200;
    const QByteArray challenge = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 "Proxy-Authenticate: Basic realm=\"Squid\"\r\n\r\n";
    // After a 407 head, the search goes into the page text, and the signature inside the HTML
    // starts the image bytes.
    QTest::newRow("challenge with a page") << QByteArrayList{challenge, "<html>GIF87a in text</html>"} << challenge
                                           << QByteArray("GIF87a in text</html>") << 407;
}

void TestMapAnswer::arrivals()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, image);
    QFETCH(int, statusCode);

    MapAnswerReader reader;
    qsizetype received = 0;
    for (const QByteArray& chunk : chunks) {
        QVERIFY(reader.append(chunk));
        received += chunk.size();
    }
    // size counts every appended byte, including bytes outside head and image.
    QCOMPARE(reader.size(), received);
    const MapAnswer answer = reader.answer();
    QCOMPARE(answer.head, head);
    QVERIFY(answer.headComplete);
    QCOMPARE(answer.statusCode, statusCode);
    QCOMPARE(answer.hasImage(), !image.isEmpty());
    QCOMPARE(reader.image().toByteArray(), image);

    // Byte by byte gives the same reading, and so does the whole answer at once.
    MapAnswerReader slow;
    // Appending one byte at a time must find the same head end and image start, so no boundary
    // depends on how chunks are cut.
    for (const char byte : chunks.join())
        QVERIFY(slow.append(QByteArrayView(&byte, 1)));
    QCOMPARE(slow.answer().head, head);
    QCOMPARE(slow.answer().imageStart, answer.imageStart);
    QCOMPARE(slow.answer().headEnd, answer.headEnd);
    QCOMPARE(readMapAnswer(chunks.join()).head, head);
}

void TestMapAnswer::statusLineWaitsForItsEnd()
{
    MapAnswerReader reader;
    // Until the CR LF arrives, head holds the partial bytes, but the status line is empty and the
    // code is 0.
    QVERIFY(reader.append("HTTP/1.0 40"));
    MapAnswer answer = reader.answer();
    QVERIFY(!answer.headComplete);
    QCOMPARE(answer.head, QByteArray("HTTP/1.0 40"));
    QVERIFY(answer.statusLine.isEmpty());
    QCOMPARE(answer.statusCode, 0);

    // The status line and code are ready as soon as their CR LF arrives, before the head is
    // complete.
    QVERIFY(reader.append("7 Proxy Authentication Required\r\nProxy-Auth"));
    answer = reader.answer();
    QVERIFY(!answer.headComplete);
    QCOMPARE(answer.statusLine, QStringLiteral("HTTP/1.0 407 Proxy Authentication Required"));
    QCOMPARE(answer.statusCode, 407);

    QVERIFY(reader.append("enticate: Basic realm=\"r\"\r\n\r\n"));
    answer = reader.answer();
    QVERIFY(answer.headComplete);
    QCOMPARE(answer.headText(), QStringLiteral("HTTP/1.0 407 Proxy Authentication Required\r\n"
                                               "Proxy-Authenticate: Basic realm=\"r\"\r\n\r\n"));

    // clear resets size and head, so the reader can be used again.
    reader.clear();
    QCOMPARE(reader.size(), 0);
    QVERIFY(reader.answer().head.isEmpty());
}

void TestMapAnswer::sizeBound()
{
    MapAnswerReader small(100);
    QVERIFY(small.append(QByteArray(60, 'x')));
    // 60 plus 41 is 101, which is over the limit of 100, so the append is refused and none of its
    // bytes are kept.
    QVERIFY(!small.append(QByteArray(41, 'x')));
    QVERIFY(small.overLimit());
    QCOMPARE(small.size(), 60);
    // Once over, always over: the download has to stop.
    QVERIFY(!small.append("x"));
    QCOMPARE(small.size(), 60);

    MapAnswerReader exact(100);
    // Reaching the limit exactly is accepted.
    QVERIFY(exact.append(QByteArray(100, 'x')));
    QVERIFY(!exact.overLimit());

    // The default bound: a whole answer of exactly the limit is read, one byte more is refused.
    MapAnswerReader reader;
    QCOMPARE(reader.limit(), kMaxAnswerBytes);
    QVERIFY(reader.append(kHead + kImage));
    const QByteArray block(1024 * 1024, '\x55');
    // Appends 1 MiB blocks while the next one still fits, then tops up exactly to kMaxAnswerBytes.
    while (reader.size() + block.size() <= kMaxAnswerBytes)
        QVERIFY(reader.append(block));
    QVERIFY(reader.append(QByteArray(kMaxAnswerBytes - reader.size(), '\x55')));
    QCOMPARE(reader.size(), kMaxAnswerBytes);
    QVERIFY(!reader.append("\x3b"));
    // The image is everything after kHead, so its size is the total minus the head size.
    QCOMPARE(reader.image().size(), kMaxAnswerBytes - kHead.size());
}

void TestMapAnswer::answerAction_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("action");
    const int wait = static_cast<int>(AnswerAction::Wait);
    const int error = static_cast<int>(AnswerAction::ShowError);
    const int ask = static_cast<int>(AnswerAction::AskPassword);
    // 0 and 2xx wait, 3xx and 400 show an error, and 401, 407 and 500 ask for a password.
    QTest::newRow("unknown") << 0 << wait;
    QTest::newRow("200") << 200 << wait;
    QTest::newRow("299") << 299 << wait;
    QTest::newRow("300") << 300 << error;
    QTest::newRow("302") << 302 << error;
    QTest::newRow("400") << 400 << error;
    QTest::newRow("401") << 401 << ask;
    QTest::newRow("407") << 407 << ask;
    QTest::newRow("500") << 500 << ask;
}

void TestMapAnswer::answerAction()
{
    QFETCH(int, code);
    QFETCH(int, action);
    QCOMPARE(static_cast<int>(tiger::answerAction(code)), action);
}

void TestMapAnswer::statusTexts()
{
    // statusLineOf keeps the text up to the first CR LF, or the whole text when there is none.
    // statusCodeOf gives 0 when no number follows the version or the text is not a status line.
    QCOMPARE(statusLineOf(QStringLiteral("HTTP/1.0 302 Found\r\nLocation: x\r\n")),
             QStringLiteral("HTTP/1.0 302 Found"));
    QCOMPARE(statusLineOf(QStringLiteral("HTTP/1.0 302 Found")), QStringLiteral("HTTP/1.0 302 Found"));
    QCOMPARE(statusCodeOf(QStringLiteral("HTTP/1.0 407 Proxy Authentication Required")), 407);
    QCOMPARE(statusCodeOf(QStringLiteral("HTTP/1.0 OK")), 0);
    QCOMPARE(statusCodeOf(QStringLiteral("garbage")), 0);
    QCOMPARE(serverErrorText(QStringLiteral("HTTP/1.0 400 Bad Request")),
             QStringLiteral("Error 400 returned from server.\r\nHTTP/1.0 400 Bad Request"));
}

QTEST_GUILESS_MAIN(TestMapAnswer)
#include "tst_mapanswer.moc"
