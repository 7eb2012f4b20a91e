#pragma once

#include "core/reports/ReportBuilder.h"

#include <QImage>
#include <QRectF>

class QPainter;
class QPrinter;

namespace vz::gui {

/// Draws the pages of a laid-out report: the same drawing on the screen and on paper.
class ReportPagePainter
{
public:
    /// Draws page index of doc into area (the printable part of the page).
    static void paint(QPainter& painter, const QRectF& area, const reports::ReportDocument& doc, int index);
    /// A page as a picture at screen resolution (paper size with half-inch margins).
    static QImage render(const reports::ReportDocument& doc, int index, double dpi = 96.0);
    /// Prints the pages chosen on printer (all when no range is chosen); false when the printer cannot be drawn on.
    static bool print(QPrinter& printer, const reports::ReportDocument& doc);
};

} // namespace vz::gui
