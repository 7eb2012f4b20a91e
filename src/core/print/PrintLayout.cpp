/*
 * Computes the print preview's page geometry in inches. pageMetrics splits the unprintable border
 * evenly between opposite sides, and layOut uses those margins with the window's option texts to
 * size and place one picture. layOut also returns the option texts it had to correct, so the
 * window can show the values actually used. acceptsInput decides whether a typed option text is
 * allowed to trigger that recomputation.
 */
#include "core/print/PrintLayout.h"

#include "core/common/Formats.h"

namespace vz::print {

namespace {

/// "0.##": up to two decimals, none forced, so no bare decimal point either.
QString upToTwoDecimals(double value)
{
    // If the picture leaves a trailing point because no decimals remain, the point is chopped, so
    // the text never ends in ".".
    QString text = fmt::picture(value, u"0.##");
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

PageMetrics pageMetrics(double pageWidth, double pageHeight, double printableWidth, double printableHeight)
{
    // For example, a page 8.5 wide with a printable width of 8.0 gives mx = 0.25; the same split
    // gives my.
    return {pageWidth, pageHeight, (pageWidth - printableWidth) / 2, (pageHeight - printableHeight) / 2};
}

Layout layOut(const PageMetrics& page, const SourceSize& source, const LayoutOptions& options)
{
    Layout out;
    out.scale = options.scale;
    out.left = options.left;
    out.top = options.top;
    double w = source.outerWidth;
    double h = source.outerHeight;
    // The room is the printable area, so a fitted picture never overlaps the margins.
    const double roomW = page.W - 2 * page.mx;
    const double roomH = page.H - 2 * page.my;

    if (options.scaleToFit) {
        // A picture that fits prints at its own size; the scale box says so rather than keeping
        // a shrink figure from an earlier page.
        out.scale = fmt::percent(w / source.innerWidth);
        // Width is shrunk first and height follows in proportion. For example, an outer 10 x 5
        // picture with roomW 8 becomes 8 x 4 at 80% when borderless. The height check then works
        // on the already-shrunk height, and the scale text reports the last shrink applied.
        if (roomW < w) {
            h = roomW / w * h;
            out.scale = fmt::percent(roomW / source.innerWidth);
            w = roomW;
        }
        if (roomH < h) {
            w = roomH / h * w;
            out.scale = fmt::percent(roomH / source.innerHeight);
            h = roomH;
        }
    } else {
        QString text = options.scale;
        if (text.endsWith(u'%'))
            text.chop(1);
        // "150%" and "150" both give p = 1.5; only one trailing "%" is removed.
        double p = fmt::numericValue(text) / 100;
        // A text that parses below 1% is clamped to 1%, and so is NaN, because the comparison
        // fails. Only then is the scale text rewritten.
        if (!(p >= 0.01)) { // NaN as well
            p = 0.01;
            out.scale = fmt::percent(p);
        }
        w = p * w;
        h = p * h;
    }
    out.height = fmt::picture(h, u"#0.00");
    out.width = fmt::picture(w, u"#0.00");

    double x = fmt::numericValue(options.left);
    // A left edge inside the unprintable margin is moved onto it and its text rewritten. A NaN
    // position is also replaced, because the comparison fails.
    if (!(x >= page.mx)) {
        x = page.mx;
        out.left = fmt::picture(x, u"0.00##");
    }
    double y = fmt::numericValue(options.top);
    if (!(y >= page.my)) {
        y = page.my;
        out.top = fmt::picture(y, u"0.00##");
    }
    // Centring overrides both positions and uses the whole page, not the printable area, so the
    // margin clamp above does not apply.
    if (options.center) {
        y = (page.H - h) / 2;
        out.top = fmt::picture(y, u"0.00##");
        x = (page.W - w) / 2;
        out.left = upToTwoDecimals(x);
    }
    out.picture = QRectF(x, y, w, h);
    out.printable = QRectF(page.mx, page.my, page.W - 2 * page.mx, page.H - 2 * page.my);
    return out;
}

// For example, "12.5%" is accepted and "%5" is rejected. Dots are not counted, so "1.2.3" passes.
// An empty or all-blank text passes because the loop never runs.
bool acceptsInput(QStringView text)
{
    const QString trimmed = fmt::trimBlanks(text);
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if ((c >= u'0' && c <= u'9') || c == u'.')
            continue;
        if (c == u'%' && i == trimmed.size() - 1)
            continue;
        return false;
    }
    return true;
}

} // namespace vz::print
