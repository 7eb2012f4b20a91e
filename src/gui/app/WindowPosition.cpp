#include "gui/app/WindowPosition.h"

#include "gui/app/AppContext.h"
#include "core/app/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <optional>

namespace vz::gui {
namespace {

// The decoration last seen on a shown window: the best guess for a window not shown yet, whose
// own decoration the window manager tells only once it is up.
std::optional<QMargins> g_lastDecoration;
DecorationProbe g_probe;

// The frame that carries the geometry: the MDI sub-window for a child, else the window itself.
QWidget* frameOf(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub;
    return window;
}

double twipsPerPixelX(QWidget* w)
{
    return 1440.0 / w->logicalDpiX();
}

double twipsPerPixelY(QWidget* w)
{
    return 1440.0 / w->logicalDpiY();
}

int borderStyle(QWidget* window)
{
    const QVariant v = window->property("BorderStyle");
    return v.isValid() ? v.toInt() : Sizable;
}

QString tagOf(QWidget* window)
{
    return window->property("Tag").toString();
}

// The window's own decoration once the window manager has told it; none before.
std::optional<QMargins> ownDecoration(const QWidget* window)
{
    if (g_probe)
        return g_probe(window);
    const QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return std::nullopt;
    const QMargins m = handle->frameMargins();
    if (m.isNull())
        return std::nullopt;
    return m;
}

QMargins decorationOf(const QWidget* window)
{
    if (auto m = ownDecoration(window)) {
        g_lastDecoration = m;
        return *m;
    }
    return g_lastDecoration.value_or(QMargins());
}

// Whether a person can reach the window's title bar on some screen.
bool titleBarOnAScreen(const QRect& frame, int titleHeight)
{
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), std::max(titleHeight, 8)));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(titleBar);
        if (shown.width() >= std::min(frame.width(), 80) && shown.height() >= titleBar.height() / 2)
            return true;
    }
    return false;
}

QRect nearestScreenArea(const QRect& frame)
{
    QRect best;
    qint64 bestDistance = -1;
    const QPoint centre = frame.center();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        const qint64 dx = centre.x() < a.left() ? a.left() - centre.x() : std::max(0, centre.x() - a.right());
        const qint64 dy = centre.y() < a.top() ? a.top() - centre.y() : std::max(0, centre.y() - a.bottom());
        const qint64 d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = a;
        }
    }
    return best;
}

// Moves rect inside area as far as its size allows, its top-left corner first.
QPoint clampedInto(const QRect& rect, const QRect& area)
{
    const int x = std::max(area.left(), std::min(rect.left(), area.right() + 1 - rect.width()));
    const int y = std::max(area.top(), std::min(rect.top(), area.bottom() + 1 - rect.height()));
    return {x, y};
}

// After the window is up and its own decoration known, puts the frame where it was meant to be:
// the decoration may differ from the guess the window was placed with, and a window manager may
// have moved a window whose guessed frame it found off the screen.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget* window, QPoint framePos) : QObject(window), m_window(window), m_framePos(framePos)
    {
        window->installEventFilter(this);
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, &FramePlacer::check);
        if (window->isVisible())
            startWatching(); // placed while being shown
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            startWatching();
        return false;
    }

private:
    void startWatching()
    {
        if (m_poll.isActive())
            return;
        // The window manager tells the decoration soon after the window is up, or never (no
        // window manager): the watch does not outlive that.
        m_poll.start();
        QTimer::singleShot(3000, this, [this] { deleteLater(); });
    }

    void check()
    {
        if (!m_window)
            return;
        const auto m = ownDecoration(m_window);
        if (!m)
            return;
        m_poll.stop();
        g_lastDecoration = m;
        if (!m_window->isMaximized() && !m_window->isMinimized())
            m_window->setGeometry(QRect(m_framePos + QPoint(m->left(), m->top()), m_window->size()));
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPoint m_framePos;
    QTimer m_poll;
};

void placeTopLevel(QWidget* window, const app::StoredPosition& pos, bool sizable)
{
    // A window that would take its own size when shown takes it now, so that placing it does
    // not fix a size it never had.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QSize size = window->size();
    if (sizable) {
        if (pos.width)
            size.setWidth(static_cast<int>(std::lround(*pos.width / twipsPerPixelX(window))));
        if (pos.height)
            size.setHeight(static_cast<int>(std::lround(*pos.height / twipsPerPixelY(window))));
        size = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    }
    const QMargins m = decorationOf(window);
    QPoint framePos = window->geometry().topLeft() - QPoint(m.left(), m.top());
    if (pos.left)
        framePos.setX(static_cast<int>(std::lround(*pos.left / twipsPerPixelX(window))));
    if (pos.top)
        framePos.setY(static_cast<int>(std::lround(*pos.top / twipsPerPixelY(window))));
    if (!pos.left && !pos.top) {
        // Without a stored position the window keeps the toolkit's placement (dialogs centred
        // over their owner).
        if (size != window->size())
            window->resize(size);
        return;
    }
    QRect frame(framePos, size.grownBy(m));
    if (!titleBarOnAScreen(frame, m.top()))
        frame.moveTopLeft(clampedInto(frame, nearestScreenArea(frame)));
    // The client area is placed, not the frame: the window manager honours that exactly, and
    // the saved position subtracts the same decoration again.
    window->setGeometry(QRect(frame.topLeft() + QPoint(m.left(), m.top()), size));
    if (!ownDecoration(window))
        new FramePlacer(window, frame.topLeft());
}

// The last other child window that is shown in its normal state.
QMdiSubWindow* lastOtherChild(QMdiArea* area, const QMdiSubWindow* self)
{
    const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QMdiSubWindow* s = *it;
        if (s != self && s->isVisible() && !s->isMinimized() && !s->isMaximized())
            return s;
    }
    return nullptr;
}

} // namespace

void setBorderStyle(QWidget* window, BorderStyle style)
{
    window->setProperty("BorderStyle", static_cast<int>(style));
}

void setDecorationProbe(DecorationProbe probe)
{
    g_probe = std::move(probe);
    g_lastDecoration.reset();
}

void fitIntoWorkspace(QMdiSubWindow* sub, bool cascade)
{
    QMdiArea* area = sub->mdiArea();
    if (!area || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect workspace = area->viewport()->rect();
    if (workspace.isEmpty())
        return;
    const QSize minimum = sub->minimumSize();
    // Larger than the workspace: as large as it, but never below the window's readable size.
    QSize size = sub->size().boundedTo(workspace.size()).expandedTo(minimum);
    QPoint topLeft = sub->pos();
    if (cascade) {
        topLeft = {0, 0};
        if (const QMdiSubWindow* last = lastOtherChild(area, sub)) {
            const int step = std::max(sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) + 4, 24);
            topLeft = last->pos() + QPoint(step, step);
            // Where not even the readable size fits below or right of the last, start again at
            // the edge; otherwise the window gives up what it needs to fit where it cascades.
            if (workspace.right() + 1 - topLeft.x() < minimum.width())
                topLeft.setX(0);
            if (workspace.bottom() + 1 - topLeft.y() < minimum.height())
                topLeft.setY(0);
            size = size.boundedTo(QSize(workspace.right() + 1 - topLeft.x(), workspace.bottom() + 1 - topLeft.y()))
                       .expandedTo(minimum);
        }
    }
    const QRect placed(clampedInto(QRect(topLeft, size), workspace), size);
    if (placed != sub->geometry())
        sub->setGeometry(placed);
}

void RestoreWindowPosition(AppContext& context, QWidget* window)
{
    QWidget* frame = frameOf(window);
    const auto pos = app::readWindowPosition(context.store, window->objectName(), tagOf(window));
    const int style = borderStyle(window);
    const bool sizable = style == Sizable || style == SizableToolWindow;

    const QIcon icon(context.appFolder + QStringLiteral("vellZip.ico"));
    if (!icon.isNull())
        window->setWindowIcon(icon);

    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (!sub) {
        if (window->isWindow())
            placeTopLevel(window, pos, sizable);
        return;
    }
    // A child window sits in the main window's workspace; a position that no longer fits it is
    // pulled back in, and a child without one is cascaded from the last.
    QPoint p = sub->pos();
    if (pos.left)
        p.setX(static_cast<int>(std::lround(*pos.left / twipsPerPixelX(sub))));
    if (pos.top)
        p.setY(static_cast<int>(std::lround(*pos.top / twipsPerPixelY(sub))));
    QSize s = sub->size();
    if (sizable) {
        if (pos.width)
            s.setWidth(static_cast<int>(std::lround(*pos.width / twipsPerPixelX(sub))));
        if (pos.height)
            s.setHeight(static_cast<int>(std::lround(*pos.height / twipsPerPixelY(sub))));
    }
    // The frame enforces what the window's contents need, so tiling and cascading cannot crush it.
    sub->setMinimumSize(sub->minimumSizeHint());
    sub->setGeometry(QRect(p, s.expandedTo(sub->minimumSize())));
    fitIntoWorkspace(sub, !pos.left && !pos.top);
    // A second window of a kind would open exactly over the first at their stored place: it
    // cascades from the last one instead.
    bool covered = false;
    if (QMdiArea* area = sub->mdiArea()) {
        for (const QMdiSubWindow* other : area->subWindowList())
            covered = covered || (other != sub && other->isVisible() && other->pos() == sub->pos());
    }
    if (covered)
        fitIntoWorkspace(sub, true);
}

void SaveWindowPosition(AppContext& context, QWidget* window)
{
    QWidget* frame = frameOf(window);
    if (frame->isMinimized() || frame->isMaximized())
        return;
    const bool isMain = window->objectName() == QStringLiteral("frmMain");
    const int style = borderStyle(window);
    auto twX = [frame](int px) { return static_cast<qint32>(std::lround(px * twipsPerPixelX(frame))); };
    auto twY = [frame](int px) { return static_cast<qint32>(std::lround(px * twipsPerPixelY(frame))); };
    QPoint topLeft = frame->pos();
    if (frame->isWindow()) {
        // The frame's corner, from the client area less the same decoration a restore adds.
        const QMargins m = decorationOf(frame);
        topLeft = frame->geometry().topLeft() - QPoint(m.left(), m.top());
    }
    app::writeWindowPosition(context.store, window->objectName(), tagOf(window), twX(topLeft.x()),
                             twY(topLeft.y()), twX(frame->width()), twY(frame->height()),
                             isMain || style == Sizable || style == SizableToolWindow);
}

} // namespace vz::gui
