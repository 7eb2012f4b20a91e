#include "gui/app/WindowPosition.h"

#include "gui/app/AppContext.h"
#include "core/app/Settings.h"

#include <QIcon>
#include <QMdiSubWindow>
#include <QWidget>

#include <cmath>

namespace vz::gui {
namespace {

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

} // namespace

void setBorderStyle(QWidget* window, BorderStyle style)
{
    window->setProperty("BorderStyle", static_cast<int>(style));
}

void RestoreWindowPosition(AppContext& context, QWidget* window)
{
    QWidget* frame = frameOf(window);
    const auto pos = app::readWindowPosition(context.store, window->objectName(), tagOf(window));
    // Without a stored position the window keeps the toolkit's placement (dialogs centred
    // over their owner, children cascaded).
    if (pos.left || pos.top) {
        QPoint p = frame->pos();
        if (pos.left)
            p.setX(static_cast<int>(std::lround(*pos.left / twipsPerPixelX(frame))));
        if (pos.top)
            p.setY(static_cast<int>(std::lround(*pos.top / twipsPerPixelY(frame))));
        frame->move(p);
    }

    const QIcon icon(context.appFolder + QStringLiteral("vellZip.ico"));
    if (!icon.isNull())
        window->setWindowIcon(icon);

    const int style = borderStyle(window);
    if (style == Sizable || style == SizableToolWindow) {
        QSize s = frame->size();
        if (pos.width)
            s.setWidth(static_cast<int>(std::lround(*pos.width / twipsPerPixelX(frame))));
        if (pos.height)
            s.setHeight(static_cast<int>(std::lround(*pos.height / twipsPerPixelY(frame))));
        frame->resize(s);
    }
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
    app::writeWindowPosition(context.store, window->objectName(), tagOf(window), twX(frame->x()), twY(frame->y()),
                             twX(frame->width()), twY(frame->height()),
                             isMain || style == Sizable || style == SizableToolWindow);
}

} // namespace vz::gui
