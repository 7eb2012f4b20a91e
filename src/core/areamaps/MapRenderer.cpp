/*
 * Paints an AreaMap through a MapView in layers, each drawn over the last. The land fill comes
 * first, then county rings, then the data sets' filled territories. State rings go over the
 * territories, followed by ZIP centres, polylines and markers, the scale bar and the legend.
 * Base-layer rings are drawn in degree coordinates by composing the view's transform onto the
 * painter, while everything else is mapped to pixels first. Cosmetic pens keep line widths in
 * pixels either way. Each layer skips what lies outside the view's visible box, and renderMap
 * saves and restores the painter around the whole sequence.
 */
#include "core/areamaps/MapRenderer.h"

#include "core/areamaps/AreaMap.h"
#include "core/areamaps/BaseLayer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace vz::areamaps {
namespace {

const QColor kLand(0xF4, 0xF1, 0xE8);
const QColor kStateLine(0x7A, 0x6E, 0x5E);
const QColor kCountyLine(0xC8, 0xBF, 0xB0);
const QColor kCentre(0x8A, 0x84, 0x7A);

// Area fills: soft colours that stay apart from their neighbours in list order.
const std::array<QColor, 8> kAreaFills = {QColor(0x8E, 0xC5, 0xE8), QColor(0xF6, 0xB2, 0x6B),
                                           QColor(0xA8, 0xD8, 0x8A), QColor(0xE8, 0x9A, 0xC0),
                                           QColor(0xC9, 0xB3, 0xE6), QColor(0xF2, 0xD9, 0x6A),
                                           QColor(0x86, 0xD6, 0xC6), QColor(0xE6, 0xA0, 0x8E)};

// Counties and ZIP centres would only blur into each other above these altitudes (miles).
constexpr double kCountyAltitude = 900.0;
constexpr double kCentreAltitude = 120.0;
// Labels need a closer view than the centre dots themselves, which appear from kCentreAltitude
// down.
constexpr double kCentreLabelAltitude = 12.0;

// A cosmetic pen's width stays in device pixels whatever transform is set, so lines drawn in
// degree coordinates do not scale with the degrees-to-pixels factor.
QPen cosmeticPen(const QColor& colour, double width)
{
    QPen pen(colour, width);
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The caller must have set the degree transform first; rings whose box misses the visible box are
// not drawn at all.
void drawRings(QPainter& p, const std::vector<BaseRing>& rings, const GeoBox& visible, const QPen& pen)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const BaseRing& ring : rings)
        if (ring.box.intersects(visible))
            p.drawPolygon(ring.points);
}

void drawCentres(QPainter& p, const ZipCentres& centres, const MapView& view, const GeoBox& visible)
{
    // This binary search needs the centres sorted by longitude; the loop below then stops at the
    // first centre east of the view.
    const auto from = std::lower_bound(centres.centres.begin(), centres.centres.end(), visible.minLon,
                                       [](const ZipCentres::Centre& c, double lon) { return c.longitude < lon; });
    const bool labels = view.altitude() <= kCentreLabelAltitude;
    p.setPen(Qt::NoPen);
    p.setBrush(kCentre);
    QFont font = p.font();
    font.setPointSizeF(7.0);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    // Several codes often share one centre (post office boxes): one label where they meet.
    std::vector<QRectF> placed;
    for (auto it = from; it != centres.centres.end() && it->longitude <= visible.maxLon; ++it) {
        // Longitude bounds the scan, but latitude has to be tested per centre.
        if (it->latitude < visible.minLat || it->latitude > visible.maxLat)
            continue;
        const QPointF at = view.toPixel(it->latitude, it->longitude);
        p.drawEllipse(at, 1.8, 1.8);
        if (!labels)
            continue;
        // The text starts 3 px right of and above the dot, and room is its box in pixels, used to
        // reject overlaps.
        const QPointF origin = at + QPointF(3.0, -3.0);
        const QRectF room(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(it->zipCode),
                          metrics.height());
        if (std::any_of(placed.begin(), placed.end(), [&room](const QRectF& r) { return r.intersects(room); }))
            continue;
        placed.push_back(room);
        // The darker pen is only for the text; it goes back to NoPen so the next dot has no
        // outline.
        p.setPen(kCentre.darker(140));
        p.drawText(origin, it->zipCode);
        p.setPen(Qt::NoPen);
    }
}

void drawAreas(QPainter& p, const AreaMap& map, const MapView& view, const GeoBox& visible)
{
    const QTransform transform = view.transform();
    int colour = 0;
    struct Label
    {
        QPointF at;
        QString text;
    };
    std::vector<Label> labels;
    std::vector<QPainterPath> highlighted;
    for (const DataSet& set : map.dataSets()) {
        if (!set.shown)
            continue;
        for (const Territory& t : set.territories) {
            // The colour index advances for every territory, including those skipped below, so a
            // territory keeps its colour as the view pans.
            const QColor fill = kAreaFills[static_cast<std::size_t>(colour++) % kAreaFills.size()];
            if (!t.box.intersects(visible))
                continue;
            QPainterPath path;
            for (const QPolygonF& ring : t.rings)
                path.addPolygon(transform.map(ring));
            // With the odd-even rule, a ring lying inside another ring cuts a hole in the area.
            path.setFillRule(Qt::OddEvenFill);
            // Opaque fills take the raster engine's fast path; the county lines under an area
            // would only blur its colour, the state lines are drawn over it.
            p.setBrush(fill.lighter(112));
            p.setPen(cosmeticPen(fill.darker(170), 1.2));
            p.drawPath(path);
            // An empty ZIP code never counts as highlighted, even if highlightedZip is empty too.
            if (!t.zipCode.isEmpty() && t.zipCode == map.highlightedZip())
                highlighted.push_back(path);
            const QRectF bounds = path.boundingRect();
            // Only areas wider than 34 px and taller than 14 px on screen get a label, so small
            // areas stay clean.
            if (bounds.width() > 34.0 && bounds.height() > 14.0)
                labels.push_back(Label{bounds.center(), t.zipCode});
        }
    }
    // The area the map is about, over its neighbours' edges.
    p.setBrush(Qt::NoBrush);
    p.setPen(cosmeticPen(QColor(0x20, 0x20, 0x60), 2.6));
    for (const QPainterPath& path : highlighted)
        p.drawPath(path);

    // Labels last, so no neighbouring area's fill covers them; one that would cover an earlier
    // label is left out.
    QFont font = p.font();
    font.setPointSizeF(8.0);
    font.setBold(true);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    std::vector<QRectF> placed;
    for (const Label& label : labels) {
        // The text box is shifted left by half the text's advance and down by half its ascent,
        // which centres it on the area's centre.
        const QRectF box = metrics.boundingRect(label.text).translated(-metrics.horizontalAdvance(label.text) / 2.0,
                                                                       metrics.ascent() / 2.0);
        const QRectF at = box.translated(label.at);
        const QRectF room = at.adjusted(-3.0, -2.0, 3.0, 2.0);
        if (std::any_of(placed.begin(), placed.end(), [&room](const QRectF& r) { return r.intersects(room); }))
            continue;
        placed.push_back(room);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawRoundedRect(at.adjusted(-2.0, -1.0, 2.0, 1.0), 3.0, 3.0);
        p.setPen(QColor(0x30, 0x30, 0x30));
        // The baseline uses the same offsets as the box, raised 1 px so the text sits inside the
        // white backing.
        p.drawText(label.at + QPointF(-metrics.horizontalAdvance(label.text) / 2.0, metrics.ascent() / 2.0 - 1.0),
                   label.text);
    }
}

void drawOutlines(QPainter& p, const AreaMap& map, const MapView& view, const GeoBox& visible)
{
    const QTransform transform = view.transform();
    for (const Polyline& line : map.polylines()) {
        QPolygonF points;
        GeoBox box;
        // Each polyline's bounding box is rebuilt on every draw from its points, which are stored
        // as (longitude, latitude) to match the view's transform.
        for (const GeoPoint& g : line.points) {
            points.append(QPointF(g.longitude, g.latitude));
            box.add(g.latitude, g.longitude);
        }
        if (!box.intersects(visible))
            continue;
        const QPolygonF pixels = transform.map(points);
        if (line.style.fillVisible) {
            p.setPen(Qt::NoPen);
            QColor fill = QColor::fromRgb(line.style.fillColor);
            fill.setAlpha(190);
            p.setBrush(fill);
            p.drawPolygon(pixels);
        }
        // The weight is in tenths of a point: 5 draws a firm but thin line.
        p.setPen(cosmeticPen(QColor::fromRgb(line.style.lineColor), std::max(1.0, line.style.lineWeight * 0.4)));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(pixels);
        // Drawing the last-to-first segment closes the outline, which drawPolyline leaves open.
        if (!pixels.isEmpty())
            p.drawLine(pixels.last(), pixels.first());
    }
    p.setPen(cosmeticPen(QColor(0x40, 0x40, 0x40), 1.0));
    p.setBrush(QColor(0xD0, 0x30, 0x30));
    for (const DataSet& set : map.dataSets()) {
        if (!set.shown)
            continue;
        for (const Marker& m : set.markers) {
            const QPointF at = view.toPixel(m.location.point.latitude, m.location.point.longitude);
            // A margin of 5 px keeps markers that are partly on screen.
            if (at.x() < -5 || at.y() < -5 || at.x() > view.pixels().width() + 5 || at.y() > view.pixels().height() + 5)
                continue;
            p.drawEllipse(at, 2.2, 2.2);
        }
    }
}

void drawScaleBar(QPainter& p, QSize size, const MapView& view)
{
    // The bar is at most 160 px and at most a third of the width; a 300 px wide image allows 100
    // px.
    const ScaleBar bar = scaleBar(view.pixelsPerMile(), std::min(160.0, size.width() / 3.0));
    // scaleBar answers zero pixels when the scale or the room is not positive, and then nothing is
    // drawn.
    if (bar.pixels <= 0.0)
        return;
    const QPointF origin(12.0, size.height() - 14.0);
    QFont font = p.font();
    font.setPointSizeF(8.0);
    font.setBold(false);
    p.setFont(font);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    // A translucent white backing covers the caption and the bar with a 6 px margin.
    p.drawRect(QRectF(origin.x() - 6.0, origin.y() - 22.0, bar.pixels + 12.0, 30.0));
    p.setPen(cosmeticPen(Qt::black, 1.0));
    p.setBrush(Qt::black);
    // The bar is drawn as two halves, black then white, each half the bar's length.
    p.drawRect(QRectF(origin.x(), origin.y() - 2.0, bar.pixels / 2.0, 4.0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(origin.x() + bar.pixels / 2.0, origin.y() - 2.0, bar.pixels / 2.0, 4.0));
    p.drawText(QPointF(origin.x(), origin.y() - 7.0), bar.caption);
}

void drawLegend(QPainter& p, const AreaMap& map)
{
    struct Entry
    {
        QColor swatch;
        QColor line;
        QString text;
    };
    std::vector<Entry> entries;
    if (const QString areas = areaLegendText(map); !areas.isEmpty())
        entries.push_back({kAreaFills[0], kAreaFills[0].darker(170), areas});
    if (!map.polylines().empty()) {
        // The front polyline's style stands for all of them.
        const LineStyle style = map.polylines().front().style;
        entries.push_back(
            {QColor::fromRgb(style.fillColor), QColor::fromRgb(style.lineColor), QStringLiteral("ZCTA outlines")});
    }
    if (entries.empty())
        return;
    QFont font = p.font();
    font.setPointSizeF(8.5);
    font.setBold(false);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    double width = 0.0;
    for (const Entry& e : entries)
        width = std::max(width, metrics.horizontalAdvance(e.text));
    // Each row is at least 16 px and otherwise the font height plus 4; the box adds 40 px for the
    // swatch and padding.
    const double row = std::max(16.0, metrics.height() + 4.0);
    const QRectF box(8.0, 8.0, width + 40.0, row * static_cast<double>(entries.size()) + 8.0);
    p.setPen(cosmeticPen(QColor(0x90, 0x90, 0x90), 1.0));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(box, 4.0, 4.0);
    double y = box.top() + 4.0;
    for (const Entry& e : entries) {
        p.setPen(cosmeticPen(e.line, 1.0));
        p.setBrush(e.swatch);
        p.drawRect(QRectF(box.left() + 8.0, y + (row - 10.0) / 2.0, 16.0, 10.0));
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left() + 30.0, y, width + 4.0, row), Qt::AlignVCenter | Qt::AlignLeft, e.text);
        y += row;
    }
}

} // namespace

QString areaLegendText(const AreaMap& map)
{
    // True when any shown data set has at least one territory.
    bool areas = false;
    for (const DataSet& set : map.dataSets())
        areas = areas || (set.shown && !set.territories.empty());
    if (!areas)
        return {};
    return map.showsApproximateAreas() ? QStringLiteral("approximate ZIP areas") : QStringLiteral("ZIP areas");
}

void renderMap(QPainter& painter, QSize size, const AreaMap& map, const BaseLayer& base)
{
    const MapView view = map.view(QSizeF(size));
    const GeoBox visible = view.visibleBox();
    painter.save();
    const QTransform outer = painter.transform();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The clip keeps layers, such as labels near the edge, inside size even on a larger device.
    painter.setClipRect(QRect(QPoint(0, 0), size), Qt::IntersectClip);
    painter.fillRect(QRect(QPoint(0, 0), size), kLand);

    // The base layer's rings are drawn in degrees through the view's transform, unmapped.
    if (base.shapes && view.altitude() <= kCountyAltitude) {
        painter.setTransform(view.transform(), true);
        drawRings(painter, base.shapes->counties, visible, cosmeticPen(kCountyLine, 0.8));
        painter.setTransform(outer);
    }
    drawAreas(painter, map, view, visible);
    // State lines come after the areas and so stay visible over them.
    if (base.shapes) {
        painter.setTransform(view.transform(), true);
        drawRings(painter, base.shapes->states, visible, cosmeticPen(kStateLine, 1.4));
        painter.setTransform(outer);
    }
    if (base.centres && view.altitude() <= kCentreAltitude)
        drawCentres(painter, *base.centres, view, visible);
    drawOutlines(painter, map, view, visible);
    drawScaleBar(painter, size, view);
    drawLegend(painter, map);
    // The restore undoes the antialiasing hint, clip, pen, brush and font changes made by every
    // layer.
    painter.restore();
}

QImage renderMapImage(QSize size, const AreaMap& map, const BaseLayer& base)
{
    // A zero or negative size still yields a 1 by 1 image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&image);
    renderMap(painter, image.size(), map, base);
    return image;
}

} // namespace vz::areamaps
