/*
 * Tests the map picture code: the bottom-up bitmap buffer and its row padding, loading BMP files,
 * choosing picture file names and writing JPEG files. RecordingSink stands in for message boxes,
 * so each test can check which errors were shown. mapPicture draws the same small picture every
 * time as input. Pictures pass from a QImage into a cDIBSection through fromImage or Load, and the
 * JPEG encoder and writers read from that buffer.
 */
#include "core/areamaps/JpegWriter.h"
#include "core/areamaps/cDIBSection.h"
#include "core/common/MessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace vz;
using areamaps::cDIBSection;

namespace {

// Keeps each message box as title, text and style joined by bars, and answers Ok so the code under
// test carries on.
class RecordingSink : public MessageSink
{
public:
    int messageBox(const QString& text, const QString& title, int style) override
    {
        shown << title + QStringLiteral("|") + text + QStringLiteral("|") + QString::number(style);
        return msganswer::Ok;
    }
    QStringList shown;
};

// White with a red top-left quarter and a blue diagonal, so errors in position and in colour both
// show.
QImage mapPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 40));
    p.setPen(Qt::blue);
    p.drawLine(0, height - 1, width - 1, 0);
    return image;
}

// Judges the format from the file's bytes, not its name, so a bitmap saved under a .jpg name is
// caught.
QByteArray formatOf(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

} // namespace

class tst_MapPictures : public QObject
{
    Q_OBJECT
private slots:
    void scanLines_data();
    void scanLines();
    void dibRows();
    void loadConvertsTo24Bits();
    void loadFailure();
    void saveNames_data();
    void saveNames();
    void jpegReplacesBitmapWhole();
    void paintWholeBitmap();
};

void tst_MapPictures::scanLines_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("padBytes");
    // Rows are padded to a multiple of 4 bytes: 1 pixel at 3 bytes needs 4, 5 pixels take 15 bytes
    // and need 16, and 4 pixels at 4 bytes fit 16 exactly.
    QTest::newRow("1 at 24") << 1 << 3 << 4 << 1;
    QTest::newRow("5 at 24") << 5 << 3 << 16 << 1;
    QTest::newRow("4 at 24") << 4 << 3 << 12 << 0;
    // Counted against 3 bytes a pixel, a 32-bit row of 16 bytes leaves 4.
    QTest::newRow("4 at 32") << 4 << 4 << 16 << 4;
    QTest::newRow("1600 at 24") << 1600 << 3 << 4800 << 0;
}

void tst_MapPictures::scanLines()
{
    QFETCH(int, width);
    QFETCH(int, channels);
    cDIBSection dib;
    QVERIFY(dib.Create(width, 2, channels));
    // QTEST compares against the row's "bytes" column without a QFETCH.
    QTEST(int(dib.BytesPerScanLine()), "bytes");
    // What the encoder skips at each row's end, counted from 3 bytes a pixel.
    QTEST(int(dib.BytesPerScanLine() - 3 * width), "padBytes");
    // Two rows, each one full padded scan line.
    QCOMPARE(dib.imageSize(), 2 * dib.BytesPerScanLine());
    QCOMPARE(dib.dib_channels(), channels);
}

void tst_MapPictures::dibRows()
{
    // Bottom-up rows in blue-green-red order: the top-left red pixel is in the last row.
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    cDIBSection dib;
    QVERIFY(dib.fromImage(image));
    // With 3 rows, the last row in memory starts two scan lines in and holds the picture's top
    // row.
    const uchar* last = dib.DIBSectionBitsPtr() + 2 * dib.BytesPerScanLine();
    // Blue comes first and red third in each pixel.
    QCOMPARE(int(last[0]), 0);
    QCOMPARE(int(last[2]), 255);
    QCOMPARE(dib.toImage().pixel(0, 0), qRgb(255, 0, 0));
    // A zero width is refused, and the buffer filled above is gone afterwards.
    QVERIFY(!dib.Create(0, 3, 3));
    QVERIFY(!dib.DIBSectionBitsPtr());
    QCOMPARE(dib.dib_width(), 0);
}

void tst_MapPictures::loadConvertsTo24Bits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eight.bmp"));
    // An 8-bit palette bitmap, so the test can check that Load widens it to 3 channels.
    QImage indexed = mapPicture(7, 4).convertToFormat(QImage::Format_Indexed8);
    QVERIFY(indexed.save(path, "BMP"));
    RecordingSink sink;
    cDIBSection dib;
    QVERIFY(dib.Load(path, sink));
    QCOMPARE(dib.dib_channels(), 3);
    QCOMPARE(dib.dib_width(), 7);
    QCOMPARE(dib.dib_height(), 4);
    QVERIFY(sink.shown.isEmpty());
}

void tst_MapPictures::loadFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.bmp"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Starts like a bitmap but is not one.
    f.write("BMnot a bitmap at all");
    f.close();
    RecordingSink sink;
    cDIBSection dib;
    QVERIFY(!dib.Load(path, sink));
    QVERIFY(!dib.Load(dir.filePath(QStringLiteral("missing.bmp")), sink));
    // The broken file and the missing file each give the same message with style 0.
    QCOMPARE(sink.shown, QStringList(2, QStringLiteral("vellZip Manager|Can't load BMP image|0")));
    QVERIFY(!dib.DIBSectionBitsPtr());
}

void tst_MapPictures::saveNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    // A name that does not end in lower-case .bmp or .jpg gets .jpg added; the "map.JPG" row shows
    // the check is case-sensitive.
    QTest::newRow("no extension") << "map"
                                  << "map.jpg" << QByteArray("jpeg");
    QTest::newRow("upper-case JPG") << "map.JPG"
                                    << "map.JPG.jpg" << QByteArray("jpeg");
    QTest::newRow("other ending") << "a.b"
                                  << "a.b.jpg" << QByteArray("jpeg");
    QTest::newRow("bitmap") << "map.bmp"
                            << "map.bmp" << QByteArray("bmp");
    QTest::newRow("jpeg") << "map.jpg"
                          << "map.jpg" << QByteArray("jpeg");
}

void tst_MapPictures::saveNames()
{
    // Shorter than five characters: ".jpg" whatever the ending.
    QCOMPARE(areamaps::pictureFileName(QStringLiteral(".bmp")), QStringLiteral(".bmp.jpg"));
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    RecordingSink sink;
    const auto saved = areamaps::savePicture(mapPicture(40, 30), dir.filePath(chosen), sink);
    QVERIFY(saved);
    QCOMPARE(*saved, dir.filePath(written));
    QTEST(formatOf(*saved), "format");
    QVERIFY(sink.shown.isEmpty());
    QCOMPARE(QImage(*saved).size(), QSize(40, 30));
    // Nothing else is left beside it (no temporary files).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_MapPictures::jpegReplacesBitmapWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    const QImage picture = mapPicture(320, 240);
    // A larger bitmap stands under the name first, as the save rule writes it.
    QVERIFY(areamaps::writeBitmapFile(picture, path));
    const qint64 bitmapSize = QFileInfo(path).size();
    RecordingSink sink;
    cDIBSection dib;
    QVERIFY(dib.Load(path, sink));
    // Encoded in memory first, to compare with what SaveJpeg leaves on disk.
    const auto encoded = areamaps::encodeJpeg(dib);
    QVERIFY(encoded);
    QVERIFY(areamaps::SaveJpeg(dib, path, sink));
    QVERIFY(encoded->size() < bitmapSize);
    QCOMPARE(QFileInfo(path).size(), encoded->size());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes, *encoded);
    // Baseline: a start-of-frame 0 marker, no progressive one.
    QVERIFY(bytes.contains(QByteArray("\xFF\xC0", 2)));
    QVERIFY(!bytes.contains(QByteArray("\xFF\xC2", 2)));
    // FF D9 is the JPEG end-of-image marker, so nothing trails the encoded data.
    QVERIFY(bytes.endsWith(QByteArray("\xFF\xD9", 2)));
    const QImage back(path);
    QCOMPARE(back.size(), picture.size());
    // Colours survive (lossy, so near): the red quarter is red.
    const QColor c = back.pixelColor(20, 20);
    QVERIFY2(c.red() > 170 && c.green() < 70 && c.blue() < 80, qPrintable(c.name()));

    // An empty bitmap cannot be encoded: the library's error in the system's form, and the
    // file keeps what it held.
    cDIBSection empty;
    // Fails on an empty buffer with one message: its title and text frame the library's error, and
    // its style is 48.
    QVERIFY(!areamaps::WriteJpegFile(empty, path, sink));
    QCOMPARE(sink.shown.size(), 1);
    QVERIFY(sink.shown.first().startsWith(QStringLiteral("Intel(R) JPEG Library|IJL ERROR: [")));
    QVERIFY(sink.shown.first().endsWith(QStringLiteral(" - Failed to save to JPG|48")));
    // The file still holds the JPEG written before.
    QCOMPARE(QFileInfo(path).size(), encoded->size());
}

void tst_MapPictures::paintWholeBitmap()
{
    cDIBSection dib;
    QVERIFY(dib.fromImage(mapPicture(12, 9)));
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter p(&target);
    // A width and height of -1 paint the whole bitmap at (3, 4).
    dib.PaintPicture(p, 3, 4, -1, -1, 0, 0, QPainter::CompositionMode_SourceOver);
    p.end();
    QCOMPARE(target.copy(3, 4, 12, 9), mapPicture(12, 9).convertToFormat(QImage::Format_RGB32));
    // The painted 12 by 9 block ends at column 14 and row 12, so (15, 13) lies just past it and
    // stays black.
    QCOMPARE(target.pixel(15, 13), qRgb(0, 0, 0));
}

QTEST_GUILESS_MAIN(tst_MapPictures)
#include "tst_mappictures.moc"
