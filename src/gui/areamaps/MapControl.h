#pragma once

#include "core/areamaps/BaseLayer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vz::areamaps {
class AreaMap;
}

namespace vz::gui {

/// The area map control: shows its active map over the base layer, pans it smoothly while the
/// mouse drags and zooms it with the wheel (about the point under the pointer), and hands out
/// the map's picture. altitudeChangedByUser() follows every zoom the user makes here, so the
/// window can keep its scale box and the main window's slider in step.
class MapControl : public QWidget
{
    Q_OBJECT
public:
    explicit MapControl(QWidget* parent = nullptr);
    ~MapControl() override;

    /// A new empty map (the previous one goes); it becomes the active map.
    areamaps::AreaMap* newMap();
    areamaps::AreaMap* activeMap() const { return m_map; }

    void setBaseLayer(areamaps::BaseLayer base);
    const areamaps::BaseLayer& baseLayer() const { return m_base; }

    /// The map as it shows now, at the control's size (or the size given).
    QImage mapImage(QSize size = {}) const;
    /// Clears the clipboard and puts the map's picture on it.
    void copyMap() const;

    QSize sizeHint() const override { return {640, 480}; }
    QSize minimumSizeHint() const override { return {120, 90}; }

signals:
    void altitudeChangedByUser(double miles);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void zoomAbout(QPointF pixel, double factor);

    QPointer<areamaps::AreaMap> m_map;
    areamaps::BaseLayer m_base;
    bool m_dragging = false;
    QPointF m_dragFrom;
    int m_wheelRemainder = 0;
};

} // namespace vz::gui
