/*
 * Tests the geodesy helpers: degree-to-radian conversion with a short pi, an arc cosine that
 * returns 0 outside its range, great-circle distance in miles, a flat bearing with its compass
 * point, and the texts for miles and bearings. cases_data puts every check in one table, and its
 * Op column picks the function that cases calls with inputs a to d. The tolerance column chooses
 * between a bit-for-bit match and an absolute limit. distanceStepsInOrder rebuilds the distance
 * formula step by step and requires the same bits from calcDistance and DistanceFrom::to.
 */
#include "core/geo/Geodesy.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

using namespace vz;

namespace {

// Picks the function a table row exercises; Q_DECLARE_METATYPE lets QTest carry it in a column.
enum class Op
{
    DegToRad,
    ArcCos,
    Distance,
    Bearing,
    Compass,
    Miles,
    BearingText
};

// Pi over 2 at full double precision, the value arcCos(0) must come within 1e-15 of.
constexpr double kHalfPi = 1.5707963267948966;

} // namespace

Q_DECLARE_METATYPE(Op)

class TestGeodesy : public QObject
{
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void distanceStepsInOrder_data();
    void distanceStepsInOrder();
};

// One table for all of the arithmetic. Inputs a-d are the function's arguments in order
// (degrees; a alone where the function takes one value). A tolerance of 0 means exactly equal.
// The text column is the compass point of a distance's or bearing's result, the miles text of a
// distance, or the expected text of the formatting rows.
void TestGeodesy::cases_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("text");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString none;

    // The factor is pi to 14 decimals over 180, not the full-precision one.
    QTest::newRow("degToRad factor") << Op::DegToRad << 1.0 << 0.0 << 0.0 << 0.0 << 0.017453292519943278 << 0.0 << none;
    QTest::newRow("degToRad 180") << Op::DegToRad << 180.0 << 0.0 << 0.0 << 0.0 << 3.14159265358979 << 1e-15 << none;

    // The rows above 1, at -1 and with NaN all expect exactly 0, compared bit for bit.
    QTest::newRow("arcCos 1") << Op::ArcCos << 1.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << none;
    QTest::newRow("arcCos 0") << Op::ArcCos << 0.0 << 0.0 << 0.0 << 0.0 << kHalfPi << 1e-15 << none;
    QTest::newRow("arcCos 0.5") << Op::ArcCos << 0.5 << 0.0 << 0.0 << 0.0 << std::acos(0.5) << 1e-15 << none;
    QTest::newRow("arcCos above 1") << Op::ArcCos << 1.0000001 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << none;
    QTest::newRow("arcCos -1 yields 0") << Op::ArcCos << -1.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << none;
    QTest::newRow("arcCos NaN") << Op::ArcCos << nan << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << none;

    QTest::newRow("distance Las Vegas to New York")
        << Op::Distance << 36.17 << -115.14 << 40.71 << -74.0 << 2228.347 << 0.0005 << "2228.347 miles";
    QTest::newRow("distance one degree of longitude at 36")
        << Op::Distance << 36.0 << -115.0 << 36.0 << -114.0 << 55.909 << 0.0005 << "55.909 miles";
    // One degree of latitude is the radius, 6371 / 1.609 ≈ 3959.6 miles, times about 0.0174533
    // radians, which gives about 69.108 miles. Along the parallel at 36 degrees this shrinks by
    // cos 36 ≈ 0.809 to 55.909.
    QTest::newRow("distance one degree of latitude")
        << Op::Distance << 36.0 << -115.0 << 37.0 << -115.0 << 69.108 << 0.0005 << "69.108 miles";
    // Without the identical-point shortcut this pair comes out at about 0.00006 miles.
    QTest::newRow("distance identical points")
        << Op::Distance << 40.7128 << -87.6298 << 40.7128 << -87.6298 << 0.0 << 0.0 << "0.0 miles";

    // The expected bearings treat the degree differences as flat: one degree north and one east
    // gives 45 at latitude 36 and at latitude 60 alike.
    QTest::newRow("bearing due east") << Op::Bearing << 36.0 << -115.0 << 36.0 << -114.0 << 90.0 << 0.0 << "E";
    QTest::newRow("bearing due south") << Op::Bearing << 36.0 << -115.0 << 35.0 << -115.0 << 180.0 << 0.0 << "S";
    QTest::newRow("bearing due west") << Op::Bearing << 36.0 << -115.0 << 36.0 << -116.0 << 270.0 << 0.0 << "W";
    QTest::newRow("bearing due north") << Op::Bearing << 36.0 << -115.0 << 37.0 << -115.0 << 0.0 << 0.0 << "N";
    QTest::newRow("bearing diagonal NE") << Op::Bearing << 36.0 << -115.0 << 37.0 << -114.0 << 45.0 << 1e-9 << "NE";
    QTest::newRow("bearing diagonal NE, high latitude")
        << Op::Bearing << 60.0 << 10.0 << 61.0 << 11.0 << 45.0 << 1e-9 << "NE";
    QTest::newRow("bearing diagonal SE") << Op::Bearing << 36.0 << -115.0 << 35.0 << -114.0 << 135.0 << 1e-9 << "SE";
    QTest::newRow("bearing diagonal SW") << Op::Bearing << 36.0 << -115.0 << 35.0 << -116.0 << 225.0 << 1e-9 << "SW";
    QTest::newRow("bearing diagonal NW") << Op::Bearing << 36.0 << -115.0 << 37.0 << -116.0 << 315.0 << 1e-9 << "NW";
    // Half a degree north and two east give atan2(0.5, 2) ≈ 14.04 degrees above east, a bearing of
    // about 75.96, which falls in ENE.
    QTest::newRow("bearing steep ENE") << Op::Bearing << 36.0 << -115.0 << 36.5 << -113.0
                                       << 90.0 - std::atan2(0.5, 2.0) * 180.0 / std::numbers::pi << 1e-9 << "ENE";
    // Within 1e-15 of due north the short pi pushes the arithmetic just outside 0..360.
    QTest::newRow("bearing hair east of north") << Op::Bearing << 0.0 << 0.0 << 50.0 << 1e-15 << 0.0 << 0.0 << "N";
    QTest::newRow("bearing hair west of north") << Op::Bearing << 0.0 << 0.0 << 50.0 << -1e-15 << 0.0 << 0.0 << "N";

    const struct
    {
        const char* name;
        double bearing;
        const char* point;
    } compass[] = {
        {"compass 0", 0.0, "N"},
        {"compass 11.25 boundary", 11.25, "N"},
        {"compass just past 11.25", 11.2500001, "NNE"},
        {"compass 33.75 boundary", 33.75, "NNE"},
        {"compass 45", 45.0, "NE"},
        {"compass 90", 90.0, "E"},
        {"compass 180", 180.0, "S"},
        {"compass 270", 270.0, "W"},
        {"compass 348.75 boundary", 348.75, "NNW"},
        {"compass 348.76", 348.76, "N"},
        {"compass 359.99", 359.99, "N"},
    };
    // Each compass point covers 22.5 degrees centred on its bearing. A value on a boundary stays
    // with the lower point, so 11.25 is N and 348.75 is NNW, while anything above 348.75 wraps
    // back to N.
    for (const auto& row : compass)
        QTest::newRow(row.name) << Op::Compass << row.bearing << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                                << QString::fromLatin1(row.point);

    // Miles show up to three decimals, with trailing zeros dropped but at least one digit after
    // the point: 12.3456 rounds to 12.346, and 0 shows as 0.0.
    QTest::newRow("miles three decimals") << Op::Miles << 12.3456 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << "12.346 miles";
    QTest::newRow("miles zero") << Op::Miles << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << "0.0 miles";
    QTest::newRow("miles one decimal") << Op::Miles << 1234.5 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << "1234.5 miles";

    // Bearings show up to two decimals with trailing zeros dropped and the point kept, so 90 shows
    // "90." and 0 shows only the point before the degree sign.
    QTest::newRow("bearing text two decimals")
        << Op::BearingText << 45.123 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u"45.12\u00B0 NE"_qs;
    QTest::newRow("bearing text point stays")
        << Op::BearingText << 90.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u"90.\u00B0 E"_qs;
    QTest::newRow("bearing text zero") << Op::BearingText << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u".\u00B0 N"_qs;
}

void TestGeodesy::cases()
{
    QFETCH(Op, op);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(double, d);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    QFETCH(QString, text);

    // A bit comparison also tells 0.0 from -0.0, so an expected zero must come out as positive
    // zero.
    const auto checkNumber = [&](double actual) {
        // QCOMPARE on doubles is fuzzy; 0.017453292519943278 must not pass for ...295.
        if (tolerance == 0.0)
            QCOMPARE(std::bit_cast<quint64>(actual), std::bit_cast<quint64>(expected));
        else
            QVERIFY2(std::fabs(actual - expected) <= tolerance, qPrintable(QStringLiteral("%1 is not within %2 of %3")
                                                                               .arg(actual, 0, 'g', 17)
                                                                               .arg(tolerance)
                                                                               .arg(expected, 0, 'g', 17)));
    };

    switch (op) {
    case Op::DegToRad:
        checkNumber(geo::degToRad(a));
        break;
    case Op::ArcCos:
        checkNumber(geo::arcCos(a));
        break;
    case Op::Distance: {
        const double miles = geo::calcDistance(a, b, c, d);
        checkNumber(miles);
        QCOMPARE(geo::formatMiles(miles), text);
        // Great-circle distance does not depend on the direction of travel.
        QVERIFY(std::fabs(geo::calcDistance(c, d, a, b) - miles) <= 1e-9);
        break;
    }
    case Op::Bearing: {
        const double bearing = geo::calcBearing(a, b, c, d);
        checkNumber(bearing);
        // The hair-off-north rows check here that a result landing just outside the range is
        // brought back within 0 to 360.
        QVERIFY(bearing >= 0.0 && bearing < 360.0);
        QCOMPARE(geo::compassPoint(bearing), text);
        break;
    }
    case Op::Compass:
        QCOMPARE(geo::compassPoint(a), text);
        break;
    case Op::Miles:
        QCOMPARE(geo::formatMiles(a), text);
        break;
    case Op::BearingText:
        QCOMPARE(geo::formatBearing(a, geo::compassPoint(a)), text);
        break;
    }
}

void TestGeodesy::distanceStepsInOrder_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::newRow("Las Vegas to New York") << 36.17 << -115.14 << 40.71 << -74.0;
    QTest::newRow("neighbours in Reno") << 39.52602 << -119.81262 << 39.49383 << -119.74701;
    QTest::newRow("almost the same point") << 40.7128 << -87.6298 << 40.7128 << -87.62980000001;
    QTest::newRow("across the date line") << 13.47 << 144.75 << 18.34 << -64.93;
    QTest::newRow("southern hemisphere") << -14.3 << -170.7 << -45.0 << 80.0;
}

// The distance is the written-out arithmetic, product by product and sum by sum, to the last bit;
// the fixed-origin form used by the radius search gives the same.
void TestGeodesy::distanceStepsInOrder()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);

    // This uses the same 14-decimal pi as degToRad, so the radians match those the function
    // computes.
    const double k = 3.14159265358979 / 180.0;
    const double a = lat1 * k;
    const double b = lon1 * k;
    const double c = lat2 * k;
    const double d = lon2 * k;
    // Together m and t equal cos a · cos c · cos(b − d), with the longitude difference expanded
    // into products. The three terms are summed in the function's order, because floating-point
    // addition is not associative and another order can change the last bit.
    const double m = std::cos(a) * std::cos(b) * std::cos(c) * std::cos(d);
    const double t = std::cos(a) * std::sin(b) * std::cos(c) * std::sin(d);
    const double u = std::sin(a) * std::sin(c);
    const double x = t + m + u;
    const double radius = 6371.0 / 1.609;
    // The arc cosine is written as atan(-x / sqrt(1 - x²)) + 2·atan(1), that is pi/2 minus the arc
    // sine, and the result is scaled by the radius in miles.
    const double expected = (std::atan(-x / std::sqrt(-x * x + 1.0)) + 2.0 * std::atan(1.0)) * radius;

    QCOMPARE(std::bit_cast<quint64>(geo::calcDistance(lat1, lon1, lat2, lon2)), std::bit_cast<quint64>(expected));
    // Both forms must give these exact bits for every row, including the pair across the date line
    // and the pair south of the equator.
    QCOMPARE(std::bit_cast<quint64>(geo::DistanceFrom(lat1, lon1).to(lat2, lon2)), std::bit_cast<quint64>(expected));
}

QTEST_GUILESS_MAIN(TestGeodesy)
#include "tst_geodesy.moc"
