/*
 * Tests the functions that build map requests and change the map view: the POST text with its body
 * and optional Proxy-Authorization header, the service URL, centering on a ZIP code, turning a
 * demographic area into a scale, and zooming and panning. A MapView holds coordinates and sizes as
 * text, so most checks compare exact strings, including number formatting and the leading blank
 * some values carry. Each data function feeds rows to the test of the same name.
 */
#include "core/tiger/MapRequest.h"

#include "core/common/Formats.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vz;
using namespace vz::tiger;

class TestMapRequest : public QObject
{
    Q_OBJECT

private slots:
    void getMap_data();
    void getMap();
    void mapUrl_data();
    void mapUrl();
    void viewFromZip();
    void demographicArea_data();
    void demographicArea();
    void demographicAreaFromDatabase();
    void setScale_data();
    void setScale();
    void zoomSlider();
    void zoomInOut();
    void pan_data();
    void pan();
    void panTextGoesIntoRequest();
};

void TestMapRequest::getMap_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("legend");
    QTest::addColumn<QByteArray>("expected");

    // 96 characters, the Content-length of the plain rows; the length counts the body alone, not
    // the CRLF pair appended after it.
    const QByteArray body =
        "lat=38.89&lon=-77.028&wid=0.06&ht=0.01&iht=264&iwd=510&mark=&on=GRID,CITIES,majroads,states&off=";
    const QByteArray line = "POST http://MAPHOST/cgi-bin/mapgen HTTP/1.0\r\nAccept: text/plain\r\n";
    const QByteArray type = "Content-type: application/x-www-form-urlencoded\r\n";
    const QByteArray plain = line + type + "Content-length: 96\r\n\r\n" + body + "\r\n\r\n";

    QTest::newRow("plain") << QString() << QString() << false << plain;
    // "alice:s3cret" in Base64.
    QTest::newRow("credentials") << "alice" << "s3cret" << false
                                 << line + "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n" + type
            + "Content-length: 96\r\n\r\n" + body + "\r\n\r\n";
    // A header is added only when both user and password are non-empty; either alone gives the
    // plain request.
    QTest::newRow("user without password") << "alice" << QString() << false << plain;
    QTest::newRow("password without user") << QString() << "s3cret" << false << plain;
    // &legend=on adds 10 characters, so the length becomes 106.
    QTest::newRow("legend") << QString() << QString() << true
                            << line + type + "Content-length: 106\r\n\r\n" + body + "&legend=on\r\n\r\n";
}

void TestMapRequest::getMap()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, legend);
    QFETCH(QByteArray, expected);
    // An empty ZIP gives the starting view whose values fill the body above.
    const MapView view = initialMapView(QString());
    QCOMPARE(GetMap(tiger::mapUrl(QStringLiteral("MAPHOST"), 80), Credentials{user, password}, view, legend), expected);
}

void TestMapRequest::mapUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("url");
    // Port 80 is left out of the URL; any other port is appended, and an IPv6 host is bracketed.
    QTest::newRow("port 80") << "tiger.example" << 80 << "http://tiger.example/cgi-bin/mapgen";
    QTest::newRow("own server") << "127.0.0.1" << 8123 << "http://127.0.0.1:8123/cgi-bin/mapgen";
    QTest::newRow("IPv6") << "::1" << 8123 << "http://[::1]:8123/cgi-bin/mapgen";
}

void TestMapRequest::mapUrl()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, url);
    QCOMPARE(tiger::mapUrl(host, port), url);
}

void TestMapRequest::viewFromZip()
{
    // A ZIP fills only txtZip and the fixed 510 by 264 image size; the scale stays empty until an
    // area is known.
    MapView view = initialMapView(QStringLiteral("20001"));
    QCOMPARE(view.txtZip, QStringLiteral("20001"));
    QCOMPARE(view.txtiWid, QStringLiteral("510"));
    QCOMPARE(view.txtiHgt, QStringLiteral("264"));
    QVERIFY(view.txtScale.isEmpty());

    // Five characters after trimming blanks are needed; 4 and 6 are rejected.
    QVERIFY(isZipToLookUp(QStringLiteral(" 20001 ")));
    QVERIFY(!isZipToLookUp(QStringLiteral("2000")));
    QVERIFY(!isZipToLookUp(QStringLiteral("200011")));

    data::ZipLocation location{QStringLiteral("20001"), QStringLiteral(" Washington "), QStringLiteral("DC"),
                               38.912068, -77.017858};
    // The city is trimmed and joined to the state, and both coordinates keep all six decimals.
    centerOn(view, location);
    QCOMPARE(view.lblCity, QStringLiteral("Washington, DC"));
    QCOMPARE(view.txtLat, QStringLiteral("38.912068"));
    QCOMPARE(view.txtLon, QStringLiteral("-77.017858"));
}

void TestMapRequest::demographicArea_data()
{
    QTest::addColumn<QVariant>("water");
    QTest::addColumn<QVariant>("land");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("scale");
    // Area is water plus land rounded to an integer; the scale is the whole part of its square
    // root, so 30 gives 5 and 99 gives 9.
    QTest::newRow("30 square miles") << QVariant(1.5) << QVariant(28.5) << 30 << "5";
    QTest::newRow("square") << QVariant(0.0) << QVariant(100) << 100 << "10";
    QTest::newRow("just below a square") << QVariant(0.2) << QVariant(98.7) << 99 << "9";
    // 2.25 + 0.25 = 2.5 rounds to the even 2, and text 12.5 + 1 = 13.5 rounds to 14.
    QTest::newRow("half rounds to even") << QVariant(2.25) << QVariant(0.25) << 2 << "1";
    QTest::newRow("text values") << QVariant("12.5") << QVariant("1") << 14 << "3";
    // A null or non-numeric part makes the whole area 0, not just that part; an area of 0 or below
    // falls back to scale 10, while a negative sum is returned as it is.
    QTest::newRow("no area") << QVariant(0) << QVariant(0) << 0 << "10";
    QTest::newRow("null water") << QVariant() << QVariant(30) << 0 << "10";
    QTest::newRow("not a number") << QVariant("n/a") << QVariant(30) << 0 << "10";
    QTest::newRow("negative") << QVariant(-40) << QVariant(4) << -36 << "10";
}

void TestMapRequest::demographicArea()
{
    QFETCH(QVariant, water);
    QFETCH(QVariant, land);
    QFETCH(int, area);
    QFETCH(QString, scale);
    QCOMPARE(demographicAreaValue(water, land), area);
    QCOMPARE(scaleTextForArea(area), scale);
    MapView view;
    // setScaleForArea returns the scale as an int and fills txtScale and txtWid, the width being
    // scale / 57, so 5 gives 0.0877....
    QCOMPARE(setScaleForArea(view, area), static_cast<int>(scale.toDouble()));
    QCOMPARE(view.txtScale, scale);
    QCOMPARE(view.txtWid, fmt::general(scale.toDouble() / 57));
}

void TestMapRequest::demographicAreaFromDatabase()
{
    QTemporaryDir dir;
    // A real database file in a temporary folder, with one ordinary ZIP row and one whose code
    // holds a quote.
    auto db = data::Database::create(dir.filePath(QStringLiteral("demo.db")));
    QVERIFY(db.has_value());
    QVERIFY((*db)->exec(QStringLiteral("CREATE TABLE Zipdemographic (ZipCode VARCHAR(5), LandArea DOUBLE, "
                                       "WaterArea DOUBLE); INSERT INTO Zipdemographic VALUES ('20001', 29.6, 0.4); "
                                       "INSERT INTO Zipdemographic VALUES ('O''Neil', 1, 1);"))
                .has_value());
    QCOMPARE(demographicAreaSql(QStringLiteral("20001")),
             QStringLiteral("Select * From Zipdemographic where ZipCode = '20001'"));
    // 29.6 + 0.4 gives 30. A ZIP with no row gives the value 0, while an empty optional comes only
    // from the failed query after the table is dropped.
    QCOMPARE(tiger::demographicArea(**db, QStringLiteral("20001")).value_or(-1), 30);
    QCOMPARE(tiger::demographicArea(**db, QStringLiteral("99999")).value_or(-1), 0);
    // Finding the O'Neil row, area 1 + 1, shows the quote is doubled when the SQL is built.
    QCOMPARE(tiger::demographicArea(**db, QStringLiteral("O'Neil")).value_or(-1), 2);
    QVERIFY((*db)->exec(QStringLiteral("DROP TABLE Zipdemographic")).has_value());
    QVERIFY(!tiger::demographicArea(**db, QStringLiteral("20001")).has_value());
}

void TestMapRequest::setScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("txtScale");
    QTest::addColumn<QString>("txtWid");
    QTest::addColumn<QString>("txtHgt");
    QTest::addColumn<int>("slider");
    // Width is scale / 57 and height scale / 60, printed to 15 significant digits; the slider
    // value is the scale truncated and held to 1..100, so 2.5 gives 2, 160 gives 100 and 0.625
    // gives 1.
    QTest::newRow("5") << 5.0 << "5" << "0.087719298245614" << "0.0833333333333333" << 5;
    QTest::newRow("10") << 10.0 << "10" << "0.175438596491228" << "0.166666666666667" << 10;
    QTest::newRow("2.5") << 2.5 << "2.5" << "0.043859649122807" << "0.0416666666666667" << 2;
    QTest::newRow("above the slider") << 160.0 << "160" << "2.80701754385965" << "2.66666666666667" << 100;
    QTest::newRow("below the slider") << 0.625 << "0.625" << "0.0109649122807018" << "0.0104166666666667" << 1;
}

void TestMapRequest::setScale()
{
    QFETCH(double, scale);
    MapView view;
    const int slider = SetScale(view, scale);
    QTEST(view.txtScale, "txtScale");
    QTEST(view.txtWid, "txtWid");
    QTEST(view.txtHgt, "txtHgt");
    QTEST(slider, "slider");
}

void TestMapRequest::zoomSlider()
{
    MapView view;
    // Zoom takes a float, and its width and height come out with 7 significant digits instead of
    // the 15 from SetScale: 10 / 57 reads 0.1754386.
    Zoom(view, 10.0f);
    QCOMPARE(view.txtWid, QStringLiteral("0.1754386"));
    QCOMPARE(view.txtHgt, QStringLiteral("0.1666667"));
    QCOMPARE(view.txtScale, QStringLiteral("10"));
    Zoom(view, 37.0f);
    QCOMPARE(view.txtWid, QStringLiteral("0.6491228"));
    QCOMPARE(view.txtHgt, QStringLiteral("0.6166667"));
    QCOMPARE(view.txtScale, QStringLiteral("37"));
}

void TestMapRequest::zoomInOut()
{
    MapView view;
    SetScale(view, 10);
    // ZoomIn halves the scale and ZoomOut doubles it, each resizing width and height and returning
    // the slider value.
    QCOMPARE(ZoomIn(view), 5);
    QCOMPARE(view.txtScale, QStringLiteral("5"));
    QCOMPARE(view.txtWid, QStringLiteral("0.087719298245614"));
    SetScale(view, 10);
    QCOMPARE(ZoomOut(view), 20);
    QCOMPARE(view.txtScale, QStringLiteral("20"));
    QCOMPARE(view.txtHgt, QStringLiteral("0.333333333333333"));
    // Halving keeps going below the slider's range; the slider stays at its minimum.
    SetScale(view, 1);
    QCOMPARE(ZoomIn(view), 1);
    QCOMPARE(view.txtScale, QStringLiteral("0.5"));
    SetScale(view, 80);
    // 80 doubles to 160, past the slider's top, which stays at 100.
    QCOMPARE(ZoomOut(view), 100);
    QCOMPARE(view.txtScale, QStringLiteral("160"));
}

void TestMapRequest::pan_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    // Each step moves half the view: latitude by half of ht 0.01, that is 0.005, and longitude by
    // half of wid 0.06, that is 0.03. Indexes run counterclockwise from north to northeast. A
    // changed positive value gains a leading blank in the sign position; an unchanged one keeps
    // its original text.
    QTest::newRow("north") << 0 << " 38.895" << "-77.028";
    QTest::newRow("northwest") << 1 << " 38.895" << "-77.058";
    QTest::newRow("west") << 2 << "38.89" << "-77.058";
    QTest::newRow("southwest") << 3 << " 38.885" << "-77.058";
    QTest::newRow("south") << 4 << " 38.885" << "-77.028";
    QTest::newRow("southeast") << 5 << " 38.885" << "-76.998";
    QTest::newRow("east") << 6 << "38.89" << "-76.998";
    QTest::newRow("northeast") << 7 << " 38.895" << "-76.998";
}

void TestMapRequest::pan()
{
    QFETCH(int, index);
    MapView view;
    QVERIFY(Pan(view, index));
    QTEST(view.txtLat, "lat");
    QTEST(view.txtLon, "lon");
}

void TestMapRequest::panTextGoesIntoRequest()
{
    MapView view;
    // Only indexes 0 to 7 pan; others return false and leave the view equal to its default.
    QVERIFY(!Pan(view, 8));
    QVERIFY(!Pan(view, -1));
    QCOMPARE(view, MapView());

    // Across the prime meridian the sign position turns from blank to "-"; the leading blank is
    // read back on the next pan.
    view.txtLon = QStringLiteral("0.01");
    // 0.01 - 0.03 = -0.02, written with its minus sign.
    QVERIFY(Pan(view, 2));
    QCOMPARE(view.txtLon, QStringLiteral("-0.02"));
    // Two north steps: 38.89 to 38.895 and then to 38.9, the second read from text that begins
    // with a blank.
    QVERIFY(Pan(view, 0));
    QVERIFY(Pan(view, 0));
    QCOMPARE(view.txtLat, QStringLiteral(" 38.9"));

    const QByteArray request = GetMap(tiger::mapUrl(QStringLiteral("MAPHOST"), 80), Credentials{}, view, false);
    // The blank is sent as it is; lat and lon now total 10 characters against 12 in the starting
    // body, so 96 drops to 94.
    QVERIFY(request.contains("\r\n\r\nlat= 38.9&lon=-0.02&wid=0.06&ht=0.01&iht=264&iwd=510&mark=&"));
    QVERIFY(request.contains("Content-length: 94\r\n"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMapRequest)
#include "tst_maprequest.moc"
