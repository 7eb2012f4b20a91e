#pragma once

#include "core/areamaps/MapView.h"

#include <QObject>
#include <QPolygonF>
#include <QRgb>
#include <QStringList>

#include <optional>
#include <vector>

namespace vz::areamaps {

/// One ZIP code's area on a map: its outline rings (x = longitude, y = latitude) and whether
/// they are the approximate areas rather than real ZIP code tabulation areas.
struct Territory
{
    QString name;
    QString zipCode;
    std::vector<QPolygonF> rings;
    GeoBox box;
    bool approximate = false;
};

/// A named set of territories on a map, as an import or a create makes it. missing lists the
/// ZIP codes the import found no outline for, in file order.
/// A place on the map with the altitude (miles) a go-to takes there; 0 keeps the altitude.
struct Location
{
    GeoPoint point;
    double altitude = 0.0;
};

/// A point mark. symbol and flags are the two display settings the area map window sets.
struct Marker
{
    Location location;
    QString name;
    int symbol = 0;
    int flags = 0;
};

/// A named set of territories or markers on a map, as an import, a create or the first marker
/// makes it. missing lists the ZIP codes an import found no outline for, in file order.
struct DataSet
{
    QString name;
    std::vector<Territory> territories;
    std::vector<Marker> markers;
    QStringList missing;
    bool shown = false;
};

/// The data set that markers go into; deleting it removes them.
inline const QString kMarkerDataSet = QStringLiteral("My Pushpins");

/// How an outline is drawn: a fill (when visible) under a line of a colour and weight (in
/// tenths of a point: 5 is half a point), plus two settings the outline mode passes on.
struct LineStyle
{
    bool fillVisible = false;
    QRgb fillColor = 0;
    QRgb lineColor = 0;
    int lineWeight = 1;
    int zOrder = 0;
    int shadow = 0;
};

/// The style the area map window gives each outline: a pale yellow fill under a black line.
LineStyle outlineStyle();

/// A polyline through locations; id stays the same for the polyline's life on the map.
struct Polyline
{
    int id = 0;
    std::vector<GeoPoint> points;
    LineStyle style;
};

/// One map of the area map window: its data sets, markers and polylines, where it is looked at
/// from (centre and altitude in miles), its saved flag and busy flag. GUI-free: the map control
/// draws it and the layout arithmetic is MapView's. Positions are 1-based where the window
/// counts them. changed() follows every change of what is drawn or where the map looks.
class AreaMap : public QObject
{
    Q_OBJECT
public:
    explicit AreaMap(QObject* parent = nullptr);

    // Data sets (1-based positions).
    int dataSetCount() const { return static_cast<int>(m_dataSets.size()); }
    const DataSet* dataSet(int position) const;
    QString dataSetName(int position) const;
    bool deleteDataSet(int position);
    /// Adds an imported data set; answers its position.
    int addDataSet(DataSet set);
    /// An empty data set of that name; answers its position.
    int createDataSet(const QString& name);
    /// Shows the data set and brings all of it into view.
    void showDataSet(int position);

    /// A location object for coordinates; none for coordinates no map holds (not finite, beyond
    /// ±90/±180, or both 0, which the data uses for "no coordinate on file").
    static std::optional<Location> location(double latitude, double longitude, double altitude);
    /// Centres the map on the location, at its altitude when that is above 0.
    void goTo(const Location& location);
    /// Moves the centre without changing the altitude.
    void setCurrentLocation(const Location& location);

    /// Adds a marker to the markers' data set (made when missing); answers the marker, valid
    /// until the next marker is added or the data set is deleted.
    Marker* addMarker(const Location& location, const QString& name);
    int markerCount() const;

    /// Adds a polyline through the locations; answers its id.
    int addPolyline(const std::vector<Location>& locations);
    Polyline* polyline(int id);
    bool deletePolyline(int id);
    const std::vector<Polyline>& polylines() const { return m_polylines; }

    /// The box of every shown data set, marker and polyline; empty when nothing is drawn.
    GeoBox dataBox() const;
    /// Brings everything drawn into view (the view's aspect as last told by setViewSize).
    void zoomToData();
    double altitude() const { return m_altitude; }
    void setAltitude(double miles);
    void zoomIn();
    void zoomOut();
    GeoPoint centre() const { return m_centre; }
    void setCentre(GeoPoint centre);
    /// The size of the view the map is shown in, which zoomToData fits to.
    void setViewSize(QSizeF pixels) { m_viewSize = pixels; }
    QSizeF viewSize() const { return m_viewSize; }
    MapView view(QSizeF pixels) const { return MapView(m_centre, m_altitude, pixels); }

    /// The ZIP code whose area is drawn with a firmer outline (the one the map is about).
    void setHighlightedZip(const QString& zip);
    QString highlightedZip() const { return m_highlight; }

    /// True when a shown data set holds approximate areas: the legend then says so.
    bool showsApproximateAreas() const;

    bool saved() const { return m_saved; }
    void setSaved(bool saved) { m_saved = saved; }
    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

    const std::vector<DataSet>& dataSets() const { return m_dataSets; }

signals:
    void changed();

private:
    std::vector<DataSet> m_dataSets;
    std::vector<Polyline> m_polylines;
    GeoPoint m_centre{39.5, -98.35}; // the middle of the contiguous states
    double m_altitude = 2600.0; // the contiguous states from coast to coast
    QSizeF m_viewSize{800.0, 600.0};
    QString m_highlight;
    int m_nextPolylineId = 1;
    bool m_saved = false;
    bool m_busy = false;
};

} // namespace vz::areamaps
