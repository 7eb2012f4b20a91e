#pragma once

#include "core/print/PrintLayout.h"

class QImage;
class QPainter;
class QPrinter;
class QWidget;

namespace vz::gui {

struct AppContext;

/// Page size and printable area of a printer, in inches.
print::PageMetrics printerMetrics(const QPrinter& printer);

/// The size of a picture in inches, as the screen shows it.
print::SourceSize pictureSize(const QImage& picture);

/// Draws one laid-out picture: the painter's device has unitsX by unitsY device units to the
/// page inch, its origin at the page's top-left corner. The picture is stretched into
/// layout.picture; with highlight, the printable area is outlined in black. The preview and
/// the printout both draw through here, so they place the picture alike.
void drawLayout(QPainter& painter, double unitsX, double unitsY, const print::Layout& layout, const QImage& picture,
                bool highlight);

/// Shows a window modally over parent until it closes; the window deletes itself on close.
void runModalWindow(QWidget* window, QWidget* parent);

} // namespace vz::gui
