#pragma once

#include <QImage>

#include <vector>

namespace vz::mapserver {

class BaseMap;
struct MapQuery;

/// Draws the map a query asks for: a pale land fill with state and county outlines, a
/// latitude/longitude grid with its values at the edges, ZIP centres with city names (and ZIP
/// codes when there is room) placed so that no two labels overlap, the marker, a scale bar and
/// a frame. The view is the plain degree grid the client asks for: wid degrees of longitude
/// across iwd pixels, ht degrees of latitude down iht pixels, centred on lat, lon. Only what the
/// base map's index finds near the view is touched.
QImage renderMap(const BaseMap& map, const MapQuery& query);

/// The colours the map and the legend are drawn in: a palette for the GIF must hold them
/// exactly, whatever the anti-aliased edges add.
std::vector<QRgb> mapColours();

/// The legend the client lays over the bottom left corner of its map: the symbols of the map
/// and a scale bar for the query's view. About 190 x 170 pixels, never larger than the query's
/// image.
QImage renderLegend(const BaseMap& map, const MapQuery& query);

} // namespace vz::mapserver
