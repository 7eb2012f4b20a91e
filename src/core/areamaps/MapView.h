#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <vector>

namespace vz::areamaps {

/// A point on the earth in decimal degrees (longitudes negative in the United States).
struct GeoPoint
{
    double latitude = 0.0;
    double longitude = 0.0;
    bool operator==(const GeoPoint&) const = default;
};

/// A rectangle of latitudes and longitudes; empty until a point is added.
struct GeoBox
{
    double minLat = 0.0;
    double maxLat = 0.0;
    double minLon = 0.0;
    double maxLon = 0.0;
    bool empty = true;

    void add(double latitude, double longitude);
    void add(const GeoBox& other);
    bool intersects(const GeoBox& other) const;
    GeoPoint centre() const { return {(minLat + maxLat) / 2.0, (minLon + maxLon) / 2.0}; }
};

/// Miles per degree of latitude the map's projection uses.
inline constexpr double kMilesPerDegree = 69.1;
/// The altitudes a map can take, in miles: from a few streets to the whole country.
inline constexpr double kMinAltitude = 0.25;
inline constexpr double kMaxAltitude = 4000.0;
/// One zoom step multiplies or divides the altitude by this.
inline constexpr double kZoomStep = 1.5;

double clampAltitude(double miles);
/// The altitude to three significant digits (and clamped): zoom steps and fits land on values
/// the scale box shows in a few digits.
double roundAltitude(double miles);

/// Where a map is looked at from: its centre, its altitude in miles (the distance the view's
/// height spans from top to bottom) and the view's size in pixels. The projection is a plain
/// equirectangular one with longitudes shortened by the cosine of the centre's latitude, which
/// keeps shapes true at ZIP-code scales.
class MapView
{
public:
    MapView(GeoPoint centre, double altitude, QSizeF pixels);

    double pixelsPerMile() const { return m_pixels.height() / m_altitude; }
    QPointF toPixel(double latitude, double longitude) const;
    GeoPoint toGeo(QPointF pixel) const;
    /// toPixel as a transform of (longitude, latitude) points.
    QTransform transform() const;
    /// The latitudes and longitudes the view shows.
    GeoBox visibleBox() const;
    GeoPoint centre() const { return m_centre; }
    double altitude() const { return m_altitude; }
    QSizeF pixels() const { return m_pixels; }

private:
    GeoPoint m_centre;
    double m_altitude;
    QSizeF m_pixels;
    double m_xPerDegree; // pixels per degree of longitude at the centre's latitude
    double m_yPerDegree; // pixels per degree of latitude
};

/// The altitude (clamped) at which box fills a view of that size, with margin (a fraction of the
/// view, e.g. 0.05) left free on each side; the view's aspect decides which side binds.
double altitudeToFit(const GeoBox& box, QSizeF pixels, double margin);

/// A scale bar: the longest round length (1, 2 or 5 times a power of ten miles) that fits in
/// maxPixels, its length in pixels and its caption ("5 mi", "0.5 mi").
struct ScaleBar
{
    double miles = 0.0;
    double pixels = 0.0;
    QString caption;
};
ScaleBar scaleBar(double pixelsPerMile, double maxPixels);

/// The zoom slider's position for an altitude: its maximum above the maximum, its minimum below
/// the minimum, otherwise the whole part (rounded down) of the altitude as the scale box shows it.
int sliderPosition(double altitude, int minimum, int maximum);

/// The text of the scale box for an altitude: the general form, as the map reports it.
QString scaleText(double altitude);

} // namespace vz::areamaps
