/*
 * Holds one map's data sets, polylines, centre, altitude and view size, and emits changed() after
 * each edit that affects drawing or the viewpoint. Data sets are addressed by 1-based position,
 * and every lookup goes through the same bounds check. Markers go into one named data set, which
 * is created on the first marker. The centre and altitude are set directly, by goTo, by the zoom
 * steps, or by fitting the box of what is shown to the last view size.
 */
#include "core/areamaps/AreaMap.h"

#include <algorithm>
#include <cmath>

namespace vz::areamaps {

LineStyle outlineStyle()
{
    LineStyle style;
    style.fillVisible = true;
    style.fillColor = qRgb(0xFF, 0xFF, 0x80);
    style.lineColor = qRgb(0, 0, 0);
    style.lineWeight = 5;
    style.zOrder = 0;
    style.shadow = 5;
    return style;
}

AreaMap::AreaMap(QObject* parent) : QObject(parent) {}

const DataSet* AreaMap::dataSet(int position) const
{
    // Position 1 maps to index 0. Zero, negative or too-large positions give nullptr, which
    // dataSetName and deleteDataSet rely on.
    if (position < 1 || position > dataSetCount())
        return nullptr;
    return &m_dataSets[static_cast<std::size_t>(position - 1)];
}

QString AreaMap::dataSetName(int position) const
{
    const DataSet* set = dataSet(position);
    return set ? set->name : QString();
}

bool AreaMap::deleteDataSet(int position)
{
    if (!dataSet(position))
        return false;
    // The data sets after the deleted one each move down one position.
    m_dataSets.erase(m_dataSets.begin() + (position - 1));
    emit changed();
    return true;
}

int AreaMap::addDataSet(DataSet set)
{
    m_dataSets.push_back(std::move(set));
    emit changed();
    // The count after the push is the new set's 1-based position: with two sets present, this
    // returns 3.
    return dataSetCount();
}

int AreaMap::createDataSet(const QString& name)
{
    DataSet set;
    set.name = name;
    // A created set starts shown. An added import keeps its own flag, which defaults to hidden.
    set.shown = true;
    return addDataSet(std::move(set));
}

void AreaMap::showDataSet(int position)
{
    if (position < 1 || position > dataSetCount())
        return;
    DataSet& set = m_dataSets[static_cast<std::size_t>(position - 1)];
    set.shown = true;
    GeoBox box;
    // Only territory boxes count here, not markers. A set with no territories is marked shown, but
    // the view stays where it was.
    for (const Territory& t : set.territories)
        box.add(t.box);
    if (!box.empty) {
        m_centre = box.centre();
        m_altitude = altitudeToFit(box, m_viewSize, 0.1);
    }
    emit changed();
}

std::optional<Location> AreaMap::location(double latitude, double longitude, double altitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(altitude))
        return std::nullopt;
    // The point (0, 0) is rejected because the data uses it for "no coordinate". A negative
    // altitude becomes 0, and goTo then keeps the current altitude.
    if (std::fabs(latitude) > 90.0 || std::fabs(longitude) > 180.0 || (latitude == 0.0 && longitude == 0.0))
        return std::nullopt;
    return Location{{latitude, longitude}, std::max(0.0, altitude)};
}

void AreaMap::goTo(const Location& location)
{
    m_centre = location.point;
    // An altitude of 0 leaves the current altitude unchanged.
    if (location.altitude > 0.0)
        m_altitude = clampAltitude(location.altitude);
    emit changed();
}

void AreaMap::setCurrentLocation(const Location& location)
{
    m_centre = location.point;
    emit changed();
}

Marker* AreaMap::addMarker(const Location& location, const QString& name)
{
    // The first set with the marker name receives the marker.
    auto it = std::find_if(m_dataSets.begin(), m_dataSets.end(),
                           [](const DataSet& s) { return s.name == kMarkerDataSet; });
    if (it == m_dataSets.end()) {
        createDataSet(kMarkerDataSet);
        // The iterator is taken again because createDataSet's push_back may have reallocated the
        // vector; the new set is always last.
        it = m_dataSets.end() - 1;
    }
    it->markers.push_back(Marker{location, name, 0, 0});
    emit changed();
    // This points into the set's marker vector. It stays valid only until that vector grows or the
    // set is removed.
    return &it->markers.back();
}

int AreaMap::markerCount() const
{
    std::size_t n = 0;
    for (const DataSet& set : m_dataSets)
        n += set.markers.size();
    // Markers in every set are counted, whether shown or not.
    return static_cast<int>(n);
}

int AreaMap::addPolyline(const std::vector<Location>& locations)
{
    Polyline line;
    // Ids start at 1 and only increase, so a deleted polyline's id is never handed out again.
    line.id = m_nextPolylineId++;
    line.points.reserve(locations.size());
    for (const Location& l : locations)
        line.points.push_back(l.point);
    m_polylines.push_back(std::move(line));
    emit changed();
    return m_polylines.back().id;
}

Polyline* AreaMap::polyline(int id)
{
    const auto it = std::find_if(m_polylines.begin(), m_polylines.end(), [id](const Polyline& p) { return p.id == id; });
    return it == m_polylines.end() ? nullptr : &*it;
}

bool AreaMap::deletePolyline(int id)
{
    const auto it = std::find_if(m_polylines.begin(), m_polylines.end(), [id](const Polyline& p) { return p.id == id; });
    if (it == m_polylines.end())
        return false;
    m_polylines.erase(it);
    emit changed();
    return true;
}

GeoBox AreaMap::dataBox() const
{
    GeoBox box;
    for (const DataSet& set : m_dataSets) {
        // Hidden data sets add nothing, but every polyline below is always included.
        if (!set.shown)
            continue;
        for (const Territory& t : set.territories)
            box.add(t.box);
        for (const Marker& m : set.markers)
            box.add(m.location.point.latitude, m.location.point.longitude);
    }
    for (const Polyline& p : m_polylines)
        for (const GeoPoint& g : p.points)
            box.add(g.latitude, g.longitude);
    return box;
}

void AreaMap::zoomToData()
{
    const GeoBox box = dataBox();
    // With nothing drawn, the view stays unchanged and no signal is emitted.
    if (box.empty)
        return;
    m_centre = box.centre();
    m_altitude = altitudeToFit(box, m_viewSize, 0.1);
    emit changed();
}

void AreaMap::setAltitude(double miles)
{
    m_altitude = clampAltitude(miles);
    emit changed();
}

void AreaMap::zoomIn()
{
    // Zooming in divides the altitude by kZoomStep and zooming out multiplies by it. Both round
    // the result and clamp it through setAltitude.
    setAltitude(roundAltitude(m_altitude / kZoomStep));
}

void AreaMap::zoomOut()
{
    setAltitude(roundAltitude(m_altitude * kZoomStep));
}

void AreaMap::setCentre(GeoPoint centre)
{
    // Latitude is held within ±85 and longitude within ±180: for example, (89, 200) becomes (85,
    // 180).
    m_centre = GeoPoint{std::clamp(centre.latitude, -85.0, 85.0), std::clamp(centre.longitude, -180.0, 180.0)};
    emit changed();
}

void AreaMap::setHighlightedZip(const QString& zip)
{
    m_highlight = zip;
    emit changed();
}

bool AreaMap::showsApproximateAreas() const
{
    // This stops at the first approximate territory found in any shown set.
    for (const DataSet& set : m_dataSets)
        if (set.shown)
            for (const Territory& t : set.territories)
                if (t.approximate)
                    return true;
    return false;
}

} // namespace vz::areamaps
