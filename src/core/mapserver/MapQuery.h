#pragma once

#include "core/common/Error.h"

#include <QByteArrayView>
#include <QString>

namespace vz::mapserver {

/// Bounds of a view the server draws. An image side beyond kMaxImageSide pixels or an extent
/// below kMinExtent degrees is refused rather than clamped, so the client never shows a map
/// of another view than it asked for.
inline constexpr int kMaxImageSide = 4096;
inline constexpr double kMinExtent = 1e-4;

/// The layers a view draws; all on unless the request's "off" list names them.
struct Layers
{
    bool grid = true;
    bool states = true;
    bool counties = true;
    bool zips = true;   ///< ZIP centres and codes
    bool cities = true; ///< city names
    bool operator==(const Layers&) const = default;
};

/// One map request's form fields, checked: centre, extent in degrees, image size in pixels,
/// the marker and whether the legend is asked for instead of the map.
struct MapQuery
{
    double lat = 0;   ///< centre, decimal degrees, -90..90
    double lon = 0;   ///< centre, -180..180 (west negative)
    double wid = 0;   ///< degrees of longitude across the image
    double ht = 0;    ///< degrees of latitude down the image
    int iwd = 0;      ///< image width, pixels
    int iht = 0;      ///< image height, pixels
    QString markZip;  ///< a five-digit ZIP code to mark, or empty
    bool hasMarkPoint = false; ///< "mark=lat,lon": a position to mark
    double markLat = 0;
    double markLon = 0;
    Layers layers;
    bool legend = false; ///< "legend=on": answer the legend image, not the map
};

/// Reads an application/x-www-form-urlencoded map request: "lat", "lon", "wid", "ht", "iwd",
/// "iht" (required), "mark" (empty, a ZIP code or "lat,lon"), "off" (comma-separated layer
/// names: grid, states, counties, zips, cities), "legend" ("on"). Values may be percent-encoded
/// and carry blanks around them (the client writes " 38.895" after a pan). Unknown fields and
/// unknown layer names are ignored. An error (number 400) says in one line which field is wrong.
Result<MapQuery> parseMapQuery(QByteArrayView body);

} // namespace vz::mapserver
