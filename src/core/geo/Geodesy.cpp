#include "core/geo/Geodesy.h"

#include "core/common/Formats.h"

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

DistanceFrom::DistanceFrom(double latitude, double longitude)
    : m_a(degToRad(latitude))
    , m_b(degToRad(longitude))
    // The leading factors of the two four-term products below, multiplied first as they are there.
    , m_cosACosB(std::cos(m_a) * std::cos(m_b))
    , m_cosASinB(std::cos(m_a) * std::sin(m_b))
    , m_sinA(std::sin(m_a))
{
}

double DistanceFrom::to(double latitude, double longitude) const
{
    const double c = degToRad(latitude);
    const double d = degToRad(longitude);
    if (m_a == c && m_b == d)
        return 0.0;

    // Longitudes enter separately rather than through cos(d - b); the results differ in the
    // last digits and must stay as they are. Products left to right:
    // m = cos(a)*cos(b)*cos(c)*cos(d), t = cos(a)*sin(b)*cos(c)*sin(d), u = sin(a)*sin(c).
    const double cosC = std::cos(c);
    const double m = m_cosACosB * cosC * std::cos(d);
    const double t = m_cosASinB * cosC * std::sin(d);
    const double u = m_sinA * std::sin(c);
    const double x = t + m + u;

    const double earthRadiusMiles = kEarthRadiusKm / kKmPerMile;
    return arcCos(x) * earthRadiusMiles;
}

double calcDistance(double lat1, double lon1, double lat2, double lon2)
{
    return DistanceFrom(lat1, lon1).to(lat2, lon2);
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
