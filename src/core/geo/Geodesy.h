#pragma once

#include <QString>
#include <QStringView>

/// Geographic arithmetic on decimal-degree positions: great-circle distance in miles, the flat
/// compass bearing between two points and its 16-point name. The constants (pi to 14 decimals,
/// an earth radius of 6371 km at 1.609 km per mile) are part of the results users compare
/// against, so they are kept as they are rather than replaced by more precise ones.
namespace vz::geo {

/// Degrees to radians with the factor 3.14159265358979 / 180 (0.017453292519943278).
double degToRad(double degrees);

/// Arc cosine in radians, from the arc tangent. Yields 0 wherever the formula cannot be
/// evaluated: |x| >= 1 (so also -1, whose true arc cosine is pi) and not-a-number.
double arcCos(double x);

/// Great-circle distance in miles between (lat1, lon1) and (lat2, lon2), decimal degrees, by the
/// spherical law of cosines. Identical points give exactly 0. Never fails: values that cannot be
/// evaluated give 0 through arcCos().
double calcDistance(double lat1, double lon1, double lat2, double lon2);

/// calcDistance() from one fixed point to many: the trigonometry of the fixed point is done
/// once. to() gives bit for bit what calcDistance(latitude, longitude, lat2, lon2) gives, since
/// it performs the same products and sums in the same order.
class DistanceFrom
{
public:
    DistanceFrom(double latitude, double longitude);
    double to(double latitude, double longitude) const;

private:
    double m_a;
    double m_b;
    double m_cosACosB;
    double m_cosASinB;
    double m_sinA;
};

/// Bearing in degrees, 0 <= result < 360 clockwise from north, from one position to another on
/// the flat latitude/longitude plane (the longitude difference is not scaled by latitude). Due
/// north is exactly 0. Positions are decimal degrees; callers do not pass identical points,
/// which have no bearing (the result is then 0).
double calcBearing(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);

/// The 16-point compass name of a bearing in degrees ("N", "NNE", ... "NNW"). A bearing on a
/// sector boundary belongs to the point before it (11.25 is "N"); above 348.75 is "N".
QString compassPoint(double bearing);

/// A distance as shown to the user: picture "####0.0## " and the word "miles".
/// 12.3456 -> "12.346 miles"; 0 -> "0.0 miles".
QString formatMiles(double distance);

/// A bearing as shown to the user: picture "###.##° " and the compass point.
/// 45.123, "NE" -> "45.12° NE"; 90, "E" -> "90.° E"; 0, "N" -> ".° N".
QString formatBearing(double bearing, QStringView point);

} // namespace vz::geo
