#include "Geodesy.h"

#include "common/Formats.h"

#include <array>
#include <cmath>

// The results must match the step-by-step arithmetic exactly: every product and sum below is
// rounded to a double in the order written. The project builds in ISO mode (-std=c++23), where
// GCC neither contracts a*b+c into a fused multiply-add nor reassociates without -ffast-math.

namespace vz::geo {
namespace {

// Pi as the distances users compare against were computed with: 14 decimals.
constexpr double kPi = 3.14159265358979;
constexpr double kDegToRad = kPi / 180.0;
static_assert(kDegToRad == 0.017453292519943278);

constexpr double kEarthRadiusKm = 6371.0;
constexpr double kKmPerMile = 1.609;

constexpr double kFirstCompassLimit = 360.0 / 32.0;
constexpr double kCompassStep = 360.0 / 16.0;

constexpr std::array<const char16_t*, 16> kCompassPoints = {u"N", u"NNE", u"NE", u"ENE", u"E", u"ESE", u"SE", u"SSE",
                                                            u"S", u"SSW", u"SW", u"WSW", u"W", u"WNW", u"NW", u"NNW"};

} // namespace

double degToRad(double degrees)
{
    return degrees * kDegToRad;
}

double arcCos(double x)
{
    const double radicand = -x * x + 1.0;
    // sqrt of 0 or less (|x| >= 1) or a NaN: nothing to evaluate. For x near 1 this absorbs
    // rounding between two almost identical points.
    if (!(radicand > 0.0))
        return 0.0;
    return std::atan(-x / std::sqrt(radicand)) + 2.0 * std::atan(1.0);
}

double calcDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double a = degToRad(lat1);
    const double b = degToRad(lon1);
    const double c = degToRad(lat2);
    const double d = degToRad(lon2);
    if (a == c && b == d)
        return 0.0;

    // Longitudes enter separately rather than through cos(d - b); the results differ in the
    // last digits and must stay as they are.
    const double m = std::cos(a) * std::cos(b) * std::cos(c) * std::cos(d);
    const double t = std::cos(a) * std::sin(b) * std::cos(c) * std::sin(d);
    const double u = std::sin(a) * std::sin(c);
    const double x = t + m + u;

    const double earthRadiusMiles = kEarthRadiusKm / kKmPerMile;
    return arcCos(x) * earthRadiusMiles;
}

double calcBearing(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude)
{
    const double dLat = degToRad(toLatitude) - degToRad(fromLatitude);
    const double dLon = degToRad(toLongitude) - degToRad(fromLongitude);
    const double h = std::sqrt(std::pow(dLat, 2) + std::pow(dLon, 2));
    // Angle between the course and the east-west line, 0 to 90.
    const double theta = arcCos(std::fabs(dLon) / h) / kPi * 180.0;

    double bearing = 0.0;
    if (dLat > 0.0) {
        if (dLon > 0.0)
            bearing = 90.0 - theta;
        else if (dLon < 0.0)
            bearing = 270.0 + theta;
    } else if (dLat < 0.0) {
        if (dLon > 0.0)
            bearing = 90.0 + theta;
        else if (dLon < 0.0)
            bearing = 270.0 - theta;
        else
            bearing = 180.0;
    } else {
        if (dLon > 0.0)
            bearing = 90.0;
        else if (dLon < 0.0)
            bearing = 270.0;
    }
    // With pi cut to 14 decimals, theta overshoots 90 by about 1e-13 for a course within
    // ~1e-15 of due north, leaving 90 - theta just below 0 or 270 + theta at 360: that is north.
    if (!(bearing >= 0.0 && bearing < 360.0))
        bearing = 0.0;
    return bearing;
}

QString compassPoint(double bearing)
{
    double limit = kFirstCompassLimit;
    for (const char16_t* name : kCompassPoints) {
        // "Not greater", so a boundary belongs to the point before it.
        if (!(bearing > limit))
            return QString::fromUtf16(name);
        limit += kCompassStep;
    }
    return QString::fromUtf16(kCompassPoints.front());
}

QString formatMiles(double distance)
{
    return fmt::picture(distance, u"####0.0## ") + QStringLiteral("miles");
}

QString formatBearing(double bearing, QStringView point)
{
    return fmt::picture(bearing, u"###.##\u00B0 ") + point.toString();
}

} // namespace vz::geo
