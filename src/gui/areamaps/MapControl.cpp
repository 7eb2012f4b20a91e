/*
 * Shows one AreaMap over a base layer and turns mouse input into changes of the map's centre and
 * altitude; drawing itself is left to renderMap and renderMapImage. newMap creates the map as a
 * child of the control, gives it the current size and repaints on each of its changed signals.
 * Input does nothing while no map exists. Dragging shifts the centre so the grabbed point follows
 * the pointer, and the wheel and double clicks go through zoomAbout. zoomAbout changes the
 * altitude, re-centres about the pointer and then emits altitudeChangedByUser.
 */
#include "gui/areamaps/MapControl.h"

#include "core/areamaps/AreaMap.h"
#include "core/areamaps/MapRenderer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace vz::gui {

MapControl::MapControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MP1"));
    // Qt does not clear the background first, so paintEvent covers the whole rectangle in both of
    // its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to move the map; the mouse wheel zooms"));
}

MapControl::~MapControl() = default;

areamaps::AreaMap* MapControl::newMap()
{
    // Deleting a null QPointer does nothing. The new map is parented to the control, so it goes
    // with it, and the QPointer reads null if the map is deleted elsewhere.
    delete m_map;
    m_map = new areamaps::AreaMap(this);
    m_map->setViewSize(QSizeF(size()));
    // qOverload<> picks the argument-less update(), so each changed signal repaints the whole
    // control.
    connect(m_map, &areamaps::AreaMap::changed, this, qOverload<>(&QWidget::update));
    update();
    return m_map;
}

void MapControl::setBaseLayer(areamaps::BaseLayer base)
{
    m_base = std::move(base);
    update();
}

QImage MapControl::mapImage(QSize size) const
{
    // A default QSize is invalid, so copyMap gets the control's current size.
    const QSize target = size.isValid() ? size : this->size();
    if (!m_map) {
        // expandedTo keeps a zero-sized control from yielding a null image.
        QImage blank(target.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    return areamaps::renderMapImage(target, *m_map, m_base);
}

void MapControl::copyMap() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(mapImage());
}

void MapControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_map) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    areamaps::renderMap(painter, size(), *m_map, m_base);
}

void MapControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_map)
        m_map->setViewSize(QSizeF(size()));
}

void MapControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_map) {
        m_dragging = true;
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void MapControl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && m_map) {
        // The point under the pointer stays under it: the centre moves by the drag, in degrees.
        const areamaps::MapView view = m_map->view(QSizeF(size()));
        const areamaps::GeoPoint from = view.toGeo(m_dragFrom);
        const areamaps::GeoPoint to = view.toGeo(event->position());
        const areamaps::GeoPoint centre = m_map->centre();
        // Example: if the grabbed point was at longitude 10.0 and the new pointer position reads
        // 9.5, the centre gains 0.5 degrees, so 10.0 is back under the pointer.
        m_map->setCentre({centre.latitude + from.latitude - to.latitude,
                          centre.longitude + from.longitude - to.longitude});
        // Moving the anchor each time makes every step relative to the last event, not to the
        // press point.
        m_dragFrom = event->position();
    }
    QWidget::mouseMoveEvent(event);
}

void MapControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
    }
    QWidget::mouseReleaseEvent(event);
}

void MapControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double click zooms in about the point, Shift+double click out, as map viewers do.
    if (event->button() == Qt::LeftButton)
        zoomAbout(event->position(), event->modifiers() & Qt::ShiftModifier ? areamaps::kZoomStep
                                                                            : 1.0 / areamaps::kZoomStep);
}

void MapControl::wheelEvent(QWheelEvent* event)
{
    if (!m_map) {
        event->ignore();
        return;
    }
    // One notch (120) is one zoom step; touchpads deliver it in smaller parts.
    m_wheelRemainder += event->angleDelta().y();
    // Integer division truncates toward zero: deltas of 40, 40 and 40 give one notch and leave 0,
    // while a single -150 gives -1 notch and leaves -30 for the next event.
    const int notches = m_wheelRemainder / 120;
    if (notches != 0) {
        m_wheelRemainder -= notches * 120;
        zoomAbout(event->position(), std::pow(areamaps::kZoomStep, -notches));
    }
    event->accept();
}

void MapControl::zoomAbout(QPointF pixel, double factor)
{
    if (!m_map)
        return;
    const QSizeF pixels(size());
    const areamaps::GeoPoint under = m_map->view(pixels).toGeo(pixel);
    // The rounded altitude is the one used both for re-centring and for the emitted value.
    m_map->setAltitude(areamaps::roundAltitude(m_map->altitude() * factor));
    // Keep the point that was under the pointer there.
    const areamaps::GeoPoint now = m_map->view(pixels).toGeo(pixel);
    const areamaps::GeoPoint centre = m_map->centre();
    m_map->setCentre({centre.latitude + under.latitude - now.latitude, centre.longitude + under.longitude - now.longitude});
    emit altitudeChangedByUser(m_map->altitude());
}

} // namespace vz::gui
