/*
 * Benchmarks two printing paths against bare library calls on the same input. JPEG encoding and
 * saving of a synthetic 1600 x 1200 map picture are compared with tjCompress2. A full-page preview
 * redraw is compared with a single QPainter::drawImage. The picture comes from mapPicture, which
 * draws the same picture every time, and each figure is the best per-call time of three rounds
 * from msPerCall. In the redraw comparison the layout run must come first, because it computes the
 * target rectangle that the bare run then draws into.
 */
#include "Bench.h"

#include "core/areamaps/JpegWriter.h"
#include "core/areamaps/cDIBSection.h"
#include "core/common/MessageSink.h"
#include "core/print/PrintLayout.h"
#include "gui/print/PrintRoutine.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

class SilentSink : public vz::MessageSink
{
public:
    // Every message box is answered with Ok, so saving never waits on a user.
    int messageBox(const QString&, const QString&, int) override { return vz::msganswer::Ok; }
};

/// A map-like picture: pale fields, roads, outlines and labels.
QImage mapPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(245, 240, 225));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QPen(QColor(40 + i * 5, 90, 160 - i * 3), 1 + i % 4));
        // The modular coordinates keep each shape inside the picture and make every run draw the
        // same picture; for i = 3 on a width of 1600 this line runs from x 291 to x 633.
        p.drawLine((i * 97) % width, 0, (i * 211) % width, height);
        p.drawLine(0, (i * 53) % height, width, (i * 131) % height);
        p.setBrush(QColor(200, 220 - i * 2, 180, 120));
        p.drawEllipse(QPoint((i * 173) % width, (i * 89) % height), 60, 40);
        p.drawText((i * 61) % width, (i * 37) % height, QStringLiteral("Springfield %1").arg(i));
    }
    return image;
}

/// Best of a few rounds of n calls, in milliseconds per call.
double msPerCall(int n, const std::function<void()>& call)
{
    // Starts above any real time, so the first round always becomes the best.
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
            call();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Taking the fastest round rather than the mean keeps one slow round on a busy machine out
        // of the figure.
        best = std::min(best, ms / n);
    }
    return best;
}

} // namespace

/// JPEG writing of a 1600 x 1200 map picture against libjpeg-turbo's own tjCompress2 on the same
/// bottom-up pixels (with and without the file write).
void benchJpeg()
{
    vz::areamaps::cDIBSection dib;
    dib.fromImage(mapPicture(1600, 1200));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.jpg"));
    SilentSink sink;

    tjhandle handle = tjInitCompress();
    unsigned long size = 0;
    const double bare = msPerCall(10, [&] {
        unsigned char* out = nullptr;
        size = 0;
        // The output pointer starts null so that tjCompress2 allocates the buffer, which tjFree
        // releases. size keeps the last output length for the printed byte count. The bottom-up
        // flag matches the DIB's row order.
        tjCompress2(handle, dib.DIBSectionBitsPtr(), dib.dib_width(), static_cast<int>(dib.BytesPerScanLine()),
                    dib.dib_height(), TJPF_BGR, &out, &size, TJSAMP_420, 75, TJFLAG_BOTTOMUP);
        tjFree(out);
    });
    // The same compression plus writing the bytes to the same path SaveJpeg uses, so that SaveJpeg
    // has a like-for-like baseline.
    const double bareWrite = msPerCall(10, [&] {
        unsigned char* out = nullptr;
        size = 0;
        tjCompress2(handle, dib.DIBSectionBitsPtr(), dib.dib_width(), static_cast<int>(dib.BytesPerScanLine()),
                    dib.dib_height(), TJPF_BGR, &out, &size, TJSAMP_420, 75, TJFLAG_BOTTOMUP);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(out), static_cast<qint64>(size));
        tjFree(out);
    });
    tjDestroy(handle);
    // encodeJpeg is timed without any file write and compared with the bare compression above.
    const double encode = msPerCall(10, [&] { (void)vz::areamaps::encodeJpeg(dib); });
    const double save = msPerCall(10, [&] { (void)vz::areamaps::SaveJpeg(dib, path, sink); });
    std::printf("jpeg 1600x1200: encodeJpeg %.2f ms vs tjCompress2 %.2f ms (ratio %.2f); SaveJpeg %.2f ms vs "
                "tjCompress2 + write %.2f ms (ratio %.2f); %lu bytes\n",
                encode, bare, encode / bare, save, bareWrite, save / bareWrite, size);
}

/// A full-page preview redraw (layout arithmetic, stretched picture, printable-area outline on a
/// letter page of 600 x 776 pixels) against drawing the same picture into the same rectangle
/// with a bare QPainter.
void benchPreviewRedraw()
{
    const QImage picture = mapPicture(1600, 1200);
    const vz::print::PageMetrics page = vz::print::pageMetrics(8.5, 11, 8.0, 10.5);
    // Pixels per inch for a 600-pixel-wide letter page: 600 / 8.5 is about 70.6, and 11 inches at
    // that scale is about 776 pixels, the canvas height.
    const double factor = 600 / 8.5;
    QImage canvas(600, 776, QImage::Format_RGB32);
    vz::print::LayoutOptions options;
    options.scaleToFit = true;
    options.center = true;
    QRectF target;
    const double ours = msPerCall(20, [&] {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        const auto layout = vz::print::layOut(page, vz::gui::pictureSize(picture), options);
        vz::gui::drawLayout(p, factor, factor, layout, picture, true);
        // Records the picture rectangle in canvas pixels. The bare run below draws into it, so it
        // must run after this one.
        target = QRectF(layout.picture.x() * factor, layout.picture.y() * factor, layout.picture.width() * factor,
                        layout.picture.height() * factor);
    });
    const double bare = msPerCall(20, [&] {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        // Smooth scaling is requested so the bare draw is not a cheaper nearest-pixel stretch.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture);
    });
    std::printf("preview redraw (letter page, 1600x1200 picture): %.2f ms vs bare QPainter %.2f ms (ratio %.2f)\n",
                ours, bare, ours / bare);
}

VZ_BENCH(jpeg, benchJpeg)
VZ_BENCH(previewRedraw, benchPreviewRedraw)
