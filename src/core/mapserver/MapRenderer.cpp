/*
 * Draws a map view, or its legend, into a QImage with QPainter. renderMap fills the image with the
 * outside colour and hands it to a MapScene. The scene's constructor asks the BaseMap for the
 * state rings, county rings and ZIP points near the view, and draw() then paints the layers in a
 * fixed order. That order is land, grid, outlines, ZIP dots and marker, then city, state, ZIP and
 * county labels, then scale bar and frame. Projection maps degrees linearly to pixels, and
 * ringPolygon clips and thins each ring before drawing. All labels share one LabelPlacer, so
 * earlier ones take space first.
 */
#include "core/mapserver/MapRenderer.h"

#include "core/mapserver/BaseMap.h"
#include "core/mapserver/MapQuery.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vz::mapserver {

namespace {

// A quiet palette that prints well: pale land, darker lines only where they carry meaning.
const QColor kOutside(0xe4, 0xe7, 0xe3);
const QColor kLand(0xfb, 0xf8, 0xf0);
const QColor kGrid(0xc9, 0xd7, 0xe6);
const QColor kGridText(0x5d, 0x79, 0x97);
const QColor kCounty(0xc6, 0xba, 0xa6);
const QColor kState(0x85, 0x70, 0x9c);
const QColor kZip(0xc8, 0x55, 0x3d);
const QColor kZipFaint(0xdb, 0x9a, 0x8a);
const QColor kZipText(0x8a, 0x4b, 0x3a);
const QColor kCityText(0x26, 0x26, 0x26);
const QColor kCountyText(0x8f, 0x84, 0x72);
const QColor kStateText(0x85, 0x70, 0x9c);
const QColor kMarker(0xd6, 0x28, 0x28);
const QColor kFrame(0x60, 0x60, 0x60);

// Used for latitude; milesPerPixel scales it by the cosine of the centre latitude to get miles
// along longitude.
constexpr double kMilesPerDegreeLat = 69.09; // mean, for the scale bar
// Geometry is cut 16 pixels beyond the image, so the cut edges and the pen width at them fall
// outside the picture.
constexpr double kClipMarginPixels = 16;

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    // One family for every label. Sizes are in pixels, so text keeps its size in the image
    // whatever the display's resolution.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

/// The plain degree grid of the view: longitude to x, latitude to y (north up).
struct Projection
{
    double west = 0;
    double north = 0;
    double sx = 1; ///< pixels per degree of longitude
    double sy = 1; ///< pixels per degree of latitude
    GeoBox view;   ///< what the image shows
    GeoBox clip;   ///< the view and a margin: geometry is cut to it before drawing

    explicit Projection(const MapQuery& q)
    {
        // Example: lat 40, lon -100, wid 10, ht 5 in a 500 by 250 image gives a view from -105 to
        // -95 and 37.5 to 42.5. Both scales are 50 pixels per degree, and the clip margin is 0.32
        // degrees on every side.
        view = GeoBox{q.lon - q.wid / 2, q.lat - q.ht / 2, q.lon + q.wid / 2, q.lat + q.ht / 2};
        west = view.west;
        north = view.north;
        sx = q.iwd / q.wid;
        sy = q.iht / q.ht;
        const double mx = kClipMarginPixels / sx;
        const double my = kClipMarginPixels / sy;
        clip = GeoBox{view.west - mx, view.south - my, view.east + mx, view.north + my};
    }
    // y grows southward; the centre (-100, 40) of the example above maps to pixel (250, 125).
    QPointF toPixel(const GeoPoint& p) const { return {(p.lon - west) * sx, (north - p.lat) * sy}; }
};

/// Sutherland-Hodgman: the ring cut to the box, still closed. The new edges run along the box,
/// which lies outside the image, so they never show.
std::vector<GeoPoint> clipRing(const std::vector<GeoPoint>& ring, const GeoBox& box)
{
    std::vector<GeoPoint> in = ring;
    std::vector<GeoPoint> out;
    // One pass per box side; a ring that vanishes on one side skips the remaining passes.
    for (int edge = 0; edge < 4 && !in.empty(); ++edge) {
        auto inside = [&](const GeoPoint& p) {
            switch (edge) {
            case 0: return p.lon >= box.west;
            case 1: return p.lon <= box.east;
            case 2: return p.lat >= box.south;
            default: return p.lat <= box.north;
            }
        };
        auto cross = [&](const GeoPoint& a, const GeoPoint& b) {
            double t = 0;
            switch (edge) {
            case 0: t = (box.west - a.lon) / (b.lon - a.lon); break;
            case 1: t = (box.east - a.lon) / (b.lon - a.lon); break;
            case 2: t = (box.south - a.lat) / (b.lat - a.lat); break;
            default: t = (box.north - a.lat) / (b.lat - a.lat); break;
            }
            return GeoPoint{a.lon + t * (b.lon - a.lon), a.lat + t * (b.lat - a.lat)};
        };
        out.clear();
        // Starting from the last point makes the loop also test the closing edge from the last
        // point back to the first.
        GeoPoint previous = in.back();
        bool previousInside = inside(previous);
        for (const GeoPoint& current : in) {
            const bool currentInside = inside(current);
            // A crossing means the two points lie on opposite sides of the edge. Their coordinates
            // along that axis therefore differ, and cross never divides by zero.
            if (currentInside != previousInside)
                out.push_back(cross(previous, current));
            if (currentInside)
                out.push_back(current);
            previous = current;
            previousInside = currentInside;
        }
        std::swap(in, out);
    }
    return in;
}

/// The ring in pixels, cut to the clip box and thinned to points at least step pixels apart
/// (measured along x plus y): finer detail would not show, and every point costs when stroking.
QPolygonF ringPolygon(const Ring& ring, const Projection& projection, double step)
{
    // A ring whose box lies inside the clip box is used as it is, without the copy that clipping
    // makes.
    const bool whole = ring.box.west >= projection.clip.west && ring.box.east <= projection.clip.east &&
                       ring.box.south >= projection.clip.south && ring.box.north <= projection.clip.north;
    const std::vector<GeoPoint> clipped = whole ? std::vector<GeoPoint>() : clipRing(ring.points, projection.clip);
    const std::vector<GeoPoint>& points = whole ? ring.points : clipped;
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const GeoPoint& p : points) {
        const QPointF px = projection.toPixel(p);
        // Distance is |dx| + |dy|. With step 1.5, a point 1 pixel right and 0.4 pixel down of the
        // last kept one (sum 1.4) is dropped.
        if (!polygon.isEmpty() && std::abs(px.x() - polygon.back().x()) + std::abs(px.y() - polygon.back().y()) < step)
            continue;
        polygon.append(px);
    }
    // The ring's last point is put back if thinning dropped it, so the polyline ends where the
    // ring does.
    if (polygon.size() > 1 && !points.empty()) {
        const QPointF last = projection.toPixel(points.back());
        if (polygon.back() != last)
            polygon.append(last);
    }
    return polygon;
}

/// Even-odd test of a position against the rings of one feature.
bool insideFeature(const std::vector<Ring>& rings, int feature, const GeoPoint& p, const std::vector<int>& candidates)
{
    bool inside = false;
    // Only candidate rings of this feature whose box holds the point are tested. Crossings from
    // all of them toggle one flag, so a point inside a hole ring counts as outside.
    for (const int index : candidates) {
        const Ring& ring = rings[static_cast<size_t>(index)];
        if (ring.feature != feature || !ring.box.contains(p.lon, p.lat))
            continue;
        const auto& pts = ring.points;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            // Counts crossings of a ray running east from the point. The first condition ensures
            // the two latitudes differ before the division.
            if ((pts[i].lat > p.lat) != (pts[j].lat > p.lat) &&
                p.lon < (pts[j].lon - pts[i].lon) * (p.lat - pts[i].lat) / (pts[j].lat - pts[i].lat) + pts[i].lon)
                inside = !inside;
        }
    }
    return inside;
}

/// A step of 1, 2 or 5 times a power of ten, the smallest at least minimum.
double niceStep(double minimum)
{
    // Example: minimum 0.37 gives power 0.1, and factors 1, 2 and 5 give 0.1, 0.2 and 0.5, so the
    // step is 0.5. The 1e-9 slack keeps a minimum that is already round, such as 2, from moving up
    // to 5 through rounding error.
    const double power = std::pow(10.0, std::floor(std::log10(minimum)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= minimum * (1 - 1e-9))
            return factor * power;
    return 10 * power;
}

/// Text with a white halo, so it stays readable over lines and dots. The halo is the text
/// drawn in white around its place: glyphs come from the font cache, where an outline path per
/// label would be set from the font file every time.
void drawHaloText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& f, const QColor& color,
                  double halo = 3.0)
{
    painter.setFont(f);
    // The halo is the text drawn eight times in near-opaque white at radius halo/2, with the
    // coloured text drawn over it.
    painter.setPen(QColor(255, 255, 255, 235));
    const double r = halo / 2;
    static constexpr double kRing[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7, 0.7}, {-0.7, 0.7}, {0.7, -0.7}, {-0.7, -0.7}};
    for (const auto& [dx, dy] : kRing)
        painter.drawText(baseline + QPointF(dx * r, dy * r), text);
    painter.setPen(color);
    painter.drawText(baseline, text);
}

/// Places labels without overlap: each label takes the first of its candidate positions that
/// is inside the image and clear of every label placed before it.
class LabelPlacer
{
public:
    // Labels must stay at least 2 pixels inside the image edges.
    explicit LabelPlacer(QSizeF image) : m_bounds(QPointF(2, 2), image - QSizeF(4, 4)) {}

    /// Reserves a rectangle that labels must not cover (the marker).
    void reserve(const QRectF& rect) { m_taken.push_back(rect); }

    /// Tries the label to the right, left, above and below a point (gap pixels off); answers the
    /// baseline of the placed text, or nothing.
    std::optional<QPointF> placeNear(const QPointF& at, const QString& text, const QFont& f, double gap)
    {
        const QFontMetricsF metrics(f);
        const double w = metrics.horizontalAdvance(text);
        const double ascent = metrics.ascent();
        const double h = metrics.ascent() + metrics.descent();
        // Candidates in order of preference: right, left, above, below. Each is the top-left
        // corner of the text box, centred on the point across the side it sits on.
        const std::array<QPointF, 4> corners = {
            QPointF(at.x() + gap, at.y() - h / 2),
            QPointF(at.x() - gap - w, at.y() - h / 2),
            QPointF(at.x() - w / 2, at.y() - gap - h),
            QPointF(at.x() - w / 2, at.y() + gap),
        };
        for (const QPointF& corner : corners) {
            const QRectF rect(corner, QSizeF(w, h));
            // Taking a padded rectangle keeps a small gap between neighbouring labels. The answer
            // converts the box's top to the text's baseline.
            if (take(rect.adjusted(-2, -1, 2, 1)))
                return QPointF(corner.x(), corner.y() + ascent);
        }
        return std::nullopt;
    }

    /// Tries the label centred on a point.
    std::optional<QPointF> placeCentred(const QPointF& at, const QString& text, const QFont& f)
    {
        const QFontMetricsF metrics(f);
        const double w = metrics.horizontalAdvance(text);
        const double h = metrics.ascent() + metrics.descent();
        const QRectF rect(at.x() - w / 2, at.y() - h / 2, w, h);
        if (!take(rect.adjusted(-4, -2, 4, 2)))
            return std::nullopt;
        return QPointF(rect.left(), rect.top() + metrics.ascent());
    }

    int placed() const { return m_placed; }

private:
    bool take(const QRectF& rect)
    {
        // A label must lie wholly inside the bounds and touch no reserved or earlier label. On
        // success its rectangle is recorded, so later labels avoid it.
        if (!m_bounds.contains(rect))
            return false;
        for (const QRectF& other : m_taken)
            if (other.intersects(rect))
                return false;
        m_taken.push_back(rect);
        ++m_placed;
        return true;
    }

    QRectF m_bounds;
    std::vector<QRectF> m_taken;
    int m_placed = 0;
};

QString degreeText(double value, int decimals, bool latitude)
{
    // The hemisphere letter replaces the sign: -77.5 with one decimal reads "77.5°W".
    const QChar hemisphere = latitude ? (value < 0 ? u'S' : u'N') : (value < 0 ? u'W' : u'E');
    const double shown = std::abs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : std::abs(value);
    return QString::number(shown, 'f', decimals) + QChar(0x00b0) + hemisphere;
}

void drawGrid(QPainter& painter, const MapQuery& q, const Projection& projection)
{
    // About one line per 90 pixels, on round degree values.
    const double lonStep = niceStep(q.wid * 90.0 / q.iwd);
    const double latStep = niceStep(q.ht * 90.0 / q.iht);
    // Decimals follow the step's magnitude: a step of 2 gives 0 and a step of 0.5 gives 1. The
    // 1e-9 keeps steps such as 0.1 from gaining a digit through rounding.
    const int lonDecimals = std::max(0, static_cast<int>(-std::floor(std::log10(lonStep) + 1e-9)));
    const int latDecimals = std::max(0, static_cast<int>(-std::floor(std::log10(latStep) + 1e-9)));
    painter.setPen(QPen(kGrid, 1.0));
    const QFont f = font(9);
    const QFontMetricsF metrics(f);
    struct Tick
    {
        QPointF baseline;
        QString text;
    };
    std::vector<Tick> ticks;
    // Starts at the first multiple of the step at or east of the west edge. Lines are drawn across
    // the full image height.
    for (double lon = std::ceil(projection.view.west / lonStep) * lonStep; lon <= projection.view.east;
         lon += lonStep) {
        // Rounding and then adding half a pixel centres the one-pixel line on a pixel column, so
        // it stays one column wide under anti-aliasing.
        const double x = std::round((lon - projection.west) * projection.sx) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, q.iht));
        const QString text = degreeText(lon, lonDecimals, false);
        ticks.push_back({QPointF(x + 3, metrics.ascent() + 2), text});
    }
    for (double lat = std::ceil(projection.view.south / latStep) * latStep; lat <= projection.view.north;
         lat += latStep) {
        const double y = std::round((projection.north - lat) * projection.sy) + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(q.iwd, y));
        ticks.push_back({QPointF(3, y - 3), degreeText(lat, latDecimals, true)});
    }
    for (const Tick& tick : ticks)
        if (tick.baseline.x() + metrics.horizontalAdvance(tick.text) < q.iwd - 2 && tick.baseline.y() > metrics.ascent())
            drawHaloText(painter, tick.baseline, tick.text, f, kGridText, 2.5);
}

/// Miles per pixel across the middle of the view.
double milesPerPixel(const MapQuery& q)
{
    // The cosine is kept at 0.01 or above, so miles per pixel stays above zero even at the poles.
    const double cosLat = std::max(0.01, std::cos(q.lat * std::numbers::pi / 180.0));
    return q.wid * kMilesPerDegreeLat * cosLat / q.iwd;
}

/// A scale bar of a round length no longer than maxPixels, its left end at origin (baseline of
/// the bar); answers its width.
double drawScaleBar(QPainter& painter, const QPointF& origin, double maxPixels, const MapQuery& q)
{
    const double perPixel = milesPerPixel(q);
    // niceStep returns at most 2.5 times its input, here about 1.14 times maxPixels in length, so
    // one halving is enough. Example: 0.5 mi per pixel and 120 pixels ask for 27.3 mi, giving 50
    // mi over 100 pixels, which fits.
    double miles = niceStep(maxPixels * perPixel / 2.2);
    if (miles / perPixel > maxPixels)
        miles /= 2;
    const double length = miles / perPixel;
    // Whole lengths print in general form ("50 mi"). Lengths below a mile take decimals from their
    // magnitude: 0.2 gives "0.2 mi" and 0.05 gives "0.05 mi".
    const QString text = (miles >= 1 || miles == 0 ? QString::number(miles, 'g', 6)
                                                   : QString::number(miles, 'f', std::min(6, static_cast<int>(-std::floor(std::log10(miles)))))) +
                         QStringLiteral(" mi");
    // The bar is drawn without anti-aliasing so its edges stay sharp; anti-aliasing is restored
    // for the text.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF bar(origin.x(), origin.y() - 4, length, 4);
    painter.fillRect(QRectF(bar.left(), bar.top(), bar.width() / 2, bar.height()), QColor(0x40, 0x40, 0x40));
    painter.fillRect(QRectF(bar.center().x(), bar.top(), bar.width() / 2, bar.height()), Qt::white);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.drawRect(bar);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont f = font(10);
    drawHaloText(painter, QPointF(origin.x(), origin.y() - 8), QStringLiteral("0"), f, kCityText);
    // The length label is centred on the bar's right end; "0" sits at its left end.
    drawHaloText(painter, QPointF(origin.x() + length - QFontMetricsF(f).horizontalAdvance(text) / 2, origin.y() - 8),
                 text, f, kCityText);
    return length;
}

void drawMarker(QPainter& painter, const QPointF& at)
{
    // The white-edged red disc and its dark ring reach a radius of about 9 pixels. drawMark
    // reserves an 18 by 18 box around it for that reason.
    painter.setPen(QPen(Qt::white, 2.5));
    painter.setBrush(kMarker);
    painter.drawEllipse(at, 7, 7);
    painter.setPen(QPen(QColor(0x70, 0x10, 0x10), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, 8.5, 8.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(at, 2.2, 2.2);
}

void drawZipDot(QPainter& painter, const QPointF& at, double radius)
{
    // The scene's three radii each select one style: 3.2 gets a white outline, 2.0 a plain dot,
    // and 1.2 the faint colour.
    if (radius >= 2.5) {
        painter.setPen(QPen(Qt::white, 1.2));
        painter.setBrush(kZip);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(radius >= 1.8 ? kZip : kZipFaint);
    }
    painter.drawEllipse(at, radius, radius);
}

/// A dot drawn once and stamped at every ZIP centre: far cheaper than an anti-aliased ellipse
/// per point.
QImage dotSprite(double radius)
{
    // Leaves room for the outline pen around the disc: radius 3.2 gives a 10 by 10 sprite.
    const int size = static_cast<int>(std::ceil(2 * radius + 3));
    QImage sprite(size, size, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawZipDot(painter, QPointF(size / 2.0, size / 2.0), radius);
    return sprite;
}

} // namespace

// The fixed colours the map and legend paint with, including the lighter state-name colour and the
// scale-bar and marker shades that are not named constants.
std::vector<QRgb> mapColours()
{
    std::vector<QRgb> colours;
    for (const QColor& c : {kOutside, kLand, kGrid, kGridText, kCounty, kState, kZip, kZipFaint, kZipText, kCityText,
                            kCountyText, kStateText, kStateText.lighter(115), kMarker, kFrame, QColor(Qt::white),
                            QColor(0x40, 0x40, 0x40), QColor(0x70, 0x10, 0x10)})
        colours.push_back(c.rgb());
    return colours;
}

namespace {

/// One map being drawn: the view, the base map's items near it, and the labels placed so far.
/// The steps run in drawing order, each one layer.
class MapScene
{
public:
    // The initialiser order matches the member order. The projection is ready before the painter
    // begins on the image, and m_area is the image's pixel count.
    MapScene(const BaseMap& map, const MapQuery& q, QImage& image)
        : m_map(map), m_q(q), m_projection(q), m_painter(&image), m_labels(QSizeF(q.iwd, q.iht)),
          m_area(static_cast<double>(q.iwd) * q.iht)
    {
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
        // Rings are looked up by the clip box so that shapes crossing the edge are drawn. ZIP
        // points are looked up by the view alone.
        m_stateRings = map.stateRingsIn(m_projection.clip);
        m_countyRings = map.countyRingsIn(m_projection.clip);
        m_zips = map.zipsIn(m_projection.view);
        // Pixels per ZIP point. Example: 800 by 600 pixels with 200 points gives 2400, hence
        // radius 2.0. An empty view counts the whole area.
        m_perZip = m_zips.empty() ? m_area : m_area / static_cast<double>(m_zips.size());
        // Smaller dots the more crowded the view.
        m_radius = m_perZip > 2500 ? 3.2 : m_perZip > 400 ? 2.0 : 1.2;
        m_statePolygons.reserve(m_stateRings.size());
        for (const int index : m_stateRings)
            m_statePolygons.push_back(ringPolygon(state(index), m_projection, 1.5));
        // The scale bar's corner stays clear.
        m_labels.reserve(QRectF(q.iwd - 150, q.iht - 34, 150, 34));
    }

    void draw()
    {
        // Layers are painted in this order, and labels take space in the order they are placed.
        // The marker's label wins over cities, cities over states, and so on.
        drawLand();
        if (m_q.layers.grid)
            drawGrid(m_painter, m_q, m_projection);
        drawOutlines();
        if (m_q.layers.zips)
            drawZips();
        drawMark();
        if (m_q.layers.cities)
            nameCities();
        // State names are drawn only on views at least 3 degrees wide, ZIP codes only where each
        // point has over 3500 pixels, and county names only on views 0.25 to 4 degrees wide.
        if (m_q.layers.states && m_q.wid >= 3)
            nameStates();
        if (m_q.layers.zips && m_perZip > 3500)
            labelZips();
        if (m_q.layers.counties && m_q.wid <= 4 && m_q.wid >= 0.25)
            nameCounties();
        if (m_q.iwd >= 160 && m_q.iht >= 60)
            drawScaleBar(m_painter, QPointF(m_q.iwd - 140, m_q.iht - 10), 120, m_q);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setPen(QPen(kFrame, 1));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRect(0, 0, m_q.iwd - 1, m_q.iht - 1));
        // Ends painting before renderMap returns the image.
        m_painter.end();
    }

private:
    const Ring& state(int index) const { return m_map.stateRings()[static_cast<size_t>(index)]; }
    const Ring& county(int index) const { return m_map.countyRings()[static_cast<size_t>(index)]; }
    const ZipPoint& zip(int index) const { return m_map.zips()[static_cast<size_t>(index)]; }

    /// Every state filled, the rings of one state together so that holes stay open.
    void drawLand()
    {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(kLand);
        QPainterPath land;
        land.setFillRule(Qt::OddEvenFill);
        // Consecutive rings of one state go into one odd-even path, so holes stay unfilled; the
        // path is drawn and restarted whenever the state changes. Polygons of fewer than three
        // points are skipped.
        int feature = -1;
        for (size_t i = 0; i < m_stateRings.size(); ++i) {
            const int f = state(m_stateRings[i]).feature;
            if (f != feature && !land.isEmpty()) {
                m_painter.drawPath(land);
                land = QPainterPath();
                land.setFillRule(Qt::OddEvenFill);
            }
            feature = f;
            if (m_statePolygons[i].size() > 2)
                land.addPolygon(m_statePolygons[i]);
        }
        if (!land.isEmpty())
            m_painter.drawPath(land);
    }

    void drawOutlines()
    {
        m_painter.setBrush(Qt::NoBrush);
        if (m_q.layers.counties) {
            // Thinner lines on wide views, where outlines crowd.
            const double width = m_q.wid > 8 ? 0.6 : 1.0;
            m_painter.setPen(QPen(kCounty, width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
            for (const int index : m_countyRings) {
                const QPolygonF polygon = ringPolygon(county(index), m_projection, 1.2);
                if (polygon.size() > 1)
                    m_painter.drawPolyline(polygon);
            }
        }
        if (m_q.layers.states) {
            const double width = m_q.wid > 20 ? 1.2 : 2.0;
            m_painter.setPen(QPen(kState, width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
            for (const QPolygonF& polygon : m_statePolygons)
                if (polygon.size() > 1)
                    m_painter.drawPolyline(polygon);
        }
    }

    void drawZips()
    {
        // Where ZIP centres crowd closer than a few pixels (a country-wide view) a dot would say
        // nothing but fill the land; they are left out there.
        if (m_perZip <= 40)
            return;
        const QImage sprite = dotSprite(m_radius);
        const double half = sprite.width() / 2.0;
        for (const int index : m_zips) {
            const QPointF at = m_projection.toPixel(zip(index).at);
            // The corner is rounded to whole pixels, so the sprite is copied without resampling.
            m_painter.drawImage(QPointF(std::round(at.x() - half), std::round(at.y() - half)), sprite);
        }
    }

    void drawMark()
    {
        std::optional<GeoPoint> markAt;
        // A ZIP mark takes precedence over a point. An unknown ZIP code, or a position outside the
        // view, draws no marker.
        if (!m_q.markZip.isEmpty()) {
            const int index = m_map.findZip(m_q.markZip);
            if (index >= 0) {
                markAt = zip(index).at;
                m_markText = zip(index).zip;
            }
        } else if (m_q.hasMarkPoint) {
            markAt = GeoPoint{m_q.markLon, m_q.markLat};
        }
        if (!markAt || !m_projection.view.contains(markAt->lon, markAt->lat))
            return;
        const QPointF at = m_projection.toPixel(*markAt);
        drawMarker(m_painter, at);
        // Reserved before any label is placed, so no name covers the marker. Only a ZIP mark has
        // text to place beside it.
        m_labels.reserve(QRectF(at - QPointF(9, 9), QSizeF(18, 18)));
        if (m_markText.isEmpty())
            return;
        const QFont f = font(12, QFont::Bold);
        if (const auto baseline = m_labels.placeNear(at, m_markText, f, 12))
            drawHaloText(m_painter, *baseline, m_markText, f, kMarker);
    }

    /// City names, the cities with most ZIP codes first; fewer the wider the view.
    void nameCities()
    {
        std::vector<int> cities;
        // Collects the cities of ZIP points in view; a city index below 0 means none. The city's
        // own position must also lie in the view.
        for (const int index : m_zips) {
            const int city = zip(index).city;
            if (city >= 0 && m_projection.view.contains(m_map.cities()[static_cast<size_t>(city)].at.lon,
                                                        m_map.cities()[static_cast<size_t>(city)].at.lat))
                cities.push_back(city);
        }
        // Sorting and unique remove repeats. The stable sort then orders by ZIP count, largest
        // first, with ties kept in index order.
        std::sort(cities.begin(), cities.end());
        cities.erase(std::unique(cities.begin(), cities.end()), cities.end());
        std::stable_sort(cities.begin(), cities.end(), [&](int a, int b) {
            return m_map.cities()[static_cast<size_t>(a)].zipCount > m_map.cities()[static_cast<size_t>(b)].zipCount;
        });
        // Example: 800 by 600 pixels allows 53 names, with at least 3. Only names actually placed
        // count against the budget.
        const int budget = std::max(3, static_cast<int>(m_area / 9000));
        int placed = 0;
        for (const int index : cities) {
            if (placed >= budget)
                break;
            const City& city = m_map.cities()[static_cast<size_t>(index)];
            const QFont f = city.zipCount >= 20 ? font(13, QFont::Bold)
                            : city.zipCount >= 4 ? font(11, QFont::DemiBold)
                                                 : font(10, QFont::Normal);
            if (const auto baseline = m_labels.placeNear(m_projection.toPixel(city.at), city.name, f, 4)) {
                drawHaloText(m_painter, *baseline, city.name, f, kCityText);
                ++placed;
            }
        }
    }

    /// State names on wide views, where they say what the outlines are.
    void nameStates()
    {
        const QFont f = font(m_q.wid >= 12 ? 12 : 15, QFont::DemiBold);
        const QFontMetricsF metrics(f);
        const GeoBox& view = m_projection.view;
        std::vector<int> seen;
        for (const int index : m_stateRings) {
            const Ring& ring = state(index);
            // Each state is handled once, at its first ring in the list.
            if (std::find(seen.begin(), seen.end(), ring.feature) != seen.end())
                continue;
            seen.push_back(ring.feature);
            // The largest ring of the state near the view stands for it.
            const Ring* largest = &ring;
            // The ring with the largest box stands for the state. Only rings returned for the clip
            // box are compared.
            for (const int other : m_stateRings) {
                const Ring& r = state(other);
                if (r.feature == ring.feature &&
                    (r.box.east - r.box.west) * (r.box.north - r.box.south) >
                        (largest->box.east - largest->box.west) * (largest->box.north - largest->box.south))
                    largest = &r;
            }
            // The part of that box inside the view. The state is named at its centre only when
            // that point lies inside the state.
            const GeoBox shown{std::max(largest->box.west, view.west), std::max(largest->box.south, view.south),
                               std::min(largest->box.east, view.east), std::min(largest->box.north, view.north)};
            const GeoPoint centre{(shown.west + shown.east) / 2, (shown.south + shown.north) / 2};
            if (!insideFeature(m_map.stateRings(), ring.feature, centre, m_stateRings))
                continue;
            const QString name = m_map.states()[static_cast<size_t>(ring.feature)].name.toUpper();
            // A state narrower than its name on this map (DC on a state-wide view) is named by
            // its cities instead.
            if (metrics.horizontalAdvance(name) > 1.2 * (shown.east - shown.west) * m_projection.sx)
                continue;
            // The middle of the state, else a line above or below it, where cities left room.
            const QPointF middle = m_projection.toPixel(centre);
            const double line = metrics.height() * 1.5;
            // Tries the middle, then one and a half lines above, then the same below; the first
            // free spot wins.
            for (const double dy : {0.0, -line, line}) {
                if (const auto baseline = m_labels.placeCentred(middle + QPointF(0, dy), name, f)) {
                    drawHaloText(m_painter, *baseline, name, f, kStateText.lighter(115), 2.0);
                    break;
                }
            }
        }
    }

    /// ZIP codes, where the view is open enough to read them.
    void labelZips()
    {
        const QFont f = font(9);
        for (const int index : m_zips) {
            const ZipPoint& z = zip(index);
            // The marked ZIP code is already labelled beside the marker.
            if (z.zip == m_markText)
                continue;
            // The gap clears the dot: its radius plus 2 pixels.
            if (const auto baseline = m_labels.placeNear(m_projection.toPixel(z.at), z.zip, f, m_radius + 2))
                drawHaloText(m_painter, *baseline, z.zip, f, kZipText, 2.5);
        }
    }

    /// County names on county-sized views, at the middle of the county's box when that lies in it.
    void nameCounties()
    {
        const QFont f = font(10, QFont::Normal, true);
        std::vector<int> seen;
        for (const int index : m_countyRings) {
            const Ring& ring = county(index);
            if (std::find(seen.begin(), seen.end(), ring.feature) != seen.end())
                continue;
            seen.push_back(ring.feature);
            // The centre of the county's box must lie both in the view and inside the county
            // itself, which fails for strongly concave counties.
            const GeoPoint centre{(ring.box.west + ring.box.east) / 2, (ring.box.south + ring.box.north) / 2};
            if (!m_projection.view.contains(centre.lon, centre.lat) ||
                !insideFeature(m_map.countyRings(), ring.feature, centre, m_countyRings))
                continue;
            const QString name = m_map.counties()[static_cast<size_t>(ring.feature)].name;
            if (const auto baseline = m_labels.placeCentred(m_projection.toPixel(centre), name, f))
                drawHaloText(m_painter, *baseline, name, f, kCountyText, 2.5);
        }
    }

    const BaseMap& m_map;
    const MapQuery& m_q;
    const Projection m_projection;
    QPainter m_painter;
    LabelPlacer m_labels;
    const double m_area;
    std::vector<int> m_stateRings;
    std::vector<int> m_countyRings;
    std::vector<int> m_zips;
    std::vector<QPolygonF> m_statePolygons;
    double m_perZip = 0;
    double m_radius = 0;
    QString m_markText;
};

} // namespace

QImage renderMap(const BaseMap& map, const MapQuery& q)
{
    // An RGB32 image with no alpha; it is null when an image of that size cannot be made.
    QImage image(q.iwd, q.iht, QImage::Format_RGB32);
    if (image.isNull())
        return image; // out of memory: the caller answers with an error
    image.fill(kOutside);
    // A temporary scene; draw() ends its painter before the image is returned.
    MapScene(map, q, image).draw();
    return image;
}

QImage renderLegend(const BaseMap&, const MapQuery& q)
{
    constexpr int kWidth = 190;
    constexpr int kRow = 19;
    constexpr int kRows = 6;
    constexpr int kHeight = 30 + kRows * kRow + 40;
    // 190 by 184 pixels at most, smaller when the request asks for a smaller image. The base map
    // is not read.
    QImage image(std::min(kWidth, q.iwd), std::min(kHeight, q.iht), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const QFont title = font(12, QFont::Bold);
    const QFont text = font(10);
    painter.setFont(title);
    painter.setPen(kCityText);
    painter.drawText(QPointF(10, 19), QStringLiteral("Legend"));
    painter.setFont(text);

    // Centre line of a row: row 0 is at 39.5 and each row is 19 pixels further down.
    auto rowY = [&](int row) { return 30.0 + row * kRow + kRow / 2.0; };
    auto caption = [&](int row, const QString& s) {
        painter.setPen(kCityText);
        painter.drawText(QPointF(50, rowY(row) + 4), s);
    };
    const double x0 = 12;
    const double x1 = 40;

    painter.setPen(QPen(kState, 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(x0, rowY(0)), QPointF(x1, rowY(0)));
    caption(0, QStringLiteral("State boundary"));

    painter.setPen(QPen(kCounty, 1.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(x0, rowY(1)), QPointF(x1, rowY(1)));
    caption(1, QStringLiteral("County boundary"));

    painter.setPen(QPen(kGrid, 1.0));
    painter.drawLine(QPointF(x0, rowY(2)), QPointF(x1, rowY(2)));
    painter.drawLine(QPointF((x0 + x1) / 2, rowY(2) - 6), QPointF((x0 + x1) / 2, rowY(2) + 6));
    caption(2, QStringLiteral("Latitude / longitude"));

    drawZipDot(painter, QPointF((x0 + x1) / 2, rowY(3)), 3.2);
    caption(3, QStringLiteral("ZIP code centre"));

    painter.setPen(kCityText);
    painter.setFont(font(11, QFont::DemiBold));
    painter.drawText(QPointF(x0 - 2, rowY(4) + 4), QStringLiteral("City"));
    painter.setFont(text);
    caption(4, QStringLiteral("City name"));

    drawMarker(painter, QPointF((x0 + x1) / 2, rowY(5)));
    caption(5, QStringLiteral("Marked ZIP code"));

    // The bar uses the query's scale, so it matches the map it accompanies; its longest length is
    // 146 pixels.
    drawScaleBar(painter, QPointF(x0, kHeight - 10), kWidth - 2 * x0 - 20, q);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, image.width() - 1, image.height() - 1));
    painter.end();
    return image;
}

} // namespace vz::mapserver
