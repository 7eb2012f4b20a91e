/*
 * Bridges Qt printing and the print layout code, which works in inches: printer and picture sizes
 * go in, and drawLayout draws the resulting layout with a scale from inches to device units.
 */
#include "gui/print/PrintRoutine.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

namespace vz::gui {

print::PageMetrics printerMetrics(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    const QMarginsF m = layout.margins(QPageLayout::Inch);
    // Printable size is the page less its margins; a letter page of 8.5 by 11 inches with
    // quarter-inch margins gives 8 by 10.5.
    return print::pageMetrics(full.width(), full.height(), full.width() - m.left() - m.right(),
                              full.height() - m.top() - m.bottom());
}

print::SourceSize pictureSize(const QImage& picture)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 dots per inch is assumed, so a 960-pixel-wide picture is 10 inches
    // wide.
    const double dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const double dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    const double w = picture.width() / dpiX;
    const double h = picture.height() / dpiY;
    return {w, h, w, h};
}

void drawLayout(QPainter& painter, double unitsX, double unitsY, const print::Layout& layout, const QImage& picture,
                bool highlight)
{
    painter.save();
    painter.scale(unitsX, unitsY);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(layout.picture, picture);
    if (highlight) {
        QPen pen(Qt::black);
        // A cosmetic pen of width 0 stays one device pixel wide despite the inch scale, which
        // would otherwise widen it.
        pen.setCosmetic(true);
        pen.setWidth(0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(layout.printable);
    }
    painter.restore();
}

void runModalWindow(QWidget* window, QWidget* parent)
{
    if (!window)
        return;
    window->setParent(parent, Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QEventLoop loop;
    // Connected before show; WA_DeleteOnClose destroys the window on close, which ends the nested
    // loop, while events keep being delivered meanwhile.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
}

} // namespace vz::gui
