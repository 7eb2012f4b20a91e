#pragma once

#include <QRectF>
#include <QString>
#include <QStringView>

/// The print preview's layout arithmetic: where and how large one picture lands on one page.
/// Every length is inches, measured from the page's top-left corner.
namespace vz::print {

/// Page size and the unprintable margins, taken as equal on both sides.
struct PageMetrics
{
    double W = 0;  ///< page width
    double H = 0;  ///< page height
    double mx = 0; ///< horizontal margin: (W - printable width) / 2
    double my = 0; ///< vertical margin: (H - printable height) / 2
};

/// Metrics from the page size and the size of the printer's drawing area.
PageMetrics pageMetrics(double pageWidth, double pageHeight, double printableWidth, double printableHeight);

/// The window's option texts and boxes the layout reads.
struct LayoutOptions
{
    bool scaleToFit = false;
    bool center = false;
    QString scale = QStringLiteral("100%");
    QString left = QStringLiteral("0");
    QString top = QStringLiteral("0");
};

/// The picture's size: outer (border included) and inner (the picture itself); equal for a
/// borderless picture.
struct SourceSize
{
    double outerWidth = 0;
    double outerHeight = 0;
    double innerWidth = 0;
    double innerHeight = 0;
};

/// What the layout computes and the texts it writes back into the window.
struct Layout
{
    QRectF picture;   ///< where the picture is drawn, stretched
    QRectF printable; ///< the printable-area outline: (mx, my) to (W - mx, H - my)
    QString scale;    ///< the scale text after the layout (unchanged unless the layout set it)
    QString width;    ///< "#0.00"
    QString height;   ///< "#0.00"
    QString left;
    QString top;
};

/// Scale to fit shrinks a picture larger than the printable area; the scale text then tells
/// the shrink (100.00% when none was needed). Otherwise the scale text is the percentage, with
/// one trailing "%" and 1% at least. The position is kept on or inside the printable area's
/// left and top edges, or the picture is centred on the page.
Layout layOut(const PageMetrics& page, const SourceSize& source, const LayoutOptions& options);

/// Whether an option text may redraw the preview: digits and "." only, or with one "%" as the
/// last character of the trimmed text; an empty text is accepted.
bool acceptsInput(QStringView text);

} // namespace vz::print
