/*
 * Holds the map's geometry: bounding boxes in degrees, altitude limits and rounding, and the
 * projection between degrees and pixels. MapView fixes its two pixels-per-degree factors at
 * construction from the view's height and altitude and the cosine of the centre's latitude.
 * toPixel, toGeo, transform and visibleBox all derive from those two factors. altitudeToFit and
 * scaleBar choose round values for zooming and the scale bar, and sliderPosition ties the zoom
 * slider to the formatted altitude text.
 */
#include "core/areamaps/MapView.h"

#include "core/common/Formats.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vz::areamaps {

// The first point sets both corners, so an empty box never stretches toward the default zeros.
void GeoBox::add(double latitude, double longitude)
{
    if (empty) {
        minLat = maxLat = latitude;
        minLon = maxLon = longitude;
        empty = false;
        return;
    }
    minLat = std::min(minLat, latitude);
    maxLat = std::max(maxLat, latitude);
    minLon = std::min(minLon, longitude);
    maxLon = std::max(maxLon, longitude);
}

void GeoBox::add(const GeoBox& other)
{
    if (other.empty)
        return;
    // Adding both corners of the other box is enough to cover all of it.
    add(other.minLat, other.minLon);
    add(other.maxLat, other.maxLon);
}

bool GeoBox::intersects(const GeoBox& other) const
{
    // An empty box meets nothing, and boxes that only touch at an edge count as intersecting.
    return !empty && !other.empty && minLat <= other.maxLat && other.minLat <= maxLat && minLon <= other.maxLon &&
           other.minLon <= maxLon;
}

double clampAltitude(double miles)
{
    // NaN and infinities become the highest altitude.
    if (!std::isfinite(miles))
        return kMaxAltitude;
    return std::clamp(miles, kMinAltitude, kMaxAltitude);
}

double roundAltitude(double miles)
{
    if (!std::isfinite(miles) || !(miles > 0.0))
        return clampAltitude(miles);
    // For example 15.8934520186 has unit 0.1, giving 159 × 0.1 = 15.9; a zero, negative or NaN
    // input skips this and goes straight to clampAltitude.
    const double unit = std::pow(10.0, std::floor(std::log10(miles)) - 2.0);
    return clampAltitude(std::round(miles / unit) * unit);
}

namespace {

double cosLatitude(double latitude)
{
    // Near the poles the longitudes would stretch without limit; the map never goes there.
    return std::max(0.05, std::cos(std::clamp(latitude, -89.0, 89.0) * std::numbers::pi / 180.0));
}

} // namespace

MapView::MapView(GeoPoint centre, double altitude, QSizeF pixels)
    : m_centre(centre), m_altitude(clampAltitude(altitude)), m_pixels(pixels.expandedTo(QSizeF(1.0, 1.0)))
{
    // For example a 600 px high view at 60 miles gives 10 px per mile, so 691 px per degree of
    // latitude.
    m_yPerDegree = kMilesPerDegree * pixelsPerMile();
    m_xPerDegree = m_yPerDegree * cosLatitude(m_centre.latitude);
}

QPointF MapView::toPixel(double latitude, double longitude) const
{
    return {m_pixels.width() / 2.0 + (longitude - m_centre.longitude) * m_xPerDegree,
            m_pixels.height() / 2.0 - (latitude - m_centre.latitude) * m_yPerDegree};
}

GeoPoint MapView::toGeo(QPointF pixel) const
{
    // This is the exact inverse of toPixel, with y growing downward as latitude falls.
    return {m_centre.latitude - (pixel.y() - m_pixels.height() / 2.0) / m_yPerDegree,
            m_centre.longitude + (pixel.x() - m_pixels.width() / 2.0) / m_xPerDegree};
}

QTransform MapView::transform() const
{
    // The negative y scale flips latitudes so that north points up; the translation puts the
    // centre at the middle of the view.
    return QTransform(m_xPerDegree, 0.0, 0.0, -m_yPerDegree, m_pixels.width() / 2.0 - m_centre.longitude * m_xPerDegree,
                      m_pixels.height() / 2.0 + m_centre.latitude * m_yPerDegree);
}

GeoBox MapView::visibleBox() const
{
    GeoBox box;
    // Two opposite corners are enough because the projection keeps lines of latitude and longitude
    // straight.
    const GeoPoint topLeft = toGeo({0.0, 0.0});
    const GeoPoint bottomRight = toGeo({m_pixels.width(), m_pixels.height()});
    box.add(topLeft.latitude, topLeft.longitude);
    box.add(bottomRight.latitude, bottomRight.longitude);
    return box;
}

double altitudeToFit(const GeoBox& box, QSizeF pixels, double margin)
{
    if (box.empty)
        return kMinAltitude;
    const QSizeF view = pixels.expandedTo(QSizeF(1.0, 1.0));
    // For example a margin of 0.05 leaves 0.9 of each side usable, and margins of 0.45 or more are
    // held at 0.1.
    const double usable = std::max(0.1, 1.0 - 2.0 * margin);
    const double heightMiles = (box.maxLat - box.minLat) * kMilesPerDegree;
    const double widthMiles = (box.maxLon - box.minLon) * kMilesPerDegree * cosLatitude(box.centre().latitude);
    // The altitude is the view's height in miles; a wide box binds through the view's aspect.
    const double forHeight = heightMiles / usable;
    // Width in miles is turned into the altitude whose view would be that wide: at 800 by 400 px,
    // a box 100 miles wide needs 50 miles divided by the usable fraction.
    const double forWidth = widthMiles / usable * view.height() / view.width();
    // Three significant digits, rounded up so the box still fits: the scale box shows the
    // altitude, and "15.9" says what "15.8934520186" would.
    const double exact = std::max(forHeight, forWidth);
    if (!(exact > 0.0))
        return kMinAltitude;
    const double unit = std::pow(10.0, std::floor(std::log10(exact)) - 2.0);
    // The 1e-9 keeps a value already on three digits from being pushed up a whole unit.
    return clampAltitude(std::ceil(exact / unit - 1e-9) * unit);
}

ScaleBar scaleBar(double pixelsPerMile, double maxPixels)
{
    ScaleBar bar;
    if (!(pixelsPerMile > 0.0) || !(maxPixels > 0.0))
        return bar;
    const double maxMiles = maxPixels / pixelsPerMile;
    // For example 37 miles of room gives power 10; 50 does not fit, so the bar is 20 miles.
    double power = std::pow(10.0, std::floor(std::log10(maxMiles)));
    double miles = power;
    for (const double step : {5.0, 2.0, 1.0}) {
        // The small tolerance lets a length exactly equal to the room, such as 50 of 50, still be
        // chosen.
        if (step * power <= maxMiles * (1.0 + 1e-12)) {
            miles = step * power;
            break;
        }
    }
    bar.miles = miles;
    bar.pixels = miles * pixelsPerMile;
    bar.caption = fmt::general(miles) + QStringLiteral(" mi");
    return bar;
}

QString scaleText(double altitude)
{
    return fmt::general(altitude);
}

int sliderPosition(double altitude, int minimum, int maximum)
{
    if (altitude > maximum)
        return maximum;
    if (altitude < minimum)
        return minimum;
    // The formatted text is parsed back so that the slider agrees with the digits the scale box
    // shows, not with the unrounded altitude.
    return static_cast<int>(std::floor(fmt::numericValue(scaleText(altitude))));
}

} // namespace vz::areamaps
