/*
 * Exercises the area map without a window. Pure functions cover slider positions, scale bars,
 * altitude rounding and territory work-file text. A MapView checks the pixel projection and box
 * fitting, and an AreaMap checks numbered data sets, markers, polylines and zoom limits.
 * initTestCase loads a small geography database once into m_geo, and the import tests read
 * territory outlines from it. writeFile gives those tests fresh work files, and the last test
 * renders a map over a base layer loaded from the same database.
 */
#include "TestEnv.h"

#include "core/areamaps/AreaMap.h"
#include "core/areamaps/BaseLayer.h"
#include "core/areamaps/MapRenderer.h"
#include "core/areamaps/MapView.h"
#include "core/areamaps/TerritoryImport.h"
#include "core/common/Job.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace vz;
using namespace vz::areamaps;

// The area map component without a window: its layout arithmetic, its map model and the import
// of territory work files from a small geography database.
class TestAreaMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sliderPosition_data();
    void sliderPosition();
    void scaleBar_data();
    void scaleBar();
    void projectionRoundTrip();
    void fitBringsBoxIntoView();
    void dataSets();
    void markersGoWithTheirDataSet();
    void locations_data();
    void locations();
    void zoomStepsAndLimits();
    void workFileBytes();
    void workFileNames();
    void importOutlines();
    void importCancelled();
    void importMissingFile();
    void legendSaysWhenAreasAreApproximate();
    void drawsAreasOverBaseLayer();

private:
    // Supplies the temporary folder and the fixture loading used for the geography database and
    // the work files.
    TestEnv m_env;
    // Filled once by initTestCase and read by every import and drawing test.
    data::DatabasePtr m_geo;
    // Writes the bytes to a new work file under the temporary folder and returns its path.
    QString writeFile(const QByteArray& bytes);
};

void TestAreaMap::initTestCase()
{
    // Built from the fixture's SQL, so the import results below depend on that fixture's rows.
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "geo.db", TestEnv::fixture("areamap-geography.sql"));
    // The error description is read only when the result holds no database.
    QVERIFY2(db, qPrintable(db ? QString() : db.error().description));
    m_geo = *db;
}

QString TestAreaMap::writeFile(const QByteArray& bytes)
{
    // Shared by every call in the run, so each file gets a new name (work1.txt, work2.txt, ...).
    // No test reads another test's file.
    static int n = 0;
    const QString path = m_env.tempPath() + QStringLiteral("work%1.txt").arg(++n);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

void TestAreaMap::sliderPosition_data()
{
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("slider");
    // The altitude is clamped to the 1 to 100 range and then cut to its whole part: 250 gives 100,
    // 0.5 gives 1, 37.8 gives 37 and 99.999 gives 99.
    QTest::newRow("above the maximum") << 250.0 << 100;
    QTest::newRow("exactly the maximum") << 100.0 << 100;
    QTest::newRow("below the minimum") << 0.5 << 1;
    QTest::newRow("whole part, not rounded") << 37.8 << 37;
    QTest::newRow("whole number") << 20.0 << 20;
    QTest::newRow("just under the next") << 99.999 << 99;
}

void TestAreaMap::sliderPosition()
{
    QFETCH(double, altitude);
    QFETCH(int, slider);
    QCOMPARE(areamaps::sliderPosition(altitude, 1, 100), slider);
}

void TestAreaMap::scaleBar_data()
{
    QTest::addColumn<double>("pixelsPerMile");
    QTest::addColumn<double>("maxPixels");
    QTest::addColumn<double>("miles");
    QTest::addColumn<QString>("caption");
    // At 20 pixels a mile with 150 pixels free, 5 miles takes 100 pixels while 10 miles would take
    // 200, so the bar shows 5.
    QTest::newRow("five") << 20.0 << 150.0 << 5.0 << "5 mi";
    QTest::newRow("exactly fits") << 10.0 << 100.0 << 10.0 << "10 mi";
    QTest::newRow("two") << 50.0 << 149.0 << 2.0 << "2 mi";
    // At 400 pixels a mile, 0.2 miles takes 80 of the 150 pixels.
    QTest::newRow("fraction") << 400.0 << 150.0 << 0.2 << "0.2 mi";
    QTest::newRow("country") << 0.2 << 150.0 << 500.0 << "500 mi";
}

void TestAreaMap::scaleBar()
{
    QFETCH(double, pixelsPerMile);
    QFETCH(double, maxPixels);
    QFETCH(double, miles);
    QFETCH(QString, caption);
    const ScaleBar bar = areamaps::scaleBar(pixelsPerMile, maxPixels);
    QCOMPARE(bar.miles, miles);
    QCOMPARE(bar.caption, caption);
    // The bar's length is its distance times the scale, for example 0.2 times 400 gives 80.
    QCOMPARE(bar.pixels, miles * pixelsPerMile);
    // The small tolerance lets the "exactly fits" row (10 miles at 10 pixels a mile, in 100
    // pixels) pass despite rounding.
    QVERIFY(bar.pixels <= maxPixels + 1e-9);
}

void TestAreaMap::projectionRoundTrip()
{
    const MapView view({39.5, -119.8}, 20.0, QSizeF(400, 200));
    // The view's height spans the altitude: 20 miles over 200 pixels.
    QCOMPARE(view.pixelsPerMile(), 10.0);
    // The centre lands in the middle of the 400 by 200 view.
    QCOMPARE(view.toPixel(39.5, -119.8), QPointF(200, 100));
    // Ten miles north at 10 pixels a mile is 100 pixels up from y 100, which is the top edge.
    const QPointF north = view.toPixel(39.5 + 10.0 / kMilesPerDegree, -119.8);
    QVERIFY(qAbs(north.y()) < 1e-9);
    // A pixel converted to a geographic point and back returns to itself within rounding.
    const GeoPoint back = view.toGeo(QPointF(37, 181));
    QVERIFY(qAbs(view.toPixel(back.latitude, back.longitude).x() - 37) < 1e-9);
    QVERIFY(qAbs(view.toPixel(back.latitude, back.longitude).y() - 181) < 1e-9);
    // The transform takes longitude as x and latitude as y.
    QCOMPARE(view.transform().map(QPointF(-119.8, 39.5)), QPointF(200, 100));
}

void TestAreaMap::fitBringsBoxIntoView()
{
    GeoBox box;
    box.add(39.4, -120.0);
    box.add(39.6, -119.5);
    // One wide and one tall view, so each side in turn limits the fit.
    for (const QSizeF size : {QSizeF(800, 600), QSizeF(300, 900)}) {
        // With a 0.05 margin, the box should take more than 85 percent of the limiting side.
        const double altitude = altitudeToFit(box, size, 0.05);
        const MapView view(box.centre(), altitude, size);
        // a is the south-west corner and b the north-east one, so a has the smaller x and the
        // larger y.
        const QPointF a = view.toPixel(box.minLat, box.minLon);
        const QPointF b = view.toPixel(box.maxLat, box.maxLon);
        QVERIFY(a.x() >= 0 && b.x() <= size.width() && b.y() >= 0 && a.y() <= size.height());
        // Tight: one side takes up the space left by the margins.
        QVERIFY(qAbs(b.x() - a.x()) > size.width() * 0.85 || qAbs(a.y() - b.y()) > size.height() * 0.85);
    }
}

void TestAreaMap::dataSets()
{
    AreaMap map;
    QSignalSpy changed(&map, &AreaMap::changed);
    QCOMPARE(map.dataSetCount(), 0);
    // Positions count from 1: the first set is 1 and the next added is 2, while 0 and 3 name
    // nothing.
    QCOMPARE(map.createDataSet("ZCTA"), 1);
    DataSet imported;
    imported.name = "vell1234";
    QCOMPARE(map.addDataSet(imported), 2);
    QCOMPARE(map.dataSetName(1), QString("ZCTA"));
    QCOMPARE(map.dataSetName(2), QString("vell1234"));
    QVERIFY(map.dataSet(0) == nullptr);
    QVERIFY(map.dataSet(3) == nullptr);
    QVERIFY(!map.deleteDataSet(3));
    // Last first, as the window empties a map.
    for (int i = map.dataSetCount(); i >= 1; --i)
        QVERIFY(map.deleteDataSet(i));
    QCOMPARE(map.dataSetCount(), 0);
    // Four edits were made, so at least four changes are signalled.
    QVERIFY(changed.count() >= 4);
}

void TestAreaMap::markersGoWithTheirDataSet()
{
    AreaMap map;
    // A marker with no data set creates one. The second marker below joins it, so the count stays
    // at 1.
    Marker* marker = map.addMarker(*AreaMap::location(39.5, -119.8, 0), QString());
    QVERIFY(marker);
    // Set through the returned pointer; the check below shows it is the stored marker.
    marker->symbol = 32;
    QCOMPARE(map.dataSetCount(), 1);
    map.addMarker(*AreaMap::location(39.6, -119.8, 0), QString());
    QCOMPARE(map.dataSetCount(), 1);
    QCOMPARE(map.markerCount(), 2);
    QCOMPARE(map.dataSet(1)->markers.front().symbol, 32);

    const int line = map.addPolyline({*AreaMap::location(39.5, -119.8, 0), *AreaMap::location(39.6, -119.7, 0)});
    QVERIFY(map.polyline(line));
    // outlineStyle gives a pale yellow fill and a line weight of 5.
    map.polyline(line)->style = outlineStyle();
    QCOMPARE(map.polyline(line)->style.fillColor, qRgb(0xFF, 0xFF, 0x80));
    QCOMPARE(map.polyline(line)->style.lineWeight, 5);

    // Deleting the set takes its markers with it. The polyline stays until it is deleted on its
    // own, and a second delete of it fails.
    map.deleteDataSet(1);
    QCOMPARE(map.markerCount(), 0);
    QVERIFY(map.deletePolyline(line));
    QVERIFY(!map.deletePolyline(line));
    // With no markers or lines left, the data box is empty.
    QVERIFY(map.dataBox().empty);
}

void TestAreaMap::locations_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Reno") << 39.5 << -119.8 << true;
    // Exactly 0,0 counts as no coordinate, while latitude 0 with another longitude is valid.
    // Out-of-range and NaN values are refused.
    QTest::newRow("no coordinate on file") << 0.0 << 0.0 << false;
    QTest::newRow("on the equator") << 0.0 << -80.0 << true;
    QTest::newRow("beyond the pole") << 91.0 << -80.0 << false;
    QTest::newRow("beyond 180") << 40.0 << -181.0 << false;
    QTest::newRow("not a number") << qQNaN() << -80.0 << false;
}

void TestAreaMap::locations()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, valid);
    QCOMPARE(AreaMap::location(latitude, longitude, 10).has_value(), valid);
}

void TestAreaMap::zoomStepsAndLimits()
{
    AreaMap map;
    // goTo takes both the centre and the location's altitude.
    map.goTo(*AreaMap::location(39.5, -119.8, 10));
    QCOMPARE(map.altitude(), 10.0);
    QCOMPARE(map.centre(), (GeoPoint{39.5, -119.8}));
    // Zooming in from 10 gives 6.67, and zooming out from 6.67 lands back on exactly 10.
    map.zoomIn();
    QCOMPARE(map.altitude(), 6.67);
    map.zoomOut();
    QCOMPARE(map.altitude(), 10.0);
    // roundAltitude turns 15.4153125 into 15.4 and raises 0 to the minimum.
    QCOMPARE(roundAltitude(15.4153125), 15.4);
    QCOMPARE(roundAltitude(0.0), kMinAltitude);
    // A location at altitude 0 moves the map without changing its scale.
    map.goTo(*AreaMap::location(40.0, -119.0, 0));
    QCOMPARE(map.altitude(), 10.0);
    // setAltitude clamps to the minimum and maximum, infinity included.
    map.setAltitude(0.0);
    QCOMPARE(map.altitude(), kMinAltitude);
    map.setAltitude(1e9);
    QCOMPARE(map.altitude(), kMaxAltitude);
    map.setAltitude(qInf());
    QCOMPARE(map.altitude(), kMaxAltitude);
}

void TestAreaMap::workFileBytes()
{
    QStringList forty;
    // Codes 89500 to 89539, each padded with zeros to five digits.
    for (int i = 0; i < 40; ++i)
        forty.append(QStringLiteral("895%1").arg(i, 2, 10, QLatin1Char('0')));
    const QByteArray bytes = territoryFileBytes(forty);
    QCOMPARE(bytes.count("\r\n"), 40);
    // Quote, five digits, quote, comma, quote, five digits, quote: 15 characters and CR LF.
    QCOMPARE(bytes.size(), 40 * 17);
    QVERIFY(bytes.startsWith("\"89500\",\"89500\"\r\n\"89501\",\"89501\"\r\n"));

    const QString path = m_env.tempPath() + "vellA1.tmp";
    // Lines keep the given order and leading zeros, so 89501 stays before 00501.
    QVERIFY(writeTerritoryFile(path, {"89501", "00501"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\"89501\",\"89501\"\r\n\"00501\",\"00501\"\r\n"));
}

void TestAreaMap::workFileNames()
{
    // The .tmp ending becomes .txt.
    QCOMPARE(territoryImportName("/tmp/vellAb12.tmp"), QString("/tmp/vellAb12.txt"));
    // A quoted field keeps its comma, and a doubled quote becomes one quote. Empty input gives one
    // empty field, not none.
    QCOMPARE(splitDelimited("\"a,b\",\"c\"\"d\",e", u','), QStringList({"a,b", "c\"d", "e"}));
    QCOMPARE(splitDelimited("", u','), QStringList({""}));
}

void TestAreaMap::importOutlines()
{
    // 00000 has no outline in the fixture, so it should land in missing rather than among the
    // territories.
    const QString file = writeFile(territoryFileBytes({"89501", "89502", "00000"}));
    const auto set = importTerritoryFile(*m_geo, file);
    QVERIFY(set);
    // Only codes with outlines become territories, in the order of the file.
    QCOMPARE(set->territories.size(), std::size_t(2));
    QCOMPARE(set->missing, QStringList{"00000"});

    // Tabulation-area rows win over the approximate ones; areas 1,1,1,2,2 are two rings.
    const Territory& real = set->territories[0];
    QCOMPARE(real.zipCode, QString("89501"));
    QVERIFY(!real.approximate);
    QCOMPARE(real.rings.size(), std::size_t(2));
    QCOMPARE(real.rings[0].size(), 3);
    QCOMPARE(real.rings[1].size(), 2);
    // Ring points are longitude-latitude pairs, x before y.
    QCOMPARE(real.rings[0][1], QPointF(-119.81, 39.54));

    const Territory& approx = set->territories[1];
    QCOMPARE(approx.zipCode, QString("89502"));
    QVERIFY(approx.approximate);
    QCOMPARE(approx.rings.size(), std::size_t(1));
    QCOMPARE(approx.box.minLat, 39.47);
    QCOMPARE(approx.box.maxLon, -119.72);

    // A database without the approximate table still imports what ShapeQry holds.
    auto bare = TestEnv::databaseFromSql(m_env.tempPath() + "bare.db",
                                         "CREATE TABLE ShapeQry (ZipCode, State, Area, Seq, Latitude, Longitude);");
    QVERIFY(bare);
    // A missing approximate table is not an error: the import succeeds and every code is listed as
    // missing.
    const auto none = importTerritoryFile(**bare, file);
    QVERIFY(none);
    QCOMPARE(none->missing, QStringList({"89501", "89502", "00000"}));
}

void TestAreaMap::importCancelled()
{
    JobControl control;
    // The job is cancelled before the call, so the import ends with the job-cancelled error
    // instead of a result.
    control.cancel();
    const auto set = importTerritoryFile(*m_geo, writeFile(territoryFileBytes({"89501"})), &control);
    QVERIFY(!set);
    QCOMPARE(set.error().number, jobCancelledError().number);
}

void TestAreaMap::importMissingFile()
{
    // A file that cannot be read gives an error result.
    QVERIFY(!importTerritoryFile(*m_geo, m_env.tempPath() + "nowhere.txt"));
}

void TestAreaMap::legendSaysWhenAreasAreApproximate()
{
    AreaMap map;
    // An empty map has no legend text.
    QCOMPARE(areaLegendText(map), QString());
    const auto real = importTerritoryFile(*m_geo, writeFile(territoryFileBytes({"89501"})));
    QVERIFY(real);
    // addDataSet returns the set's position, which showDataSet takes.
    map.showDataSet(map.addDataSet(*real));
    QCOMPARE(areaLegendText(map), QString("ZIP areas"));
    // This set's outline is approximate, as the legend check below shows once it is displayed.
    const auto approx = importTerritoryFile(*m_geo, writeFile(territoryFileBytes({"89503"})));
    QVERIFY(approx);
    const int position = map.addDataSet(*approx);
    // Not shown yet: the legend speaks of what the map shows.
    QCOMPARE(areaLegendText(map), QString("ZIP areas"));
    map.showDataSet(position);
    QCOMPARE(areaLegendText(map), QString("approximate ZIP areas"));
}

void TestAreaMap::drawsAreasOverBaseLayer()
{
    const auto shapes = BaseShapes::load(*m_geo);
    QVERIFY(shapes);
    // The fixture holds one state outline and one county outline.
    QCOMPARE((*shapes)->states.size(), std::size_t(1));
    QCOMPARE((*shapes)->counties.size(), std::size_t(1));

    AreaMap map;
    map.setViewSize(QSizeF(400, 300));
    const auto set = importTerritoryFile(*m_geo, writeFile(territoryFileBytes({"89502"})));
    QVERIFY(set);
    map.showDataSet(map.addDataSet(*set));
    // An empty map on a blank base layer shows what an unfilled pixel looks like.
    const QImage empty = renderMapImage(QSize(400, 300), AreaMap(), BaseLayer{});
    const QImage drawn = renderMapImage(QSize(400, 300), map, BaseLayer{*shapes, nullptr});
    QCOMPARE(drawn.size(), QSize(400, 300));
    // The area fills the middle of the view; the land colour is around it.
    // (The ZIP code's label sits in the very middle.)
    QVERIFY(drawn.pixel(120, 200) != empty.pixel(120, 200));
    // Two points inside the area, away from the label in the centre, share the fill colour.
    QCOMPARE(drawn.pixel(120, 200), drawn.pixel(280, 100));
    // Near the left edge, outside the area, the land colour shows instead.
    QVERIFY(drawn.pixel(3, 150) != drawn.pixel(120, 200));
}

// Drawing text needs the font system of a GUI application (offscreen in tests).
QTEST_MAIN(TestAreaMap)
#include "tst_areamap.moc"
