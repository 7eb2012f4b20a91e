/*
 * Draws one page of a laid-out report into a rectangle, sizing rows and fonts from that rectangle
 * so the same drawing serves the screen and the printer. render wraps it in a letter-size image
 * with half-inch margins. print drives it page by page on a QPrinter, keeping to a page range
 * chosen in the print dialog. Each report line is drawn by its kind: single texts span the row,
 * while heading and detail lines go cell by cell through the document's column widths.
 */
#include "gui/reports/ReportPagePainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace vz::gui {

using reports::ReportLine;

void ReportPagePainter::paint(QPainter& painter, const QRectF& area, const reports::ReportDocument& doc, int index)
{
    // An index out of range draws nothing.
    if (index < 0 || index >= static_cast<int>(doc.pages.size()))
        return;
    const reports::ReportPage& page = doc.pages[static_cast<std::size_t>(index)];
    // For example, render at 96 dpi passes an area of 720x960. With 60 lines per page, lineHeight
    // is 16. A total width of 60 characters is raised to 80, so charWidth is 9. pixelSize is then
    // min(11.2, 15.75) = 11.2, which gives 11-pixel text, a 15-pixel title and 9-pixel small text.
    const double lineHeight = area.height() / doc.linesPerPage;
    const double charWidth = area.width() / std::max(doc.totalWidth(), 80);
    const double pixelSize = std::max(1.0, std::min(lineHeight * 0.7, charWidth * 1.75));

    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPixelSize(std::max(1, static_cast<int>(pixelSize)));
    QFont bold = base;
    bold.setBold(true);
    QFont italic = base;
    italic.setItalic(true);
    QFont title = bold;
    title.setPixelSize(std::max(1, static_cast<int>(lineHeight * 0.95)));
    QFont small = base;
    small.setPixelSize(std::max(1, static_cast<int>(pixelSize * 0.85)));

    const QColor ink(34, 40, 49);
    const QColor accent(31, 78, 121);
    const QColor grey(110, 118, 130);
    // Rules are lineHeight/18 thick but at least one pixel; with lineHeight 16 they are 1 pixel.
    const double rule = std::max(1.0, lineHeight / 18);

    // Cells run left to right, each column width characters wide with one character's gap after
    // it. Text too long for its cell is cut with an ellipsis, and a missing cell draws as empty.
    auto drawCells = [&](const QStringList& cells, double y, const QFont& font) {
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        double x = area.left();
        for (std::size_t c = 0; c < doc.columns.size(); ++c) {
            const auto& column = doc.columns[c];
            const double width = column.width * charWidth;
            const QString text = metrics.elidedText(cells.value(static_cast<qsizetype>(c)), Qt::ElideRight, width);
            const QRectF cell(x, y, width, lineHeight);
            painter.drawText(cell, Qt::AlignVCenter | (column.alignRight ? Qt::AlignRight : Qt::AlignLeft), text);
            x += width + charWidth;
        }
    };

    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        const ReportLine& line = page.lines[i];
        // Line i always takes row i, so a page holding more lines than linesPerPage draws below
        // the area.
        const double y = area.top() + static_cast<double>(i) * lineHeight;
        const QRectF row(area.left(), y, area.width(), lineHeight);
        painter.setPen(ink);
        switch (line.kind) {
        case ReportLine::PageHeader:
            painter.setFont(small);
            painter.setPen(grey);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, line.text);
            // The page header's rule runs along the bottom of its row, while the page footer's
            // runs along the top of its own.
            painter.fillRect(QRectF(area.left(), y + lineHeight - rule, area.width(), rule), grey);
            break;
        case ReportLine::Title:
            painter.setFont(title);
            painter.setPen(accent);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, line.text);
            break;
        case ReportLine::Headings:
            painter.setPen(accent);
            drawCells(line.cells, y, bold);
            painter.fillRect(QRectF(area.left(), y + lineHeight - rule, area.width(), rule), accent);
            break;
        case ReportLine::GroupHeader:
            painter.setFont(bold);
            painter.setPen(accent);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, line.text);
            break;
        case ReportLine::Detail:
            drawCells(line.cells, y, base);
            break;
        case ReportLine::GroupFooter:
            painter.setFont(italic);
            painter.setPen(grey);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, line.text);
            break;
        case ReportLine::ReportFooter:
            painter.setFont(bold);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, line.text);
            break;
        case ReportLine::PageFooter:
            painter.setFont(small);
            painter.setPen(grey);
            painter.fillRect(QRectF(area.left(), y, area.width(), rule), grey);
            painter.drawText(row, Qt::AlignHCenter | Qt::AlignVCenter, line.text);
            break;
        case ReportLine::Blank:
            break;
        }
    }
}

QImage ReportPagePainter::render(const reports::ReportDocument& doc, int index, double dpi)
{
    QSizeF inches(8.5, 11.0);
    if (doc.landscape)
        inches.transpose();
    // Letter size at 96 dpi is 816 by 1056 pixels, and landscape swaps them; the half-inch margins
    // are 48 pixels.
    QImage image(static_cast<int>(inches.width() * dpi), static_cast<int>(inches.height() * dpi), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double margin = dpi / 2;
    paint(painter, QRectF(margin, margin, image.width() - 2 * margin, image.height() - 2 * margin), doc, index);
    return image;
}

bool ReportPagePainter::print(QPrinter& printer, const reports::ReportDocument& doc)
{
    printer.setPageOrientation(doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(doc.title);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin already sits at the printable area, so only the paint rectangle's size
    // is taken, in printer pixels.
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    // Pages chosen in the print dialog are numbered from 1; none chosen prints them all.
    int first = 0;
    int last = static_cast<int>(doc.pages.size()) - 1;
    // For example, pages 2 to 3 chosen on a 5-page report print indices 1 and 2; a toPage beyond
    // the end is clipped to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage() - 1);
        last = std::min(last, printer.toPage() - 1);
    }
    for (int i = first; i <= last; ++i) {
        // A new sheet starts before every page but the first; if the printer refuses one, printing
        // stops with false.
        if (i > first && !printer.newPage())
            return false;
        paint(painter, area, doc, i);
    }
    return painter.end();
}

} // namespace vz::gui
