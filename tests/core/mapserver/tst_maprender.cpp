// The map server's drawing from a tiny made-up geography: the base map read from the tables,
// the box index, the GIF87a writer, and a known view whose outline pixels must land where the
// degrees put them.

#include "TestEnv.h"
#include "core/mapserver/BaseMap.h"
#include "core/mapserver/GifWriter.h"
#include "core/mapserver/MapQuery.h"
#include "core/mapserver/MapRenderer.h"
#include "core/mapserver/MapService.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vz;
using namespace vz::mapserver;

namespace {

/// The fixture's view: 20 x 20 degrees on 200 x 200 pixels centred on 15, -105, so that the
/// state square (-110..-100, 10..20) runs from pixel 50 to 150 each way and the county square
/// (-108..-104, 12..16) from x 70 to 110 and y 90 to 130.
MapQuery fixtureView()
{
    MapQuery q;
    q.lat = 15;
    q.lon = -105;
    q.wid = 20;
    q.ht = 20;
    q.iwd = 200;
    q.iht = 200;
    return q;
}

int lightness(QRgb rgb)
{
    return (qRed(rgb) * 3 + qGreen(rgb) * 4 + qBlue(rgb) * 2) / 9;
}

} // namespace

class TestMapRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void baseMapFromTables();
    void gridIndex_data();
    void gridIndex();
    void knownView();
    void gifWriter_data();
    void gifWriter();

private:
    QImage draw(const MapQuery& query);

    QTemporaryDir m_dir;
    std::shared_ptr<const BaseMap> m_map;
};

void TestMapRender::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_dir.filePath(QStringLiteral("map.db")),
                                       TestEnv::fixture(QStringLiteral("mapserver.sql")));
    QVERIFY2(db.has_value(), qPrintable(db ? QString() : db.error().description));
    auto map = BaseMap::load(**db, **db);
    QVERIFY2(map.has_value(), qPrintable(map ? QString() : map.error().description));
    m_map = *map;
}

QImage TestMapRender::draw(const MapQuery& query)
{
    auto gif = MapService(m_map).image(query);
    if (!gif || !gif->startsWith("GIF87a"))
        return {};
    return QImage::fromData(*gif, "GIF").convertToFormat(QImage::Format_RGB32);
}

void TestMapRender::baseMapFromTables()
{
    QCOMPARE(m_map->states().size(), size_t(1));
    QCOMPARE(m_map->states().front().name, QStringLiteral("Squareland"));
    QCOMPARE(m_map->countyRings().size(), size_t(1));
    // One centre per code, from its first row; a code without a position (Null or 0) has none.
    QCOMPARE(m_map->zips().size(), size_t(3));
    const int twice = m_map->findZip(QStringLiteral("99002"));
    QVERIFY(twice >= 0);
    QCOMPARE(m_map->zips()[size_t(twice)].at.lon, -106.0);
    QCOMPARE(m_map->findZip(QStringLiteral("99004")), -1);
    QCOMPARE(m_map->findZip(QStringLiteral("99005")), -1);
    // Alpha has two codes, placed at their mean.
    const City& alpha = m_map->cities()[size_t(m_map->zips()[size_t(twice)].city)];
    QCOMPARE(alpha.name, QStringLiteral("Alpha"));
    QCOMPARE(alpha.zipCount, 2);
    QCOMPARE(alpha.at.lat, 14.5);

    // A data folder without the tables fails with the engine's error, naming the file.
    auto empty = data::Database::create(m_dir.filePath(QStringLiteral("empty.db")));
    QVERIFY(empty.has_value());
    auto failed = BaseMap::load(**empty, **empty);
    QVERIFY(!failed.has_value());
    QVERIFY(failed.error().description.contains(QStringLiteral("empty.db")));
    QVERIFY(failed.error().description.contains(QStringLiteral("StateShape")));
}

void TestMapRender::gridIndex_data()
{
    QTest::addColumn<GeoBox>("query");
    QTest::addColumn<QList<int>>("found");
    // Items: 0 spans many cells, 1 is a point on a cell edge, 2 lies far away.
    QTest::newRow("every cell of a wide item, once") << GeoBox{-120, 30, -80, 45} << QList<int>{0, 1};
    QTest::newRow("touching the edge counts") << GeoBox{-100, 40, -99.5, 40.5} << QList<int>{0, 1};
    QTest::newRow("corner of the wide item only") << GeoBox{-111, 34, -109.9, 35.1} << QList<int>{0};
    QTest::newRow("nothing near") << GeoBox{0, 0, 1, 1} << QList<int>{};
    QTest::newRow("beyond the world's edge") << GeoBox{170, 60, 200, 95} << QList<int>{2};
}

void TestMapRender::gridIndex()
{
    QFETCH(GeoBox, query);
    QFETCH(QList<int>, found);
    GridIndex index;
    index.build({GeoBox{-110, 35, -90, 44}, GeoBox{-100, 40, -100, 40}, GeoBox{179, 70, 180, 72}});
    QList<int> got;
    index.query(query, [&](int i) { got.append(i); });
    std::sort(got.begin(), got.end());
    QCOMPARE(got, found);
}

void TestMapRender::knownView()
{
    const MapQuery view = fixtureView();
    // The GIF as the client gets it; the layer comparisons below use the pictures before the
    // palette, which two pictures may choose differently for their anti-aliased edges.
    const QImage gif = draw(view);
    QCOMPARE(gif.size(), QSize(200, 200));
    const QImage map = renderMap(*m_map, view).convertToFormat(QImage::Format_RGB32);

    MapQuery statesOff = view;
    statesOff.layers.states = false;
    const QImage withoutStates = renderMap(*m_map, statesOff).convertToFormat(QImage::Format_RGB32);
    MapQuery countiesOff = view;
    countiesOff.layers.counties = false;
    const QImage withoutCounties = renderMap(*m_map, countiesOff).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!withoutStates.isNull() && !withoutCounties.isNull());

    // The state square's four sides, mid-way along each, are drawn dark; without the state layer
    // those pixels are light (land or the pale grid that shares the whole degrees).
    const QPoint sides[] = {{50, 100}, {149, 100}, {100, 50}, {100, 149}};
    for (const QPoint& p : sides) {
        QVERIFY2(lightness(gif.pixel(p)) < 160, qPrintable(QStringLiteral("state side at %1,%2").arg(p.x()).arg(p.y())));
        QVERIFY(lightness(withoutStates.pixel(p)) > 190);
    }
    // A few pixels off the sides nothing of the outline shows.
    QCOMPARE(map.pixel(56, 140), withoutStates.pixel(56, 140));
    QCOMPARE(map.pixel(44, 140), withoutStates.pixel(44, 140));
    // Inside the state is land, lighter than what lies outside it.
    QVERIFY(lightness(gif.pixel(120, 140)) > lightness(gif.pixel(20, 180)));

    // The county's north side runs along y 90 from x 70 to 110: the county layer changes that
    // row there and nothing a few pixels above it.
    int changed = 0;
    for (int x = 72; x <= 108; ++x) {
        changed += map.pixel(x, 90) != withoutCounties.pixel(x, 90);
        QCOMPARE(map.pixel(x, 84), withoutCounties.pixel(x, 84));
    }
    QVERIFY2(changed > 30, qPrintable(QString::number(changed)));

    // The marker sits on the marked ZIP code's centre (99003 at 18, -102: pixel 130, 70).
    MapQuery marked = view;
    marked.markZip = QStringLiteral("99003");
    auto isMarker = [](QRgb rgb) { return qRed(rgb) > 180 && qGreen(rgb) < 60; };
    QVERIFY2(isMarker(draw(marked).pixel(134, 70)), qPrintable(QString::number(draw(marked).pixel(134, 70), 16)));
    QVERIFY(!isMarker(map.pixel(134, 70)));
}

void TestMapRender::gifWriter_data()
{
    QTest::addColumn<int>("colours");
    QTest::newRow("few colours, kept exactly") << 200;
    QTest::newRow("more than 256: the kept ones exact") << 1000;
}

void TestMapRender::gifWriter()
{
    QFETCH(int, colours);
    QImage image(100, 40, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int i = (x + y * image.width()) % colours;
            image.setPixel(x, y, qRgb(i % 256, 90, i / 256 * 60));
        }
    const QRgb keep = qRgb(1, 2, 3);
    image.setPixel(5, 5, keep);

    auto gif = writeGif87a(image, {keep});
    QVERIFY(gif.has_value());
    QVERIFY(gif->startsWith("GIF87a"));
    QVERIFY(gif->endsWith(';')); // the trailer
    const QImage back = QImage::fromData(*gif, "GIF").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(back.size(), image.size());
    QCOMPARE(back.pixel(5, 5), keep);
    if (colours <= 255)
        QCOMPARE(back, image);
}

QTEST_MAIN(TestMapRender)
#include "tst_maprender.moc"
