#pragma once

#include <QImage>
#include <QSize>

class QPainter;

namespace vz::areamaps {

class AreaMap;
struct BaseLayer;

/// The legend's caption for the map's ZIP areas: "approximate ZIP areas" when a shown data set
/// holds approximate areas, else "ZIP areas"; empty when no data set holds areas.
QString areaLegendText(const AreaMap& map);

/// Draws the map into size pixels of the painter's device: the base layer (state and county
/// outlines, ZIP centres where the altitude is low enough to tell them apart), the shown data
/// sets' areas, the outlines, markers, a scale bar and the legend. Only what lies in the view is
/// drawn.
void renderMap(QPainter& painter, QSize size, const AreaMap& map, const BaseLayer& base);
/// The same into a new image of that size.
QImage renderMapImage(QSize size, const AreaMap& map, const BaseLayer& base);

} // namespace vz::areamaps
